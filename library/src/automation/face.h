// A face: the dual interface of one store object, kept in the object's
// companion slot. It has no count of its own (AddRef and Release are the
// object's), answers QueryInterface with one pointer for IUnknown, IDispatch
// and its own interface, and lives exactly as long as the object.
#ifndef TAVELIND_SRC_AUTOMATION_FACE_H_
#define TAVELIND_SRC_AUTOMATION_FACE_H_

#include <memory>

#include "guard.h"
#include "late_binding.h"
#include "module.h"
#include "tavelind/ref.h"

namespace tavelind::automation {

// Traits, per interface: kIid, kType (its description) and Thunks().
template <class Itf>
struct FaceTraits;

// Derived implements the interface's own slots (7 on).
template <class Derived, class Itf, class Object>
class Face : public Itf, public Companion {
 public:
  // The object's face, made on first use.
  static Derived* Of(const Object& object) {
    if (auto* face = dynamic_cast<Derived*>(object.companion())) return face;
    auto face = std::make_unique<Derived>(const_cast<Object&>(object));
    Derived* raw = face.get();
    object.set_companion(std::move(face));
    return raw;
  }

  explicit Face(Object& object) noexcept : object_(object) {}

  Object& object() const noexcept { return object_; }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if constexpr (requires { FaceTraits<Itf>::kBaseIid; }) {
      if (iid == FaceTraits<Itf>::kBaseIid) {  // the interface Itf extends, a vtable of its own
        *out = static_cast<Derived*>(this)->BaseInterface();
        AddRef();
        return S_OK;
      }
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == FaceTraits<Itf>::kIid ||
        IsPrivateIid(iid)) {
      *out = static_cast<Itf*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return object_.AddRef(); }
  ULONG Release() override { return object_.Release(); }  // may end this face

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    return DispatchGetTypeInfo(FaceTraits<Itf>::kType, index, out);
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DispatchGetIDsOfNames(FaceTraits<Itf>::kType, iid, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override {
    static const DispatchTable table{FaceTraits<Itf>::kType, FaceTraits<Itf>::Thunks()};
    return DispatchInvoke(static_cast<Itf*>(this), table, id, iid, flags, params, result, excep,
                          arg_err);
  }

 protected:
  Object& object_;

 private:
  // An interface only this library asks for, to recognise its own faces.
  static bool IsPrivateIid(REFIID iid) noexcept {
    if constexpr (requires { FaceTraits<Itf>::kPrivateIid; }) {
      return iid == FaceTraits<Itf>::kPrivateIid;
    } else {
      return false;
    }
  }

  module::InstanceToken token_;
};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_FACE_H_

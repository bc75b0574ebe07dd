// A face: the dual interface of one store object, kept in the object's
// companion slot. It has no count of its own (AddRef and Release are the
// object's), answers QueryInterface with one pointer for IUnknown, IDispatch
// and its own interface, and lives exactly as long as the object.
//
// Threads: IUnknown's three slots answer on any thread; every other slot
// answers on the object's own thread only and elsewhere returns
// kWrongThreadStatus having done nothing: every one runs through GuardOn
// (guard.h), the IDispatch slots here and a face's own through the Guard
// member below; Invoke checks in DispatchInvoke (late_binding.h).
#ifndef TAVELIND_SRC_AUTOMATION_FACE_H_
#define TAVELIND_SRC_AUTOMATION_FACE_H_

#include <atomic>
#include <cassert>
#include <memory>
#include <utility>

#include "companion_slot.h"
#include "guard.h"
#include "late_binding.h"
#include "module.h"
#include "tavelind/ref.h"

namespace tavelind::automation {

// Traits, per interface: kIid, kType (its description), Thunks() and
// kHasOlder (Derived's OlderInterface(iid) answers the interfaces Itf extends).
template <class Itf>
struct FaceTraits;

// Derived implements the interface's own slots (7 on). Base is the
// companion type the layer keeps for Object (companion_slot.h).
template <class Derived, class Itf, class Object, class Base = Companion>
class Face : public Itf, public Base {
 public:
  // The object's face, made on first use. Only Object's face is ever kept in
  // an Object's slot, unless its handing out says otherwise (object_face.cc).
  static Derived* Of(Object& object) {
    if (Companion* kept = CompanionSlot::Get(object)) {
      assert(dynamic_cast<Derived*>(kept) != nullptr);
      return static_cast<Derived*>(static_cast<Base*>(kept));
    }
    auto face = std::make_unique<Derived>(object);
    Derived* raw = face.get();
    table_.store(TableOf(static_cast<Itf*>(raw)), std::memory_order_relaxed);
    CompanionSlot::Set(object, std::move(face));
    return raw;
  }

  // The face behind an interface pointer when it is one of this library's
  // own, else null. Told by the slot table the pointer's first word points
  // at, which only this library's faces carry: a caller's object may answer
  // any interface identifier, but cannot be mistaken for a face.
  static Derived* OwnFace(Itf* pointer) noexcept {
    if (pointer == nullptr) return nullptr;
    const void* table = table_.load(std::memory_order_relaxed);
    if (table == nullptr || TableOf(pointer) != table) return nullptr;  // no face made yet
    return static_cast<Derived*>(pointer);
  }

  explicit Face(Object& object) noexcept : object_(object) {}

  Object& object() const noexcept { return object_; }
  // Keeps the object alive through callers' code a slot runs before it
  // reaches the object (copying an argument calls its AddRef).
  Ref<const Object> Hold() const noexcept { return Ref<const Object>(&object_); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // Told by the traits: Derived is not complete where this is instantiated.
    if constexpr (FaceTraits<Itf>::kHasOlder) {
      // An interface Itf extends: a vtable of its own (view.h).
      if (void* older = static_cast<Derived*>(this)->OlderInterface(iid)) {
        *out = older;
        AddRef();
        return S_OK;
      }
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == FaceTraits<Itf>::kIid) {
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
    return Guard([&] {
      if (count == nullptr) return E_POINTER;
      *count = 1;
      return S_OK;
    });
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    return Guard([&] { return DispatchGetTypeInfo(FaceTraits<Itf>::kType, index, out); });
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return Guard(
        [&] { return DispatchGetIDsOfNames(FaceTraits<Itf>::kType, iid, names, count, ids); });
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override {
    static const Thunk* const thunks = FaceTraits<Itf>::Thunks();
    // The thread is checked there, once (a caller on another thread gets
    // the status itself, not an exception).
    return automation::Guard([&] {
      return DispatchInvoke<TypePositionOf(FaceTraits<Itf>::kType)>(object_, static_cast<Itf*>(this), thunks, id,
                                                    iid, flags, params, result, excep, arg_err);
    });
  }

 protected:
  // The body of a slot, run on the object's own thread only (elsewhere:
  // kWrongThreadStatus, nothing run), with no exception crossing the
  // boundary. Slots of derived faces calling Guard(...) get this one, not
  // the unchecked namespace one.
  template <class F>
  HRESULT Guard(F&& body) const noexcept {
    return GuardOn(object_, std::forward<F>(body));
  }

  Object& object_;

 private:
  // An interface pointer's first word: its slot table.
  static const void* TableOf(const Itf* pointer) noexcept {
    return *reinterpret_cast<const void* const*>(pointer);
  }

  // The slot table of Derived's faces, known once one is made.
  static inline std::atomic<const void*> table_{nullptr};

  module::InstanceToken token_;
};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_FACE_H_

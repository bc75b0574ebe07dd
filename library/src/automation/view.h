// An older interface of a face as a vtable of its own, for callers that ask
// for it by its identifier: its IDispatch describes and dispatches that
// interface exactly as before the face's newer one existed. Its slots
// forward to the face; count and identity are the face's.
#ifndef TAVELIND_SRC_AUTOMATION_VIEW_H_
#define TAVELIND_SRC_AUTOMATION_VIEW_H_

#include <atomic>

#include "face.h"
#include "late_binding.h"

namespace tavelind::automation {

template <class Itf, class Full>
class OlderView : public Itf {
 public:
  explicit OlderView(Full& face) noexcept : face_(face) {}

  // The face behind a pointer when it is a view of this kind, else null
  // (the same test by slot table as Face::OwnFace).
  static Full* OwnView(const void* pointer) noexcept {
    if (pointer == nullptr) return nullptr;
    const void* table = table_.load(std::memory_order_relaxed);
    if (table == nullptr || *static_cast<const void* const*>(pointer) != table) return nullptr;
    return &static_cast<const OlderView*>(static_cast<const Itf*>(pointer))->face_;
  }

  HRESULT QueryInterface(REFIID iid, void** out) override { return face_.QueryInterface(iid, out); }
  ULONG AddRef() override { return face_.AddRef(); }
  ULONG Release() override { return face_.Release(); }  // may end this view with its face

  HRESULT GetTypeInfoCount(UINT* count) override { return face_.GetTypeInfoCount(count); }
  // On the face's object's thread only, as the face's own IDispatch slots.
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    return GuardOn(face_.object(),
                   [&] { return DispatchGetTypeInfo(FaceTraits<Itf>::kType, index, out); });
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return GuardOn(face_.object(), [&] {
      return DispatchGetIDsOfNames(FaceTraits<Itf>::kType, iid, names, count, ids);
    });
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override {
    static const Thunk* const thunks = FaceTraits<Itf>::Thunks();
    return Guard([&] {  // the thread checked there
      return DispatchInvoke<TypePositionOf(FaceTraits<Itf>::kType)>(face_.object(), this, thunks, id, iid, flags,
                                                    params, result, excep, arg_err);
    });
  }

 protected:
  // Records the slot table once the most derived view is made.
  void Known() noexcept {
    table_.store(*reinterpret_cast<const void* const*>(static_cast<Itf*>(this)),
                 std::memory_order_relaxed);
  }

  Full& face_;

 private:
  static inline std::atomic<const void*> table_{nullptr};
};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_VIEW_H_

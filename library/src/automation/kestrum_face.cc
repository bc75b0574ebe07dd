/*
 * Carries calls on the store's interfaces to the one clsKestrum behind them. A slot passes its
 * work as a lambda to Read or Operation, or straight to GuardOn, so the work runs on the store's
 * thread and an exception in it comes back as a status. Slots that convert callers' Variants or
 * objects take a hold on the store before the guard, because the conversion can run callers' code.
 * The template bodies are instantiated at the end for the face and for both older views, which
 * reach the same store through store().
 */
#include "kestrum_face.h"

#include <tuple>

#include "binding.h"
#include "object_face.h"

namespace tavelind::automation {
namespace {

// The slots from 7 on, in slot order: _clsKestrum2's, then _clsKestrum3's own.
constexpr auto kSlots = std::tuple_cat(
    kKestrum2Slots,
    std::make_tuple(&_clsKestrum3::get_Types, &_clsKestrum3::TypeIndexOf,
                    &_clsKestrum3::ObjectIndexOf, &_clsKestrum3::get_FaultMode,
                    &_clsKestrum3::put_FaultMode, &_clsKestrum3::get_SearchIndex,
                    &_clsKestrum3::put_SearchIndex, &_clsKestrum3::GetValues,
                    &_clsKestrum3::GetNames, &_clsKestrum3::SetValues));

// The store's own thread only (GuardOn): a read from another one would race
// with the store's writes.
template <class T, class F>
HRESULT Read(const clsKestrum& store, T* out, F&& read) {
  // The null check sits inside the guard, so a call from another thread gets kWrongThreadStatus
  // even with a null out. *out is written only after read() returns; a refused or throwing call
  // leaves it as the caller had it.
  return GuardOn(store, [&] {
    if (out == nullptr) return E_POINTER;
    *out = read();
    return S_OK;
  });
}

// Runs a Boolean operation of the store; *ok is False unless it succeeded.
template <class F>
HRESULT Operation(const clsKestrum& store, VARIANT_BOOL* ok, F&& operation) {
  if (ok == nullptr) return E_POINTER;
  *ok = VARIANT_FALSE;
  // The result is set to False before the thread check, so a refused or throwing call still leaves
  // it defined. When operation() returns false the status is S_OK all the same: callers must look
  // at *ok, not just at the status.
  return GuardOn(store, [&] {
    *ok = ToVariantBool(operation());
    return S_OK;
  });
}

// A search item that no Variant can hold (a record, an unknown kind) can be
// compared with nothing: like any comparison that cannot be made, the call
// fails with the type mismatch and leaves the cursor reset.
Variant SearchItem(clsKestrum& store, const VARIANT& raw) {
  try {
    return Variant::FromRaw(raw);
  } catch (const AutomationError& e) {
    // Other errors go on unchanged to the guard. The reset has to happen here, since the throw
    // below ends the slot before the store's own Search runs.
    if (e.code() != DISP_E_BADVARTYPE) throw;
    store.Choose(0, 0, Variant::Null());  // the cursor reset, without a box
    throw TypeMismatchError();
  }
}

}  // namespace

const Thunk* FaceTraits<_clsKestrum3>::Thunks() {
  return kThunks<kKestrum3Interface, kSlots>.data();
}

template <class Base>
HRESULT KestrumSlots<Base>::get_ErrorCode(BYTE* code) {
  return Read(store(), code, [&] { return store().ErrorCode(); });
}
template <class Base>
HRESULT KestrumSlots<Base>::get_TypeCount(SHORT* count) {
  return Read(store(), count, [&] { return store().TypeCount(); });
}
template <class Base>
HRESULT KestrumSlots<Base>::get_CurrentTypeObjectsCount(SHORT* count) {
  return Read(store(), count, [&] { return store().CurrentTypeObjectsCount(); });
}
template <class Base>
HRESULT KestrumSlots<Base>::get_CurrentTypeIndex(SHORT* index) {
  return Read(store(), index, [&] { return store().CurrentTypeIndex(); });
}
template <class Base>
HRESULT KestrumSlots<Base>::get_CurrentObjectIndex(SHORT* index) {
  return Read(store(), index, [&] { return store().CurrentObjectIndex(); });
}

template <class Base>
HRESULT KestrumSlots<Base>::get_clsObject(_clsObject** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return GuardOn(store(), [&] {
    *object = HandOut(store().clsObject());
    return S_OK;
  });
}

template <class Base>
HRESULT KestrumSlots<Base>::putref_clsObject(_clsObject** object) {
  if (object == nullptr) return E_POINTER;
  // The store's reference is taken before TakeIn runs. If the caller's object released the last
  // reference to the store during TakeIn, clsObject would write to a destroyed store without this
  // hold. Declared outside the guard, it ends after the body has finished.
  const auto hold = HoldStore();
  return GuardOn(store(), [&] {
    store().clsObject(TakeIn(*object));
    return S_OK;
  });
}

template <class Base>
HRESULT KestrumSlots<Base>::AddNew(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) {
  return Operation(store(), ok, [&] { return store().AddNew(TypeIndex, ObjectIndex); });
}

template <class Base>
HRESULT KestrumSlots<Base>::Choose(SHORT TypeIndex, SHORT ObjectIndex, VARIANT PointToNothing,
                            VARIANT_BOOL* ok) {
  const auto hold = HoldStore();
  return Operation(store(), ok, [&] {
    // When FromRaw throws, the store's Choose is not called and *ok stays False.
    return store().Choose(TypeIndex, ObjectIndex, Variant::FromRaw(PointToNothing));
  });
}

template <class Base>
HRESULT KestrumSlots<Base>::Delete(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) {
  return Operation(store(), ok, [&] { return store().Delete(TypeIndex, ObjectIndex); });
}

template <class Base>
HRESULT KestrumSlots<Base>::Search(VARIANT ObjectMatchedItem, BSTR ObjectItem, SHORT StartTypeIndex,
                            SHORT StartObjectIndex, SHORT StartPropertyIndex, BSTR Direction,
                            VARIANT SecondObjectMatchedItem, BSTR SecondObjectItem,
                            VARIANT ThirdObjectMatchedItem, BSTR ThirdObjectItem, SHORT* position) {
  if (position == nullptr) return E_POINTER;
  *position = 0;
  const auto hold = HoldStore();
  return GuardOn(store(), [&] {
    // The items are converted in this order before the search, so the first one that cannot be
    // held decides the failure and *position stays 0.
    const Variant first = SearchItem(store(), ObjectMatchedItem);
    const Variant second = SearchItem(store(), SecondObjectMatchedItem);
    const Variant third = SearchItem(store(), ThirdObjectMatchedItem);
    *position = store().Search(first, View(ObjectItem), StartTypeIndex, StartObjectIndex,
                               StartPropertyIndex, View(Direction), second,
                               View(SecondObjectItem), third, View(ThirdObjectItem));
    return S_OK;
  });
}

template <class Base>
HRESULT KestrumSlots<Base>::Copy(SHORT SourceTypeIndex, SHORT SourceObjectIndex, SHORT TargetTypeIndex,
                          SHORT TargetObjectIndex, BSTR CopyOption, VARIANT_BOOL* ok) {
  return Operation(store(), ok, [&] {
    return store().Copy(SourceTypeIndex, SourceObjectIndex, TargetTypeIndex, TargetObjectIndex,
                        View(CopyOption));
  });
}

template <class Base>
HRESULT KestrumSlots<Base>::Move(SHORT SourceTypeIndex, SHORT SourceObjectIndex, SHORT TargetTypeIndex,
                          SHORT TargetObjectIndex, BSTR MoveOption, VARIANT_BOOL* ok) {
  return Operation(store(), ok, [&] {
    return store().Move(SourceTypeIndex, SourceObjectIndex, TargetTypeIndex, TargetObjectIndex,
                        View(MoveOption));
  });
}

// The face, and the views of _clsKestrum and _clsKestrum2.
template class KestrumSlots<KestrumFaceBase>;
// The slot bodies are defined in this source, not in the header, so another Base needs its own
// line here or its slots fail to link.
template class KestrumSlots<OlderView<_clsKestrum, KestrumFace>>;
template class KestrumSlots<OlderView<_clsKestrum2, KestrumFace>>;

}  // namespace tavelind::automation

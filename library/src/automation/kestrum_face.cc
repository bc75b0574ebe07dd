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
    if (e.code() != DISP_E_BADVARTYPE) throw;
    store.Choose(0, 0, Variant::Null());  // the cursor reset, without a box
    throw TypeMismatchError();
  }
}

}  // namespace

const Thunk* FaceTraits<_clsKestrum3>::Thunks() {
  return kThunks<kKestrum3Interface, kSlots>.data();
}

HRESULT KestrumFace::get_ErrorCode(BYTE* code) {
  return Read(object_, code, [&] { return object_.ErrorCode(); });
}
HRESULT KestrumFace::get_TypeCount(SHORT* count) {
  return Read(object_, count, [&] { return object_.TypeCount(); });
}
HRESULT KestrumFace::get_CurrentTypeObjectsCount(SHORT* count) {
  return Read(object_, count, [&] { return object_.CurrentTypeObjectsCount(); });
}
HRESULT KestrumFace::get_CurrentTypeIndex(SHORT* index) {
  return Read(object_, index, [&] { return object_.CurrentTypeIndex(); });
}
HRESULT KestrumFace::get_CurrentObjectIndex(SHORT* index) {
  return Read(object_, index, [&] { return object_.CurrentObjectIndex(); });
}

HRESULT KestrumFace::get_clsObject(_clsObject** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return Guard([&] {
    *object = HandOut(object_.clsObject());
    return S_OK;
  });
}

HRESULT KestrumFace::putref_clsObject(_clsObject** object) {
  if (object == nullptr) return E_POINTER;
  const auto hold = Hold();
  return Guard([&] {
    object_.clsObject(TakeIn(*object));
    return S_OK;
  });
}

HRESULT KestrumFace::AddNew(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) {
  return Operation(object_, ok, [&] { return object_.AddNew(TypeIndex, ObjectIndex); });
}

HRESULT KestrumFace::Choose(SHORT TypeIndex, SHORT ObjectIndex, VARIANT PointToNothing,
                            VARIANT_BOOL* ok) {
  const auto hold = Hold();
  return Operation(
      object_, ok, [&] { return object_.Choose(TypeIndex, ObjectIndex, Variant::FromRaw(PointToNothing)); });
}

HRESULT KestrumFace::Delete(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) {
  return Operation(object_, ok, [&] { return object_.Delete(TypeIndex, ObjectIndex); });
}

HRESULT KestrumFace::Search(VARIANT ObjectMatchedItem, BSTR ObjectItem, SHORT StartTypeIndex,
                            SHORT StartObjectIndex, SHORT StartPropertyIndex, BSTR Direction,
                            VARIANT SecondObjectMatchedItem, BSTR SecondObjectItem,
                            VARIANT ThirdObjectMatchedItem, BSTR ThirdObjectItem, SHORT* position) {
  if (position == nullptr) return E_POINTER;
  *position = 0;
  const auto hold = Hold();
  return Guard([&] {
    const Variant first = SearchItem(object_, ObjectMatchedItem);
    const Variant second = SearchItem(object_, SecondObjectMatchedItem);
    const Variant third = SearchItem(object_, ThirdObjectMatchedItem);
    *position = object_.Search(first, View(ObjectItem), StartTypeIndex, StartObjectIndex,
                               StartPropertyIndex, View(Direction), second,
                               View(SecondObjectItem), third, View(ThirdObjectItem));
    return S_OK;
  });
}

HRESULT KestrumFace::Copy(SHORT SourceTypeIndex, SHORT SourceObjectIndex, SHORT TargetTypeIndex,
                          SHORT TargetObjectIndex, BSTR CopyOption, VARIANT_BOOL* ok) {
  return Operation(object_, ok, [&] {
    return object_.Copy(SourceTypeIndex, SourceObjectIndex, TargetTypeIndex, TargetObjectIndex,
                        View(CopyOption));
  });
}

HRESULT KestrumFace::Move(SHORT SourceTypeIndex, SHORT SourceObjectIndex, SHORT TargetTypeIndex,
                          SHORT TargetObjectIndex, BSTR MoveOption, VARIANT_BOOL* ok) {
  return Operation(object_, ok, [&] {
    return object_.Move(SourceTypeIndex, SourceObjectIndex, TargetTypeIndex, TargetObjectIndex,
                        View(MoveOption));
  });
}

}  // namespace tavelind::automation

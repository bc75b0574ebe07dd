#include "binding.h"
#include "kestrum_face.h"

namespace tavelind::automation {

const Thunk* FaceTraits<_clsKestrum>::Thunks() {
  return kThunks<kKestrumInterface, kKestrumSlots>.data();
}

template <class Itf>
HRESULT KestrumSlots<Itf>::get_ErrorCode(BYTE* code) { return this->face_.get_ErrorCode(code); }
template <class Itf>
HRESULT KestrumSlots<Itf>::get_TypeCount(SHORT* count) { return this->face_.get_TypeCount(count); }
template <class Itf>
HRESULT KestrumSlots<Itf>::get_CurrentTypeObjectsCount(SHORT* count) {
  return this->face_.get_CurrentTypeObjectsCount(count);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::get_CurrentTypeIndex(SHORT* index) {
  return this->face_.get_CurrentTypeIndex(index);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::get_CurrentObjectIndex(SHORT* index) {
  return this->face_.get_CurrentObjectIndex(index);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::get_clsObject(_clsObject** object) { return this->face_.get_clsObject(object); }
template <class Itf>
HRESULT KestrumSlots<Itf>::putref_clsObject(_clsObject** object) {
  return this->face_.putref_clsObject(object);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::AddNew(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) {
  return this->face_.AddNew(TypeIndex, ObjectIndex, ok);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::Choose(SHORT TypeIndex, SHORT ObjectIndex, VARIANT PointToNothing,
                                VARIANT_BOOL* ok) {
  return this->face_.Choose(TypeIndex, ObjectIndex, PointToNothing, ok);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::Delete(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) {
  return this->face_.Delete(TypeIndex, ObjectIndex, ok);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::Search(VARIANT ObjectMatchedItem, BSTR ObjectItem, SHORT StartTypeIndex,
                                SHORT StartObjectIndex, SHORT StartPropertyIndex, BSTR Direction,
                                VARIANT SecondObjectMatchedItem, BSTR SecondObjectItem,
                                VARIANT ThirdObjectMatchedItem, BSTR ThirdObjectItem,
                                SHORT* position) {
  return this->face_.Search(ObjectMatchedItem, ObjectItem, StartTypeIndex, StartObjectIndex,
                      StartPropertyIndex, Direction, SecondObjectMatchedItem, SecondObjectItem,
                      ThirdObjectMatchedItem, ThirdObjectItem, position);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::Copy(SHORT SourceTypeIndex, SHORT SourceObjectIndex,
                              SHORT TargetTypeIndex, SHORT TargetObjectIndex, BSTR CopyOption,
                              VARIANT_BOOL* ok) {
  return this->face_.Copy(SourceTypeIndex, SourceObjectIndex, TargetTypeIndex, TargetObjectIndex,
                    CopyOption, ok);
}
template <class Itf>
HRESULT KestrumSlots<Itf>::Move(SHORT SourceTypeIndex, SHORT SourceObjectIndex,
                              SHORT TargetTypeIndex, SHORT TargetObjectIndex, BSTR MoveOption,
                              VARIANT_BOOL* ok) {
  return this->face_.Move(SourceTypeIndex, SourceObjectIndex, TargetTypeIndex, TargetObjectIndex,
                    MoveOption, ok);
}

template class KestrumSlots<_clsKestrum>;
template class KestrumSlots<_clsKestrum2>;

const Thunk* FaceTraits<_clsKestrum2>::Thunks() {
  return kThunks<kKestrum2Interface, kKestrum2Slots>.data();
}

HRESULT Kestrum2BaseFace::Save(BSTR FileName) { return face_.Save(FileName); }
HRESULT Kestrum2BaseFace::Load(BSTR FileName) { return face_.Load(FileName); }
HRESULT Kestrum2BaseFace::ExportJson(BSTR* json) { return face_.ExportJson(json); }
HRESULT Kestrum2BaseFace::ImportJson(BSTR Json) { return face_.ImportJson(Json); }

}  // namespace tavelind::automation

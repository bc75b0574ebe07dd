#include "binding.h"
#include "kestrum_face.h"

namespace tavelind::automation {

const Thunk* FaceTraits<_clsKestrum>::Thunks() {
  return kThunks<kKestrumInterface, kKestrumSlots>.data();
}

HRESULT KestrumBaseFace::QueryInterface(REFIID iid, void** out) {
  return face_.QueryInterface(iid, out);
}
ULONG KestrumBaseFace::AddRef() { return face_.AddRef(); }
ULONG KestrumBaseFace::Release() { return face_.Release(); }  // may end this object

HRESULT KestrumBaseFace::GetTypeInfoCount(UINT* count) { return face_.GetTypeInfoCount(count); }
HRESULT KestrumBaseFace::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {
  return GuardOn(face_.object(), [&] { return DispatchGetTypeInfo(kKestrumType, index, out); });
}
HRESULT KestrumBaseFace::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                       DISPID* ids) {
  return GuardOn(face_.object(),
                 [&] { return DispatchGetIDsOfNames(kKestrumType, iid, names, count, ids); });
}
HRESULT KestrumBaseFace::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* excep, UINT* arg_err) {
  static const DispatchTable table{kKestrumType, FaceTraits<_clsKestrum>::Thunks()};
  return GuardOn(face_.object(), [&] {
    return DispatchInvoke(this, table, id, iid, flags, params, result, excep, arg_err);
  });
}

HRESULT KestrumBaseFace::get_ErrorCode(BYTE* code) { return face_.get_ErrorCode(code); }
HRESULT KestrumBaseFace::get_TypeCount(SHORT* count) { return face_.get_TypeCount(count); }
HRESULT KestrumBaseFace::get_CurrentTypeObjectsCount(SHORT* count) {
  return face_.get_CurrentTypeObjectsCount(count);
}
HRESULT KestrumBaseFace::get_CurrentTypeIndex(SHORT* index) {
  return face_.get_CurrentTypeIndex(index);
}
HRESULT KestrumBaseFace::get_CurrentObjectIndex(SHORT* index) {
  return face_.get_CurrentObjectIndex(index);
}
HRESULT KestrumBaseFace::get_clsObject(_clsObject** object) { return face_.get_clsObject(object); }
HRESULT KestrumBaseFace::putref_clsObject(_clsObject** object) {
  return face_.putref_clsObject(object);
}
HRESULT KestrumBaseFace::AddNew(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) {
  return face_.AddNew(TypeIndex, ObjectIndex, ok);
}
HRESULT KestrumBaseFace::Choose(SHORT TypeIndex, SHORT ObjectIndex, VARIANT PointToNothing,
                                VARIANT_BOOL* ok) {
  return face_.Choose(TypeIndex, ObjectIndex, PointToNothing, ok);
}
HRESULT KestrumBaseFace::Delete(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) {
  return face_.Delete(TypeIndex, ObjectIndex, ok);
}
HRESULT KestrumBaseFace::Search(VARIANT ObjectMatchedItem, BSTR ObjectItem, SHORT StartTypeIndex,
                                SHORT StartObjectIndex, SHORT StartPropertyIndex, BSTR Direction,
                                VARIANT SecondObjectMatchedItem, BSTR SecondObjectItem,
                                VARIANT ThirdObjectMatchedItem, BSTR ThirdObjectItem,
                                SHORT* position) {
  return face_.Search(ObjectMatchedItem, ObjectItem, StartTypeIndex, StartObjectIndex,
                      StartPropertyIndex, Direction, SecondObjectMatchedItem, SecondObjectItem,
                      ThirdObjectMatchedItem, ThirdObjectItem, position);
}
HRESULT KestrumBaseFace::Copy(SHORT SourceTypeIndex, SHORT SourceObjectIndex,
                              SHORT TargetTypeIndex, SHORT TargetObjectIndex, BSTR CopyOption,
                              VARIANT_BOOL* ok) {
  return face_.Copy(SourceTypeIndex, SourceObjectIndex, TargetTypeIndex, TargetObjectIndex,
                    CopyOption, ok);
}
HRESULT KestrumBaseFace::Move(SHORT SourceTypeIndex, SHORT SourceObjectIndex,
                              SHORT TargetTypeIndex, SHORT TargetObjectIndex, BSTR MoveOption,
                              VARIANT_BOOL* ok) {
  return face_.Move(SourceTypeIndex, SourceObjectIndex, TargetTypeIndex, TargetObjectIndex,
                    MoveOption, ok);
}

}  // namespace tavelind::automation

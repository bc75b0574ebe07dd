// _clsKestrum over tavelind::clsKestrum.
#ifndef TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_
#define TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_

#include "description.h"
#include "face.h"
#include "tavelind/store.h"

namespace tavelind::automation {

template <>
struct FaceTraits<_clsKestrum> {
  static constexpr const IID& kIid = IID__clsKestrum;
  static constexpr const AutomationTypeDesc& kType = kKestrumType;
  static const Thunk* Thunks();
};

class KestrumFace final : public Face<KestrumFace, _clsKestrum, clsKestrum> {
 public:
  using Face::Face;

  HRESULT get_ErrorCode(BYTE* code) override;
  HRESULT get_TypeCount(SHORT* count) override;
  HRESULT get_CurrentTypeObjectsCount(SHORT* count) override;
  HRESULT get_CurrentTypeIndex(SHORT* index) override;
  HRESULT get_CurrentObjectIndex(SHORT* index) override;
  HRESULT get_clsObject(_clsObject** object) override;
  HRESULT putref_clsObject(_clsObject** object) override;
  HRESULT AddNew(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) override;
  HRESULT Choose(SHORT TypeIndex, SHORT ObjectIndex, VARIANT PointToNothing,
                 VARIANT_BOOL* ok) override;
  HRESULT Delete(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) override;
  HRESULT Search(VARIANT ObjectMatchedItem, BSTR ObjectItem, SHORT StartTypeIndex,
                 SHORT StartObjectIndex, SHORT StartPropertyIndex, BSTR Direction,
                 VARIANT SecondObjectMatchedItem, BSTR SecondObjectItem,
                 VARIANT ThirdObjectMatchedItem, BSTR ThirdObjectItem, SHORT* position) override;
  HRESULT Copy(SHORT SourceTypeIndex, SHORT SourceObjectIndex, SHORT TargetTypeIndex,
               SHORT TargetObjectIndex, BSTR CopyOption, VARIANT_BOOL* ok) override;
  HRESULT Move(SHORT SourceTypeIndex, SHORT SourceObjectIndex, SHORT TargetTypeIndex,
               SHORT TargetObjectIndex, BSTR MoveOption, VARIANT_BOOL* ok) override;
};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_

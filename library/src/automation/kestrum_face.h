// _clsKestrum3 (and so _clsKestrum2 and _clsKestrum) over tavelind::clsKestrum.
#ifndef TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_
#define TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_

#include <tuple>

#include "description.h"
#include "face.h"
#include "tavelind/store.h"
#include "view.h"

namespace tavelind::automation {

// _clsKestrum's slots from 7 on, in slot order.
inline constexpr auto kKestrumSlots = std::make_tuple(
    &_clsKestrum::get_ErrorCode, &_clsKestrum::get_TypeCount,
    &_clsKestrum::get_CurrentTypeObjectsCount, &_clsKestrum::get_CurrentTypeIndex,
    &_clsKestrum::get_CurrentObjectIndex, &_clsKestrum::get_clsObject,
    &_clsKestrum::putref_clsObject, &_clsKestrum::AddNew, &_clsKestrum::Choose,
    &_clsKestrum::Delete, &_clsKestrum::Search, &_clsKestrum::Copy, &_clsKestrum::Move);

// _clsKestrum2's slots from 7 on: _clsKestrum's, then its own.
inline constexpr auto kKestrum2Slots = std::tuple_cat(
    kKestrumSlots, std::make_tuple(&_clsKestrum2::Save, &_clsKestrum2::Load,
                                   &_clsKestrum2::ExportJson, &_clsKestrum2::ImportJson));

template <>
struct FaceTraits<_clsKestrum> {
  static constexpr bool kHasOlder = false;
  static constexpr const IID& kIid = IID__clsKestrum;
  static constexpr const AutomationTypeDesc& kType = kKestrumType;
  static const Thunk* Thunks();
};

class KestrumFace;

// _clsKestrum's slots over the face, for the views of the older interfaces.
template <class Itf>
class KestrumSlots : public OlderView<Itf, KestrumFace> {
 public:
  using OlderView<Itf, KestrumFace>::OlderView;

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

// _clsKestrum by its identifier.
class KestrumBaseFace final : public KestrumSlots<_clsKestrum> {
 public:
  explicit KestrumBaseFace(KestrumFace& face) noexcept : KestrumSlots(face) { Known(); }
};

template <>
struct FaceTraits<_clsKestrum2> {
  static constexpr bool kHasOlder = false;
  static constexpr const IID& kIid = IID__clsKestrum2;
  static constexpr const AutomationTypeDesc& kType = kKestrum2Type;
  static const Thunk* Thunks();
};

// _clsKestrum2 by its identifier.
class Kestrum2BaseFace final : public KestrumSlots<_clsKestrum2> {
 public:
  explicit Kestrum2BaseFace(KestrumFace& face) noexcept : KestrumSlots(face) { Known(); }

  HRESULT Save(BSTR FileName) override;
  HRESULT Load(BSTR FileName) override;
  HRESULT ExportJson(BSTR* json) override;
  HRESULT ImportJson(BSTR Json) override;
};

template <>
struct FaceTraits<_clsKestrum3> {
  static constexpr bool kHasOlder = true;
  static constexpr const IID& kIid = IID__clsKestrum3;
  static constexpr const AutomationTypeDesc& kType = kKestrum3Type;
  static const Thunk* Thunks();
};

class KestrumFace final : public Face<KestrumFace, _clsKestrum3, clsKestrum> {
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

  // In kestrum_persistence.cc.
  HRESULT Save(BSTR FileName) override;
  HRESULT Load(BSTR FileName) override;
  HRESULT ExportJson(BSTR* json) override;
  HRESULT ImportJson(BSTR Json) override;

  // In kestrum_script_face.cc.
  HRESULT get_Types(_clsCollection** types) override;
  HRESULT TypeIndexOf(_clsObject* Target, SHORT* index) override;
  HRESULT ObjectIndexOf(_clsObject* Target, SHORT* index) override;
  HRESULT get_FaultMode(SHORT* mode) override;
  HRESULT put_FaultMode(SHORT mode) override;
  HRESULT get_SearchIndex(VARIANT_BOOL* on) override;
  HRESULT put_SearchIndex(VARIANT_BOOL on) override;
  HRESULT GetValues(SHORT TypeIndex, VARIANT* values) override;
  HRESULT GetNames(SHORT TypeIndex, VARIANT* names) override;
  HRESULT SetValues(SHORT TypeIndex, VARIANT Values) override;

  void* OlderInterface(REFIID iid) noexcept {
    if (iid == IID__clsKestrum) return static_cast<_clsKestrum*>(&base_);
    if (iid == IID__clsKestrum2) return static_cast<_clsKestrum2*>(&base2_);
    return nullptr;
  }

 private:
  KestrumBaseFace base_{*this};
  Kestrum2BaseFace base2_{*this};
};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_

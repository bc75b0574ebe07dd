// _clsKestrum2 (and so _clsKestrum) over tavelind::clsKestrum.
#ifndef TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_
#define TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_

#include <tuple>

#include "description.h"
#include "face.h"
#include "tavelind/store.h"

namespace tavelind::automation {

// _clsKestrum's slots from 7 on, in slot order.
inline constexpr auto kKestrumSlots = std::make_tuple(
    &_clsKestrum::get_ErrorCode, &_clsKestrum::get_TypeCount,
    &_clsKestrum::get_CurrentTypeObjectsCount, &_clsKestrum::get_CurrentTypeIndex,
    &_clsKestrum::get_CurrentObjectIndex, &_clsKestrum::get_clsObject,
    &_clsKestrum::putref_clsObject, &_clsKestrum::AddNew, &_clsKestrum::Choose,
    &_clsKestrum::Delete, &_clsKestrum::Search, &_clsKestrum::Copy, &_clsKestrum::Move);

// Used by KestrumBaseFace, which is not a Face. It has no kBaseIid, as no further interface is
// handed out below _clsKestrum.
template <>
struct FaceTraits<_clsKestrum> {
  static constexpr const IID& kIid = IID__clsKestrum;
  static constexpr const AutomationTypeDesc& kType = kKestrumType;
  // A bare pointer without a length: valid indexes are those of kType's members.
  static const Thunk* Thunks();
};

// Declared ahead because the two classes need each other: the base face refers to the face, and
// the face contains the base face by value. The forwarding bodies therefore stand in the source
// file, where both are complete.
class KestrumFace;

// _clsKestrum as a vtable of its own, for callers that ask for it: its
// IDispatch describes and dispatches _clsKestrum, as before _clsKestrum2
// existed. Each slot forwards to the face; count and identity are the face's.
class KestrumBaseFace final : public _clsKestrum {
 public:
  // Runs while the face is still being constructed, so it may only store the reference, not call
  // through it.
  explicit KestrumBaseFace(KestrumFace& face) noexcept : face_(face) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** out) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  // Not forwarded to the face's Invoke, which would look the id up in _clsKestrum2's description.
  HRESULT Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override;

  // The vtable order comes from _clsKestrum; the order of these overrides has no effect on it.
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

 private:
  // Carries no count. The face contains this object, so the reference is valid for as long as the
  // object exists, whereas a counted one would keep the store alive through its own companion.
  KestrumFace& face_;
};

template <>
struct FaceTraits<_clsKestrum2> {
  static constexpr const IID& kIid = IID__clsKestrum2;
  // The presence of this constant switches on the extra branch in Face::QueryInterface, which in
  // turn needs a BaseInterface() in the derived class.
  static constexpr const IID& kBaseIid = IID__clsKestrum;
  static constexpr const AutomationTypeDesc& kType = kKestrum2Type;
  static const Thunk* Thunks();
};

// The face of a store, made by Face::Of on first use and kept in the store's slot. It carries two
// vtables: its own for _clsKestrum2 and that of base_ for _clsKestrum. A plain cast to
// _clsKestrum* compiles but gives the first one, whose IDispatch describes _clsKestrum2;
// BaseInterface gives the other.
class KestrumFace final : public Face<KestrumFace, _clsKestrum2, clsKestrum> {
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
  // On success the caller owns *json and frees it with SysFreeString; on failure it is null.
  HRESULT ExportJson(BSTR* json) override;
  // A lone surrogate in the text fails the call before the store is touched.
  HRESULT ImportJson(BSTR Json) override;

  // Adds no reference; QueryInterface does so after storing the pointer.
  _clsKestrum* BaseInterface() noexcept { return &base_; }

 private:
  // A member, not a separate allocation: repeated queries for _clsKestrum on one store get the
  // same pointer, and it ends together with the face.
  KestrumBaseFace base_{*this};
};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_KESTRUM_FACE_H_

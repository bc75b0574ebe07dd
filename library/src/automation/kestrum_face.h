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

// Declared ahead because the two classes need each other: the base face refers to the face, and
// the face contains the base face by value. The forwarding bodies therefore stand in the source
// file, where both are complete.
class KestrumFace;

// The function type of an interface's slot: a class declares the slot by
// its name, `SlotType<&_clsKestrum::AddNew> AddNew;`, and its parameters are
// written only where it is defined. Such a declaration overrides the slot
// (the same name and type); `override` goes only after a parameter list.
template <auto Slot>
struct SlotTypeOf;
template <class Itf, class... Params, HRESULT (Itf::*Slot)(Params...)>
struct SlotTypeOf<Slot> {
  using type = HRESULT(Params...);
};
template <auto Slot>
using SlotType = typename SlotTypeOf<Slot>::type;

// NOLINTBEGIN(modernize-use-override): a slot declared by its type cannot say override.

// _clsKestrum's slots over the store, written once (kestrum_face.cc) for
// the face and for the views of the older interfaces. Base is the face's
// or the view's class, which ends in the interface.
template <class Base>
class KestrumSlots : public Base {
 public:
  using Base::Base;

  SlotType<&_clsKestrum::get_ErrorCode> get_ErrorCode;
  SlotType<&_clsKestrum::get_TypeCount> get_TypeCount;
  SlotType<&_clsKestrum::get_CurrentTypeObjectsCount> get_CurrentTypeObjectsCount;
  SlotType<&_clsKestrum::get_CurrentTypeIndex> get_CurrentTypeIndex;
  SlotType<&_clsKestrum::get_CurrentObjectIndex> get_CurrentObjectIndex;
  SlotType<&_clsKestrum::get_clsObject> get_clsObject;
  SlotType<&_clsKestrum::putref_clsObject> putref_clsObject;
  SlotType<&_clsKestrum::AddNew> AddNew;
  SlotType<&_clsKestrum::Choose> Choose;
  SlotType<&_clsKestrum::Delete> Delete;
  SlotType<&_clsKestrum::Search> Search;
  SlotType<&_clsKestrum::Copy> Copy;
  SlotType<&_clsKestrum::Move> Move;

 protected:
  // The store behind the face or the view.
  clsKestrum& store() const noexcept {
    if constexpr (requires { this->face_; }) return this->face_.object();
    else return this->object();
  }
  // Keeps the store alive through callers' code a slot runs before it
  // reaches the store (copying an argument calls its AddRef).
  Ref<const clsKestrum> HoldStore() const noexcept { return Ref<const clsKestrum>(&store()); }
};

// _clsKestrum by its identifier.
class KestrumBaseFace final : public KestrumSlots<OlderView<_clsKestrum, KestrumFace>> {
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
class Kestrum2BaseFace final : public KestrumSlots<OlderView<_clsKestrum2, KestrumFace>> {
 public:
  explicit Kestrum2BaseFace(KestrumFace& face) noexcept : KestrumSlots(face) { Known(); }

  // Forwarded to the face's (kestrum_persistence.cc).
  SlotType<&_clsKestrum2::Save> Save;
  SlotType<&_clsKestrum2::Load> Load;
  SlotType<&_clsKestrum2::ExportJson> ExportJson;
  SlotType<&_clsKestrum2::ImportJson> ImportJson;
};

template <>
struct FaceTraits<_clsKestrum3> {
  static constexpr bool kHasOlder = true;
  static constexpr const IID& kIid = IID__clsKestrum3;
  static constexpr const AutomationTypeDesc& kType = kKestrum3Type;
  static const Thunk* Thunks();
};

using KestrumFaceBase = Face<KestrumFace, _clsKestrum3, clsKestrum>;

class KestrumFace final : public KestrumSlots<KestrumFaceBase> {
 public:
  using KestrumSlots::KestrumSlots;

  // In kestrum_persistence.cc.
  SlotType<&_clsKestrum2::Save> Save;
  SlotType<&_clsKestrum2::Load> Load;
  SlotType<&_clsKestrum2::ExportJson> ExportJson;
  SlotType<&_clsKestrum2::ImportJson> ImportJson;

  // In kestrum_script_face.cc.
  SlotType<&_clsKestrum3::get_Types> get_Types;
  SlotType<&_clsKestrum3::TypeIndexOf> TypeIndexOf;
  SlotType<&_clsKestrum3::ObjectIndexOf> ObjectIndexOf;
  SlotType<&_clsKestrum3::get_FaultMode> get_FaultMode;
  SlotType<&_clsKestrum3::put_FaultMode> put_FaultMode;
  SlotType<&_clsKestrum3::get_SearchIndex> get_SearchIndex;
  SlotType<&_clsKestrum3::put_SearchIndex> put_SearchIndex;
  SlotType<&_clsKestrum3::GetValues> GetValues;
  SlotType<&_clsKestrum3::GetNames> GetNames;
  SlotType<&_clsKestrum3::SetValues> SetValues;
  // NOLINTEND(modernize-use-override)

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

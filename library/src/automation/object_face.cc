#include "object_face.h"

#include <tuple>

#include "binding.h"
#include "foreign_call.h"
#include "foreign_object.h"
#include "../reference_cycles.h"
#include "../value_limits.h"

namespace tavelind::automation {
namespace {

// The slots from 7 on, in slot order.
constexpr auto kSlots = std::make_tuple(
    &_clsObject::put_CurrentObjectPropertyCount, &_clsObject::get_CurrentObjectPropertyCount,
    &_clsObject::SetPropertyValue, &_clsObject::GetPropertyValue, &_clsObject::SetPropertyName,
    &_clsObject::GetPropertyName);

}  // namespace

const Thunk* FaceTraits<_clsObject>::Thunks() { return kThunks<kObjectInterface, kSlots>.data(); }

HRESULT ObjectFace::put_CurrentObjectPropertyCount(SHORT count) {
  return Guard([&] {
    object_.CurrentObjectPropertyCount(count);
    return S_OK;
  });
}

HRESULT ObjectFace::get_CurrentObjectPropertyCount(SHORT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return Guard([&] {
    *count = object_.CurrentObjectPropertyCount();
    return S_OK;
  });
}

HRESULT ObjectFace::SetPropertyValue(VARIANT PropertyValue, SHORT PropertyIndex) {
  const auto hold = Hold();
  return Guard([&] {
    // A string goes over as its units: the object keeps them in place. One
    // of an odd number of bytes keeps its last byte only as a string of its own.
    if (::automation::IsStringOfWholeUnits(PropertyValue)) {
      object_.SetPropertyText(View(PropertyValue.bstrVal), PropertyIndex);
      return S_OK;
    }
    // What the library's object would refuse is refused before it is copied:
    // a copy of a deep nesting or of a cycle costs, or never ends.
    if (object_.AsStored() != nullptr) CheckStorable(PropertyValue, true);
    object_.SetPropertyValue(Variant::FromRaw(PropertyValue), PropertyIndex);
    return S_OK;
  });
}

HRESULT ObjectFace::GetPropertyValue(SHORT PropertyIndex, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  return Guard([&] {
    *value = object_.GetPropertyValue(PropertyIndex).Detach();
    return S_OK;
  });
}

HRESULT ObjectFace::SetPropertyName(BSTR PropertyNameValue, SHORT PropertyIndex) {
  return Guard([&] {
    object_.SetPropertyName(View(PropertyNameValue), PropertyIndex);
    return S_OK;
  });
}

HRESULT ObjectFace::GetPropertyName(SHORT PropertyIndex, BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  return Guard([&] {
    const std::u16string text = object_.GetPropertyName(PropertyIndex);
    *name = SysAllocStringLen(port::ToOle(text.data()), static_cast<UINT>(text.size()));
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  });
}

TAVELIND_CALLS_FOREIGN _clsObject* HandOut(const Ref<clsObject>& object) {
  if (!object) return nullptr;
  _clsObject* handed = HandedOutInterface(*object);
  if (handed == nullptr) handed = ObjectFace::Of(*object);
  handed->AddRef();
  return handed;
}

_clsObject* HandedOutInterface(const clsObject& object) noexcept {
  auto* kept = static_cast<ObjectCompanion*>(CompanionSlot::Get(object));
  return kept != nullptr ? kept->Interface() : nullptr;
}

TAVELIND_CALLS_FOREIGN Ref<clsObject> TakeIn(_clsObject* object) {
  if (object == nullptr) return nullptr;
  if (ObjectFace* face = ObjectFace::OwnFace(object)) return Ref<clsObject>(&face->object());
  return ForeignObject::Wrap(object);
}

namespace {

StoredObject* StoredObjectOfFace(IUnknown* pointer) noexcept {
  // One pointer serves as IUnknown, IDispatch and _clsObject: the same
  // address, told apart by its slot table alone.
  auto* face = ObjectFace::OwnFace(reinterpret_cast<_clsObject*>(pointer));
  return face != nullptr ? face->object().AsStored() : nullptr;
}

// The store's core learns to see its objects behind their faces when this
// layer is loaded, before any face exists.
[[maybe_unused]] const bool g_resolver_in_place =
    (internal::UseStoredObjectResolver(&StoredObjectOfFace), true);

}  // namespace
}  // namespace tavelind::automation

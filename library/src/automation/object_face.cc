#include "object_face.h"

#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "../object_faces.h"
#include "../value_limits.h"
#include "binding.h"
#include "collection_face.h"
#include "foreign_call.h"
#include "foreign_object.h"

namespace tavelind::automation {
namespace {

// The slots from 7 on, in slot order: _clsObject's, then _clsObject2's own.
constexpr auto kObjectSlots =
    std::make_tuple(TAVELIND_DIRECT_SLOT(_clsObject, put_CurrentObjectPropertyCount),
                    TAVELIND_DIRECT_SLOT(_clsObject, get_CurrentObjectPropertyCount),
                    TAVELIND_DIRECT_SLOT(_clsObject, SetPropertyValue),
                    TAVELIND_DIRECT_SLOT(_clsObject, GetPropertyValue),
                    TAVELIND_DIRECT_SLOT(_clsObject, SetPropertyName),
                    TAVELIND_DIRECT_SLOT(_clsObject, GetPropertyName));
constexpr auto kSlots = std::tuple_cat(
    kObjectSlots, std::make_tuple(TAVELIND_DIRECT_SLOT(_clsObject2, get_Properties),
                                  TAVELIND_DIRECT_SLOT(_clsObject2, SetPropertyByName),
                                  TAVELIND_DIRECT_SLOT(_clsObject2, GetPropertyByName),
                                  TAVELIND_DIRECT_SLOT(_clsObject2, PropertyIndexOf)));

// The first property named `name`, 0 for none; no box whatever the count.
int16_t PositionOfName(const clsObject& object, std::u16string_view name) {
  if (const StoredObject* stored = object.AsStored()) return stored->PositionOf(name);
  // An int: a count of kMaxCount would wrap an int16_t before the loop ended.
  for (int p = 1; p <= object.CurrentObjectPropertyCount(); ++p)
    if (object.GetPropertyName(static_cast<int16_t>(p)) == name) return static_cast<int16_t>(p);
  return 0;
}

// A value as SetPropertyValue takes it: a string as its units.
void Store(clsObject& object, const VARIANT& value, int16_t position) {
  // A string goes over as its units: the object keeps them in place. One
  // of an odd number of bytes keeps its last byte only as a string of its own.
  if (::automation::IsStringOfWholeUnits(value))
    object.SetPropertyText(View(value.bstrVal), position);
  else {
    // What the library's object would refuse is refused before it is copied:
    // a copy of a deep nesting or of a cycle costs, or never ends.
    if (object.AsStored() != nullptr) CheckStorable(value, true);
    object.SetPropertyValue(Variant::FromRaw(value), position);
  }
}

// A property after the last of a caller's own object, by its members.
void AppendByMembers(clsObject& object, std::u16string_view name, const VARIANT& value) {
  const int16_t kept = object.CurrentObjectPropertyCount() > 0
                           ? object.CurrentObjectPropertyCount() : 0;
  if (kept >= kMaxCount) throw OverflowError();
  std::vector<std::u16string> names;
  std::vector<Variant> values;
  for (int16_t p = 1; p <= kept; ++p) {
    names.push_back(object.GetPropertyName(p));
    values.push_back(object.GetPropertyValue(p));
  }
  const auto count = static_cast<int16_t>(kept + 1);
  object.CurrentObjectPropertyCount(count);
  for (int16_t p = 1; p <= kept; ++p) {
    object.SetPropertyName(names[p - 1], p);
    object.SetPropertyValue(std::move(values[p - 1]), p);
  }
  object.SetPropertyName(name, count);
  Store(object, value, count);
}

}  // namespace

const Thunk* FaceTraits<_clsObject>::Thunks() {
  return kThunks<kObjectInterface, kObjectSlots, ObjectBaseFace>.data();
}
const Thunk* FaceTraits<_clsObject2>::Thunks() {
  return kThunks<kObject2Interface, kSlots, ObjectFace>.data();
}

HRESULT ObjectBaseFace::put_CurrentObjectPropertyCount(SHORT count) {
  return face_.put_CurrentObjectPropertyCount(count);
}
HRESULT ObjectBaseFace::get_CurrentObjectPropertyCount(SHORT* count) {
  return face_.get_CurrentObjectPropertyCount(count);
}
HRESULT ObjectBaseFace::SetPropertyValue(VARIANT PropertyValue, SHORT PropertyIndex) {
  return face_.SetPropertyValue(PropertyValue, PropertyIndex);
}
HRESULT ObjectBaseFace::GetPropertyValue(SHORT PropertyIndex, VARIANT* value) {
  return face_.GetPropertyValue(PropertyIndex, value);
}
HRESULT ObjectBaseFace::SetPropertyName(BSTR PropertyNameValue, SHORT PropertyIndex) {
  return face_.SetPropertyName(PropertyNameValue, PropertyIndex);
}
HRESULT ObjectBaseFace::GetPropertyName(SHORT PropertyIndex, BSTR* name) {
  return face_.GetPropertyName(PropertyIndex, name);
}

HRESULT ObjectFace::put_CurrentObjectPropertyCount(SHORT count) {
  return GuardAccessor([&](auto& object) {
    object.CurrentObjectPropertyCount(count);
    return S_OK;
  });
}

HRESULT ObjectFace::get_CurrentObjectPropertyCount(SHORT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return GuardAccessor([&](const auto& object) {
    *count = object.CurrentObjectPropertyCount();
    return S_OK;
  });
}

HRESULT ObjectFace::SetPropertyValue(VARIANT PropertyValue, SHORT PropertyIndex) {
  const auto hold = Hold();
  return Guard([&] {
    Store(object_, PropertyValue, PropertyIndex);
    return S_OK;
  });
}

HRESULT ObjectFace::GetPropertyValue(SHORT PropertyIndex, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  const HRESULT hr = GuardAccessor([&](const auto& object) {
    // Made in the caller's VARIANT itself (a Variant is exactly one), which
    // the caller clears: no copy of the value on its way out.
    ::new (static_cast<void*>(value)) Variant(object.GetPropertyValue(PropertyIndex));
    return S_OK;
  });
  if (FAILED(hr)) ::automation::InitVariant(value);  // Empty, nothing half made
  return hr;
}

HRESULT ObjectFace::SetPropertyName(BSTR PropertyNameValue, SHORT PropertyIndex) {
  return GuardAccessor([&](auto& object) {
    object.SetPropertyName(View(PropertyNameValue), PropertyIndex);
    return S_OK;
  });
}

HRESULT ObjectFace::GetPropertyName(SHORT PropertyIndex, BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  return GuardAccessor([&](const auto& object) {
    const std::u16string text = object.GetPropertyName(PropertyIndex);
    *name = SysAllocStringLen(port::ToOle(text.data()), static_cast<UINT>(text.size()));
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT ObjectFace::get_Properties(_clsCollection** properties) {
  if (properties == nullptr) return E_POINTER;
  *properties = nullptr;
  return Guard([&] {
    *properties = HandOutCollection(CollectionSource::PropertiesOf(Hold()));
    return S_OK;
  });
}

HRESULT ObjectFace::SetPropertyByName(BSTR PropertyName, VARIANT PropertyValue) {
  const auto hold = Hold();
  return Guard([&] {
    const std::u16string_view name = View(PropertyName);
    if (const int16_t p = PositionOfName(object_, name); p > 0) {
      Store(object_, PropertyValue, p);
    } else if (StoredObject* stored = object_.AsStored()) {
      if (::automation::IsStringOfWholeUnits(PropertyValue))
        stored->AppendProperty(name, Variant(View(PropertyValue.bstrVal)));
      else {
        CheckStorable(PropertyValue, true);  // before the value is copied
        stored->AppendProperty(name, Variant::FromRaw(PropertyValue));
      }
    } else {
      AppendByMembers(object_, name, PropertyValue);
    }
    return S_OK;
  });
}

HRESULT ObjectFace::GetPropertyByName(BSTR PropertyName, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  const auto hold = Hold();
  return Guard([&] {
    if (const int16_t p = PositionOfName(object_, View(PropertyName)); p > 0)
      *value = object_.GetPropertyValue(p).Detach();
    return S_OK;
  });
}

HRESULT ObjectFace::PropertyIndexOf(BSTR PropertyName, SHORT* index) {
  if (index == nullptr) return E_POINTER;
  *index = 0;
  const auto hold = Hold();
  return Guard([&] {
    *index = PositionOfName(object_, View(PropertyName));
    return S_OK;
  });
}

TAVELIND_CALLS_FOREIGN _clsObject* HandOut(const Ref<clsObject>& object) {
  if (!object) return nullptr;
  _clsObject* handed = HandedOutInterface(*object);
  // A companion that already exists wins, so an object wrapping a caller's own goes back as that
  // caller's interface and not behind a face.
  if (handed == nullptr) handed = ObjectFace::Of(*object);
  handed->AddRef();
  return handed;
}

_clsObject* HandedOutInterface(const clsObject& object) noexcept {
  auto* kept = static_cast<ObjectCompanion*>(CompanionSlot::Get(object));
  return kept != nullptr ? kept->Interface() : nullptr;
}

clsObject* OwnObject(_clsObject* object) noexcept {
  if (ObjectFace* face = ObjectFace::OwnFace(reinterpret_cast<_clsObject2*>(object)))
    return &face->object();
  if (ObjectFace* face = ObjectBaseFace::OwnView(object)) return &face->object();
  return nullptr;
}

TAVELIND_CALLS_FOREIGN Ref<clsObject> TakeIn(_clsObject* object) {
  if (object == nullptr) return nullptr;
  if (clsObject* own = OwnObject(object)) return Ref<clsObject>(own);
  return ForeignObject::Wrap(object);
}

namespace {

StoredObject* StoredObjectOfFace(IUnknown* pointer) noexcept {
  // The face serves as IUnknown, IDispatch, _clsObject and _clsObject2 at
  // one address, and _clsObject's own view at another: told apart by their
  // slot tables alone.
  clsObject* own = OwnObject(reinterpret_cast<_clsObject*>(pointer));
  return own != nullptr ? own->AsStored() : nullptr;
}

IUnknown* HandedOutFace(const clsObject& object) noexcept { return HandedOutInterface(object); }

IDispatch* HandOutFace(const Ref<clsObject>& object) { return HandOut(object); }

constexpr internal::ObjectFaces kFaces{&StoredObjectOfFace, &HandedOutFace, &HandOutFace};

// The layers below learn to go between objects and their faces when this
// layer is loaded, before any face exists.
[[maybe_unused]] const bool g_faces_in_place = (internal::UseObjectFaces(&kFaces), true);

}  // namespace
}  // namespace tavelind::automation

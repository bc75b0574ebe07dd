// _clsObject2 (and so _clsObject) over tavelind::clsObject, and the passage
// of objects across the boundary in both directions.
#ifndef TAVELIND_SRC_AUTOMATION_OBJECT_FACE_H_
#define TAVELIND_SRC_AUTOMATION_OBJECT_FACE_H_

#include "companion_slot.h"
#include "description.h"
#include "face.h"
#include "tavelind/object.h"
#include "view.h"

namespace tavelind::automation {

template <>
struct FaceTraits<_clsObject> {
  static constexpr bool kHasOlder = false;
  static constexpr const IID& kIid = IID__clsObject;
  static constexpr const AutomationTypeDesc& kType = kObjectType;
  static const Thunk* Thunks();
};

template <>
struct FaceTraits<_clsObject2> {
  static constexpr bool kHasOlder = true;
  static constexpr const IID& kIid = IID__clsObject2;
  static constexpr const AutomationTypeDesc& kType = kObject2Type;
  static const Thunk* Thunks();
};

class ObjectFace;

// _clsObject by its identifier.
class ObjectBaseFace final : public OlderView<_clsObject, ObjectFace> {
 public:
  explicit ObjectBaseFace(ObjectFace& face) noexcept : OlderView(face) { Known(); }

  HRESULT put_CurrentObjectPropertyCount(SHORT count) override;
  HRESULT get_CurrentObjectPropertyCount(SHORT* count) override;
  HRESULT SetPropertyValue(VARIANT PropertyValue, SHORT PropertyIndex) override;
  HRESULT GetPropertyValue(SHORT PropertyIndex, VARIANT* value) override;
  HRESULT SetPropertyName(BSTR PropertyNameValue, SHORT PropertyIndex) override;
  HRESULT GetPropertyName(SHORT PropertyIndex, BSTR* name) override;
};

class ObjectFace final : public Face<ObjectFace, _clsObject2, clsObject, ObjectCompanion> {
 public:
  explicit ObjectFace(clsObject& object) noexcept : Face(object), stored_(object.AsStored()) {}

  _clsObject* Interface() noexcept override { return this; }

  HRESULT put_CurrentObjectPropertyCount(SHORT count) override;
  HRESULT get_CurrentObjectPropertyCount(SHORT* count) override;
  HRESULT SetPropertyValue(VARIANT PropertyValue, SHORT PropertyIndex) override;
  HRESULT GetPropertyValue(SHORT PropertyIndex, VARIANT* value) override;
  HRESULT SetPropertyName(BSTR PropertyNameValue, SHORT PropertyIndex) override;
  HRESULT GetPropertyName(SHORT PropertyIndex, BSTR* name) override;

  HRESULT get_Properties(_clsCollection** properties) override;
  HRESULT SetPropertyByName(BSTR PropertyName, VARIANT PropertyValue) override;
  HRESULT GetPropertyByName(BSTR PropertyName, VARIANT* value) override;
  HRESULT PropertyIndexOf(BSTR PropertyName, SHORT* index) override;

  void* OlderInterface(REFIID iid) noexcept {
    return iid == IID__clsObject ? static_cast<_clsObject*>(&base_) : nullptr;
  }

 private:
  // The body of a slot whose first step is one of the object's accessors,
  // given the object as its most derived type where that is the library's
  // own: a StoredObject's accessors check the thread before they read or
  // change anything (WrongThreadError, kWrongThreadStatus here), so the
  // check is made once, not twice.
  template <class F>
  HRESULT GuardAccessor(F&& body) const noexcept {
    if (stored_ != nullptr) return automation::Guard([&] { return body(*stored_); });
    return Guard([&] { return body(object_); });
  }

  StoredObject* const stored_;  // the object, when it is the library's own
  ObjectBaseFace base_{*this};
};

// The interface pointer a caller receives for an object, with a reference
// of its own: the object's face, or the caller's own object that it wraps.
_clsObject* HandOut(const Ref<clsObject>& object);
// The interface a caller has been given for the object, or null when none
// was made (not referenced from outside).
_clsObject* HandedOutInterface(const clsObject& object) noexcept;
// The store-side object for an interface pointer a caller gave: this
// library's own object itself, a caller's one wrapped, null for null.
Ref<clsObject> TakeIn(_clsObject* object);
// This library's own object behind an interface pointer, null for anything
// else (no call is made on it).
clsObject* OwnObject(_clsObject* object) noexcept;

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_OBJECT_FACE_H_

// _clsObject over tavelind::clsObject, and the passage of objects across the
// boundary in both directions.
#ifndef TAVELIND_SRC_AUTOMATION_OBJECT_FACE_H_
#define TAVELIND_SRC_AUTOMATION_OBJECT_FACE_H_

#include "companion_slot.h"
#include "description.h"
#include "face.h"
#include "tavelind/object.h"

namespace tavelind::automation {

template <>
struct FaceTraits<_clsObject> {
  static constexpr const IID& kIid = IID__clsObject;
  static constexpr const AutomationTypeDesc& kType = kObjectType;
  static const Thunk* Thunks();
};

class ObjectFace final : public Face<ObjectFace, _clsObject, clsObject, ObjectCompanion> {
 public:
  using Face::Face;

  _clsObject* Interface() noexcept override { return this; }

  HRESULT put_CurrentObjectPropertyCount(SHORT count) override;
  HRESULT get_CurrentObjectPropertyCount(SHORT* count) override;
  HRESULT SetPropertyValue(VARIANT PropertyValue, SHORT PropertyIndex) override;
  HRESULT GetPropertyValue(SHORT PropertyIndex, VARIANT* value) override;
  HRESULT SetPropertyName(BSTR PropertyNameValue, SHORT PropertyIndex) override;
  HRESULT GetPropertyName(SHORT PropertyIndex, BSTR* name) override;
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

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_OBJECT_FACE_H_

// The automation faces of stored objects, as the layers below the automation
// layer see them. A value that refers to a stored object holds its face, so
// the cycle collector, saving and loading all need to go between the two;
// only the automation layer knows what a face is. It puts its table in place
// when it is loaded, before any face exists. Without it no value can hold a
// face: nothing resolves, nothing was handed out, and none can be made.
#ifndef TAVELIND_SRC_OBJECT_FACES_H_
#define TAVELIND_SRC_OBJECT_FACES_H_

#include "tavelind/ref.h"

struct IDispatch;
struct IUnknown;

namespace tavelind {
class clsObject;
class StoredObject;
}  // namespace tavelind

namespace tavelind::internal {

struct ObjectFaces {
  // The stored object whose face `pointer` is, else null (a caller's
  // object, another face). Reads the pointer's slot table only.
  StoredObject* (*stored_behind)(IUnknown* pointer) noexcept;
  // The interface a caller has been given for the object, null when none
  // was made.
  IUnknown* (*handed_out)(const clsObject& object) noexcept;
  // The interface for a non-null object, with a reference of its own: the
  // one handed out, else a new face (std::bad_alloc).
  IDispatch* (*hand_out)(const Ref<clsObject>& object);
};

// `faces` must outlive every use: the automation layer's table is static.
void UseObjectFaces(const ObjectFaces* faces) noexcept;

StoredObject* StoredObjectBehind(IUnknown* pointer) noexcept;
IUnknown* HandedOutFace(const clsObject& object) noexcept;
// Throws std::logic_error when no automation layer is loaded.
IDispatch* HandOutFace(const Ref<clsObject>& object);

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_OBJECT_FACES_H_

#include "save_walk.h"

#include "../object_faces.h"
#include "../value_limits.h"
#include "arrays.h"
#include "tavelind/persistence.h"

namespace tavelind::persist {

bool ReferenceFinder::Find(const void* pointer, Position* position) {
  if (!built_) {
    // Only objects a caller holds an interface of have a face to be found.
    const auto& types = store_.types();
    for (int t = 1; t <= types.Count(); ++t) {
      const auto& objects = types.Item(t).objects();
      for (int o = 1; o <= objects.Count(); ++o) {
        if (IUnknown* face = internal::HandedOutFace(objects.Item(o))) {
          faces_.emplace(static_cast<const void*>(face),
                         Position{static_cast<uint16_t>(t), static_cast<uint16_t>(o)});
        }
      }
    }
    built_ = true;
  }
  const auto found = faces_.find(pointer);
  if (found == faces_.end()) return false;
  *position = found->second;
  return true;
}

SavedValue ClassifyOther(const VARIANT& value, ReferenceFinder& finder, int type_index,
                         int object_index, int property_index) {
  if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
    const bool dispatch = value.vt == VT_DISPATCH;
    const void* pointer = dispatch ? static_cast<const void*>(value.pdispVal)
                                   : static_cast<const void*>(value.punkVal);
    if (pointer == nullptr) return {dispatch ? Kind::kNullDispatch : Kind::kNullUnknown, {}};
    Position position;
    if (!finder.Find(pointer, &position)) {
      throw UnsavableValueError(type_index, object_index, property_index,
                                "the value refers to an object that is not one of the "
                                "store's objects");
    }
    return {dispatch ? Kind::kDispatch : Kind::kUnknown, position};
  }
  // Arrays' elements are classified as they are written.
  if ((value.vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) return {Kind::kArray, {}};
  throw UnsavableValueError(type_index, object_index, property_index,
                            "the value's kind " + std::to_string(value.vt) + " cannot be saved");
}

uint8_t CheckedArrayKind(const VARIANT& value, int depth, int type_index, int object_index,
                         int property_index) {
  const VARTYPE vt = value.vt & VT_TYPEMASK;
  uint8_t element_kind;
  if (!ElementKindOf(vt, &element_kind)) {
    throw UnsavableValueError(type_index, object_index, property_index,
                              "arrays of kind " + std::to_string(vt) + " cannot be saved");
  }
  if (const char* why = ArrayFault(value, depth))
    throw UnsavableValueError(type_index, object_index, property_index, why);
  return element_kind;
}

SavedCurrent ClassifyCurrent(const clsKestrum& store) {
  const Ref<clsObject> handle = store.clsObject();
  SavedCurrent saved;
  if (!handle) return saved;
  const StoredObject* current = handle->AsStored();
  // The positions are zeros because the refusal concerns the current object itself, not a property
  // of an object in a type.
  if (current == nullptr) throw UnsavableValueError(0, 0, 0, "it is a caller's own object");
  const auto& types = store.types();
  const Cursor cursor = StoreAccess::ReadCursor(store);
  // The bounds come first because a cursor may point nowhere: with 0/0 the test stops at t >= 1
  // and Item is not called.
  const auto at = [&](int t, int o) {
    return t >= 1 && t <= types.Count() && o >= 1 && o <= types.Item(t).objects().Count() &&
           &types.Item(t).objects().Item(o) == current;
  };
  // Usually where the cursor says; otherwise looked for everywhere.
  if (at(cursor.current_type_index, cursor.current_object_index)) {
    saved.kind = CurrentKind::kInType;
    saved.position = {static_cast<uint16_t>(cursor.current_type_index),
                      static_cast<uint16_t>(cursor.current_object_index)};
    return saved;
  }
  for (int t = 1; t <= types.Count(); ++t) {
    for (int o = 1; o <= types.Item(t).objects().Count(); ++o) {
      if (at(t, o)) {
        saved.kind = CurrentKind::kInType;
        saved.position = {static_cast<uint16_t>(t), static_cast<uint16_t>(o)};
        return saved;
      }
    }
  }
  // Current, yet in no type. The pointer takes no reference and the local handle ends at return,
  // so it may be used only while something else keeps the object alive.
  saved.kind = CurrentKind::kDetached;
  saved.detached = current;
  return saved;
}

}  // namespace tavelind::persist

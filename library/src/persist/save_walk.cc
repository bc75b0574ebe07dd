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

SavedValue ClassifyValue(const VARIANT& value, ReferenceFinder& finder, int type_index,
                         int object_index, int property_index) {
  switch (value.vt) {
    case VT_EMPTY: return {Kind::kEmpty, {}};
    case VT_NULL: return {Kind::kNull, {}};
    case VT_I1: return {Kind::kI1, {}};
    case VT_UI1: return {Kind::kUI1, {}};
    case VT_I2: return {Kind::kI2, {}};
    case VT_UI2: return {Kind::kUI2, {}};
    case VT_I4: return {Kind::kI4, {}};
    case VT_UI4: return {Kind::kUI4, {}};
    case VT_INT: return {Kind::kInt, {}};
    case VT_UINT: return {Kind::kUInt, {}};
    case VT_I8: return {Kind::kI8, {}};
    case VT_UI8: return {Kind::kUI8, {}};
    case VT_R4: return {Kind::kSingle, {}};
    case VT_R8: return {Kind::kDouble, {}};
    case VT_CY: return {Kind::kCurrency, {}};
    case VT_DATE: return {Kind::kDate, {}};
    case VT_BOOL: return {Kind::kBoolean, {}};
    case VT_ERROR: return {Kind::kError, {}};
    case VT_DECIMAL: return {Kind::kDecimal, {}};
    case VT_BSTR: return {value.bstrVal == nullptr ? Kind::kNullString : Kind::kString, {}};
    case VT_DISPATCH:
    case VT_UNKNOWN: {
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
    default:
      // Arrays' elements are classified as they are written.
      if ((value.vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) return {Kind::kArray, {}};
      break;
  }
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
  if (current == nullptr) throw UnsavableValueError(0, 0, 0, "it is a caller's own object");
  const auto& types = store.types();
  const Cursor cursor = StoreAccess::ReadCursor(store);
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
  saved.kind = CurrentKind::kDetached;
  saved.detached = current;
  return saved;
}

}  // namespace tavelind::persist

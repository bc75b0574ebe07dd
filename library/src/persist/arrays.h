// Array values as both forms keep them: an element kind, the bounds of each
// dimension (first to last), and the elements in memory order (the first
// index varies fastest), each a value of its own.
#ifndef TAVELIND_SRC_PERSIST_ARRAYS_H_
#define TAVELIND_SRC_PERSIST_ARRAYS_H_

#include <cstdint>
#include <cstring>
#include <vector>

#include "automation/interfaces.h"
#include "automation/runtime.h"
#include "format.h"
#include "limits.h"

namespace tavelind::persist {

using kinds::kVariantElement;
using kinds::kVariantElementName;

// The element kind of an array of `vt`, or false for one that is not kept:
// a value kind (the non-null one for strings and references), or
// kVariantElement for an array of variants.
inline bool ElementKindOf(VARTYPE vt, uint8_t* code) {
  if (vt == VT_VARIANT) {
    *code = kVariantElement;
    return true;
  }
  const kinds::KindRow* row = kinds::RowOfType(vt);
  if (row == nullptr || !row->element) return false;
  *code = static_cast<uint8_t>(row->kind);
  return true;
}

inline bool ElementVartype(uint8_t code, VARTYPE* vt) {
  if (code == kVariantElement) {
    *vt = VT_VARIANT;
    return true;
  }
  const kinds::KindRow* row = kinds::RowOfCode(code);
  if (row == nullptr || !row->element) return false;
  *vt = row->vt;
  return true;
}

// The name of an element kind in the JSON form and in errors.
inline const char* ElementName(uint8_t code) {
  return code == kVariantElement ? kVariantElementName : kinds::kKinds[code].name;
}

// Whether a value of `kind` may stand in an array of `vt`: one of its type,
// null strings and references included.
inline bool ElementAccepts(VARTYPE vt, Kind kind) {
  if (vt == VT_VARIANT) return true;
  const kinds::KindRow* type = kinds::RowOfType(vt);
  return type != nullptr && type->element && kinds::RowOf(kind).vt == vt;
}

// A typed element seen as a value; borrows its string or reference.
inline VARIANT ElementView(const unsigned char* at, VARTYPE vt, size_t size) {
  VARIANT view;
  VariantInit(&view);
  if (vt == VT_DECIMAL) {
    std::memcpy(&view.decVal, at, sizeof(DECIMAL));
  } else {
    std::memcpy(&view.llVal, at, size);
  }
  view.vt = vt;
  return view;
}

// Moves a value read for a typed element into the element; the value is
// then Empty. A reference is filled in later, in place.
inline void StoreElement(unsigned char* at, VARTYPE vt, size_t size, VARIANT& value) {
  if (vt == VT_DECIMAL) {
    std::memcpy(at, &value.decVal, sizeof(DECIMAL));
    reinterpret_cast<DECIMAL*>(at)->wReserved = 0;
  } else {
    std::memcpy(at, &value.llVal, size);
  }
  VariantInit(&value);
}

// The bounds of an array, first dimension first, and its element count.
struct ArrayShape {
  std::vector<SAFEARRAYBOUND> bounds;
  size_t count = 1;
};

inline ArrayShape ShapeOf(SAFEARRAY* array) {
  ArrayShape shape;
  const UINT dims = SafeArrayGetDim(array);
  shape.bounds.resize(dims);
  for (UINT d = 1; d <= dims; ++d) {
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, d, &lower);
    SafeArrayGetUBound(array, d, &upper);
    shape.bounds[d - 1].lLbound = lower;
    shape.bounds[d - 1].cElements = static_cast<ULONG>(static_cast<int64_t>(upper) - lower + 1);
    shape.count *= shape.bounds[d - 1].cElements;
  }
  return shape;
}

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_ARRAYS_H_

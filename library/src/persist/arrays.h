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

// Element kinds are value kinds (the non-null one for strings and
// references), and this one for arrays of variants.
inline constexpr uint8_t kVariantElement = kKindCount;
inline constexpr const char* kVariantElementName = "variant";

// The element kind of an array of `vt`, or false for one that is not kept.
inline bool ElementKindOf(VARTYPE vt, uint8_t* code) {
  switch (vt) {
    case VT_I1: *code = uint8_t(Kind::kI1); return true;
    case VT_UI1: *code = uint8_t(Kind::kUI1); return true;
    case VT_I2: *code = uint8_t(Kind::kI2); return true;
    case VT_UI2: *code = uint8_t(Kind::kUI2); return true;
    case VT_I4: *code = uint8_t(Kind::kI4); return true;
    case VT_UI4: *code = uint8_t(Kind::kUI4); return true;
    case VT_INT: *code = uint8_t(Kind::kInt); return true;
    case VT_UINT: *code = uint8_t(Kind::kUInt); return true;
    case VT_I8: *code = uint8_t(Kind::kI8); return true;
    case VT_UI8: *code = uint8_t(Kind::kUI8); return true;
    case VT_R4: *code = uint8_t(Kind::kSingle); return true;
    case VT_R8: *code = uint8_t(Kind::kDouble); return true;
    case VT_CY: *code = uint8_t(Kind::kCurrency); return true;
    case VT_DATE: *code = uint8_t(Kind::kDate); return true;
    case VT_BOOL: *code = uint8_t(Kind::kBoolean); return true;
    case VT_ERROR: *code = uint8_t(Kind::kError); return true;
    case VT_DECIMAL: *code = uint8_t(Kind::kDecimal); return true;
    case VT_BSTR: *code = uint8_t(Kind::kString); return true;
    case VT_DISPATCH: *code = uint8_t(Kind::kDispatch); return true;
    case VT_UNKNOWN: *code = uint8_t(Kind::kUnknown); return true;
    case VT_VARIANT: *code = kVariantElement; return true;
    default: return false;
  }
}

inline bool ElementVartype(uint8_t code, VARTYPE* vt) {
  for (VARTYPE candidate : {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8,
                            VT_UI8, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BOOL, VT_ERROR, VT_DECIMAL,
                            VT_BSTR, VT_DISPATCH, VT_UNKNOWN, VT_VARIANT}) {
    uint8_t c;
    if (ElementKindOf(candidate, &c) && c == code) {
      *vt = candidate;
      return true;
    }
  }
  return false;
}

// Whether a value of `kind` may stand in an array of `vt`.
inline bool ElementAccepts(VARTYPE vt, Kind kind) {
  if (vt == VT_VARIANT) return true;
  if (vt == VT_BSTR) return kind == Kind::kString || kind == Kind::kNullString;
  if (vt == VT_DISPATCH) return kind == Kind::kDispatch || kind == Kind::kNullDispatch;
  if (vt == VT_UNKNOWN) return kind == Kind::kUnknown || kind == Kind::kNullUnknown;
  uint8_t code;
  return ElementKindOf(vt, &code) && code == static_cast<uint8_t>(kind);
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

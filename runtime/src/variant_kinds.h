// Which type codes a variant may hold, shared by the variant and array code.
#ifndef AUTOMATION_SRC_VARIANT_KINDS_H_
#define AUTOMATION_SRC_VARIANT_KINDS_H_

#include "automation/types.h"

namespace automation::kinds {

inline bool IsKnownScalar(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8:
    case VT_CY: case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR:
    case VT_BOOL: case VT_UNKNOWN: case VT_DECIMAL: case VT_I1: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

// The element kinds an array may have: the scalars but Empty and Null, and variants.
inline bool IsArrayKind(VARTYPE vt) {
  if ((vt & VT_ARRAY) == 0) return false;
  const VARTYPE element = vt & ~VT_ARRAY;
  return element == VT_VARIANT ||
         (IsKnownScalar(element) && element != VT_EMPTY && element != VT_NULL);
}

inline bool IsHeldKind(VARTYPE vt) { return (vt & VT_ARRAY) ? IsArrayKind(vt) : IsKnownScalar(vt); }

}  // namespace automation::kinds

#endif  // AUTOMATION_SRC_VARIANT_KINDS_H_

// Variant equality. (First cut: strings, Empty, Null, integers and doubles.)
#include "tavelind/variant_equality.h"

#include "tavelind/errors.h"

namespace tavelind {
namespace {

bool AsDouble(const VARIANT& v, double* out) {
  switch (v.vt) {
    case VT_EMPTY: *out = 0; return true;
    case VT_I1: *out = v.cVal; return true;
    case VT_UI1: *out = v.bVal; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_UI2: *out = v.uiVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_UI4: *out = v.ulVal; return true;
    case VT_INT: *out = v.intVal; return true;
    case VT_UINT: *out = v.uintVal; return true;
    case VT_R4: *out = v.fltVal; return true;
    case VT_R8: *out = v.dblVal; return true;
    case VT_DATE: *out = v.date; return true;
    case VT_BOOL: *out = v.boolVal; return true;
    default: return false;
  }
}

}  // namespace

bool VariantEquals(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return false;
  if (a.is_empty() && b.is_empty()) return true;
  if (a.is_string() || b.is_string()) {
    if (a.is_string() && b.is_string()) return a.string() == b.string();
    if (a.is_empty() || b.is_empty()) return a.string().empty() && b.string().empty();
    double ignored;
    if (AsDouble(a.raw(), &ignored) || AsDouble(b.raw(), &ignored)) return false;
    throw TypeMismatchError();
  }
  double x, y;
  if (AsDouble(a.raw(), &x) && AsDouble(b.raw(), &y)) return x == y;
  throw TypeMismatchError();
}

}  // namespace tavelind

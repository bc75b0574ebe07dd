// Arrays for tests: built from their elements, described as text down to
// every element, and checked for storage shared with another array.
#ifndef TAVELIND_TESTS_ARRAY_VALUES_H_
#define TAVELIND_TESTS_ARRAY_VALUES_H_

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "tavelind/port.h"

namespace tavelind::testing {

template <class T>
const VARIANT& RawOf(const T& v) {
  if constexpr (std::is_same_v<T, VARIANT>) return v;
  else if constexpr (requires { v.raw(); }) return v.raw();  // a library Variant
  else return *v;                                             // a test's owning wrapper
}

// A VARIANT of VT_ARRAY | element that the caller clears. Bounds run from
// the first dimension; cells are in memory order (the first index varies
// fastest) and each has the element kind (any kind for VT_VARIANT).
template <class Cell = VARIANT>
VARIANT MakeArray(VARTYPE element, std::vector<SAFEARRAYBOUND> bounds, const std::vector<Cell>& cells) {
  VARIANT out;
  VariantInit(&out);
  SAFEARRAY* psa = SafeArrayCreate(element, static_cast<UINT>(bounds.size()), bounds.data());
  if (psa == nullptr) return out;
  auto* data = static_cast<unsigned char*>(psa->pvData);
  for (size_t i = 0; i < cells.size(); ++i) {
    const VARIANT& v = RawOf(cells[i]);
    unsigned char* at = data + i * psa->cbElements;
    if (element == VT_VARIANT) {
      (void)VariantCopy(reinterpret_cast<VARIANT*>(at), &v);  // a failed copy leaves the cell Empty
    } else if (element == VT_BSTR) {
      BSTR copy = v.bstrVal == nullptr ? nullptr : SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
      std::memcpy(at, &copy, sizeof copy);
    } else if (element == VT_UNKNOWN || element == VT_DISPATCH) {
      if (v.punkVal != nullptr) v.punkVal->AddRef();
      std::memcpy(at, &v.punkVal,
                  sizeof v.punkVal);  // NOLINT(bugprone-sizeof-expression): the pointer
    } else if (element == VT_DECIMAL) {
      std::memcpy(at, &v.decVal, sizeof(DECIMAL));
      reinterpret_cast<DECIMAL*>(at)->wReserved = 0;
    } else {
      std::memcpy(at, &v.llVal, psa->cbElements);
    }
  }
  out.vt = static_cast<VARTYPE>(VT_ARRAY | element);
  out.parray = psa;
  return out;
}

// A vector of the given kind with its first index at `lower`.
template <class Cell = VARIANT>
VARIANT MakeVector(VARTYPE element, const std::vector<Cell>& cells, LONG lower = 0) {
  return MakeArray(element, {{static_cast<ULONG>(cells.size()), lower}}, cells);
}

// `inner` wrapped in `depth` one-element arrays of variants, built from the
// inside, each level moved in so that making them copies nothing; the
// caller clears the result. Stops early when an array cannot be made.
inline VARIANT NestInVariantArrays(VARIANT inner, size_t depth) {
  for (size_t d = 0; d < depth; ++d) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    if (array == nullptr) break;
    std::memcpy(array->pvData, &inner, sizeof inner);
    VariantInit(&inner);
    inner.vt = VT_ARRAY | VT_VARIANT;
    inner.parray = array;
  }
  return inner;
}

std::string DescribeValue(const VARIANT& v);

// Element i (in memory order) of an array of `kind`, as a VARIANT that
// borrows it: nothing in it is to be released.
inline VARIANT ElementOf(const SAFEARRAY* psa, VARTYPE kind, size_t i) {
  const unsigned char* at = static_cast<const unsigned char*>(psa->pvData) + i * psa->cbElements;
  VARIANT element;
  VariantInit(&element);
  if (kind == VT_VARIANT) {
    std::memcpy(&element, at, sizeof element);
  } else if (kind == VT_DECIMAL) {
    std::memcpy(&element.decVal, at, sizeof(DECIMAL));
    element.vt = VT_DECIMAL;
  } else {
    element.vt = kind;
    std::memcpy(&element.llVal, at, psa->cbElements);
  }
  return element;
}

// Kind, bounds (first dimension first) and every element, as text.
inline std::string DescribeArray(VARTYPE vt, SAFEARRAY* psa) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "array %d", vt & ~VT_ARRAY);
  std::string out = buffer;
  if (psa == nullptr) return out + " none";
  VARTYPE kind = 0;
  SafeArrayGetVartype(psa, &kind);
  std::snprintf(buffer, sizeof buffer, " of %d (", kind);
  out += buffer;
  size_t count = 1;
  for (UINT d = 1; d <= SafeArrayGetDim(psa); ++d) {
    LONG lower = 0, upper = 0;
    SafeArrayGetLBound(psa, d, &lower);
    SafeArrayGetUBound(psa, d, &upper);
    std::snprintf(buffer, sizeof buffer, "%s%ld..%ld", d > 1 ? "," : "", long(lower), long(upper));
    out += buffer;
    count *= static_cast<size_t>(int64_t{upper} - lower + 1);
  }
  out += ") {";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += DescribeValue(ElementOf(psa, kind, i));
  }
  return out + "}";
}

// A value as text: its kind and contents, an array down to every element.
inline std::string DescribeValue(const VARIANT& v) {
  if (v.vt & VT_ARRAY) return DescribeArray(v.vt, (v.vt & VT_BYREF) ? *v.pparray : v.parray);
  char buffer[64];
  switch (v.vt) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_BSTR: {
      std::string out = "\"";
      for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) {
        const char16_t c = v.bstrVal[i];
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
          out += buffer;
        }
      }
      return out + "\"";
    }
    case VT_UNKNOWN: case VT_DISPATCH:
      std::snprintf(buffer, sizeof buffer, "object %p", static_cast<void*>(v.punkVal));
      return buffer;
    case VT_DECIMAL:
      std::snprintf(buffer, sizeof buffer, "decimal %u/%u/%u/%llu", v.decVal.scale, v.decVal.sign,
                    v.decVal.Hi32, static_cast<unsigned long long>(v.decVal.Lo64));
      return buffer;
    default:
      std::snprintf(buffer, sizeof buffer, "%d:%llx", v.vt, static_cast<unsigned long long>(v.ullVal));
      return buffer;
  }
}

// Whether two values share an array or a string anywhere inside.
inline bool SharesStorage(const VARIANT& a, const VARIANT& b) {
  if ((a.vt & VT_ARRAY) == 0 || a.vt != b.vt) return false;
  SAFEARRAY* x = a.parray;
  SAFEARRAY* y = b.parray;
  if (x == nullptr || y == nullptr) return false;
  if (x == y || x->pvData == y->pvData) return true;
  VARTYPE kind = 0;
  SafeArrayGetVartype(x, &kind);
  size_t count = 1;
  const SAFEARRAYBOUND* bounds = x->rgsabound;
  for (UINT d = 0; d < x->cDims; ++d) count *= bounds[d].cElements;
  for (size_t i = 0; i < count; ++i) {
    if (kind == VT_BSTR) {
      const BSTR s = static_cast<BSTR*>(x->pvData)[i];
      if (s != nullptr && s == static_cast<BSTR*>(y->pvData)[i]) return true;
    } else if (kind == VT_VARIANT) {
      const VARIANT& p = static_cast<VARIANT*>(x->pvData)[i];
      const VARIANT& q = static_cast<VARIANT*>(y->pvData)[i];
      if (p.vt == VT_BSTR && p.bstrVal != nullptr && p.bstrVal == q.bstrVal) return true;
      if (SharesStorage(p, q)) return true;
    }
  }
  return false;
}

}  // namespace tavelind::testing

#endif  // TAVELIND_TESTS_ARRAY_VALUES_H_

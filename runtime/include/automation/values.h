// Reading automation values in place, without a call into the runtime: the
// length of a BSTR, the Missing marker of a left-out argument, a
// by-reference variant read as the value it refers to, and initialising and
// clearing variants that own nothing. The same on every platform, since all
// share the layouts.
#ifndef AUTOMATION_VALUES_H_
#define AUTOMATION_VALUES_H_

// C++ alone; a C file that includes it gets the runtime's functions.
#ifndef __cplusplus
#include "automation/runtime.h"
#else

#include <cstdint>
#include <cstring>

#include "automation/runtime.h"

namespace automation {

// The length of a BSTR in bytes, read from the count that precedes it, and
// in code units; 0 for a null BSTR.
inline uint32_t BstrByteLength(const OLECHAR* text) noexcept {
  if (text == nullptr) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
  return bytes;
}
inline uint32_t BstrLength(const OLECHAR* text) noexcept { return BstrByteLength(text) / 2; }

// A string value that can be taken as its code units without losing
// anything: not a null string, and of an even number of bytes.
inline bool IsStringOfWholeUnits(const VARIANT& v) noexcept {
  return v.vt == VT_BSTR && v.bstrVal != nullptr && BstrByteLength(v.bstrVal) % 2 == 0;
}

// VariantInit in line: every byte zero, which is VT_EMPTY.
inline void InitVariant(VARIANT* v) noexcept { std::memset(v, 0, sizeof *v); }

// Whether a variant of kind `vt` holds nothing to free: Empty, Null, numbers,
// currency, dates, errors, Booleans and decimals, by value.
constexpr bool OwnsNothing(VARTYPE vt) noexcept {
  constexpr uint32_t kPlain =
      (1u << VT_EMPTY) | (1u << VT_NULL) | (1u << VT_I2) | (1u << VT_I4) | (1u << VT_R4) |
      (1u << VT_R8) | (1u << VT_CY) | (1u << VT_DATE) | (1u << VT_ERROR) | (1u << VT_BOOL) |
      (1u << VT_DECIMAL) | (1u << VT_I1) | (1u << VT_UI1) | (1u << VT_UI2) | (1u << VT_UI4) |
      (1u << VT_I8) | (1u << VT_UI8) | (1u << VT_INT) | (1u << VT_UINT);
  return vt < 32 && ((kPlain >> vt) & 1u) != 0;
}

// VariantClear, in line for the kinds that own nothing; every other kind
// (strings, objects, arrays, references, kinds no variant has) goes to
// VariantClear itself, with its status.
inline HRESULT ClearVariant(VARIANT* v) noexcept {
  if (v != nullptr && OwnsNothing(v->vt)) {
    InitVariant(v);
    return S_OK;
  }
  return VariantClear(v);
}

// A left-out optional argument: VT_ERROR holding DISP_E_PARAMNOTFOUND.
inline bool IsMissing(const VARIANT& v) noexcept {
  return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}
inline VARIANT Missing() noexcept {
  VARIANT v;
  InitVariant(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

// Reads one level of reference: a by-value variant is copied as it is; a
// VT_BYREF one becomes the value it refers to (a VT_BYREF | VT_VARIANT the
// variant it points at, which may itself be a reference: callers decide
// whether to follow it). The result borrows: strings and objects are neither
// duplicated nor counted; an array reference gives the array it points at.
// E_POINTER for a null reference, DISP_E_BADVARTYPE for kinds that cannot be
// read through.
inline HRESULT ReadThroughReference(const VARIANT& raw, VARIANT* out) noexcept {
  if ((raw.vt & VT_BYREF) == 0) {
    *out = raw;
    return S_OK;
  }
  InitVariant(out);
  if (raw.byref == nullptr) return E_POINTER;
  const VARTYPE kind = raw.vt & ~VT_BYREF;
  if (kind == VT_VARIANT) {
    *out = *raw.pvarVal;
    return S_OK;
  }
  if (kind & VT_ARRAY) {
    out->parray = *raw.pparray;
    out->vt = kind;
    return S_OK;
  }
  switch (kind) {
    case VT_I1: out->cVal = *raw.pcVal; break;
    case VT_UI1: out->bVal = *raw.pbVal; break;
    case VT_I2: out->iVal = *raw.piVal; break;
    case VT_UI2: out->uiVal = *raw.puiVal; break;
    case VT_I4: out->lVal = *raw.plVal; break;
    case VT_UI4: out->ulVal = *raw.pulVal; break;
    case VT_INT: out->intVal = *raw.pintVal; break;
    case VT_UINT: out->uintVal = *raw.puintVal; break;
    case VT_I8: out->llVal = *raw.pllVal; break;
    case VT_UI8: out->ullVal = *raw.pullVal; break;
    case VT_R4: out->fltVal = *raw.pfltVal; break;
    case VT_R8: out->dblVal = *raw.pdblVal; break;
    case VT_CY: out->cyVal = *raw.pcyVal; break;
    case VT_DATE: out->date = *raw.pdate; break;
    case VT_BOOL: out->boolVal = *raw.pboolVal; break;
    case VT_ERROR: out->scode = *raw.pscode; break;
    case VT_BSTR: out->bstrVal = *raw.pbstrVal; break;
    case VT_UNKNOWN: out->punkVal = *raw.ppunkVal; break;
    case VT_DISPATCH: out->pdispVal = *raw.ppdispVal; break;
    case VT_DECIMAL: out->decVal = *raw.pdecVal; break;  // overlays vt: set below
    default: return DISP_E_BADVARTYPE;  // records, unknown kinds
  }
  out->vt = kind;
  return S_OK;
}

}  // namespace automation

#endif  // __cplusplus

#endif  // AUTOMATION_VALUES_H_

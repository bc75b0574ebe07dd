/*
 * Converts one by-value argument of a late-bound call into the C++ value a slot takes. The short,
 * Boolean and string converters read their own kind directly, turn a missing argument into 0,
 * False or null, and pass the rest to port::ChangeType, returning its error. Variants are copied
 * shallowly and objects are asked for their interface, so the string and object converters alone
 * can leave the caller something to release.
 */
#include "arguments.h"

#include "automation/values.h"
#include "tavelind/interfaces.h"
#include "tavelind/port.h"

namespace tavelind::automation {

using ::automation::IsMissing;

namespace {

// An array of a kind no array has: Empty, Null or unknown elements, or flags
// besides VT_ARRAY.
bool IsImpossibleArray(VARTYPE vt) {
  if ((vt & VT_ARRAY) == 0) return false;
  const VARTYPE element = vt & ~VT_ARRAY;
  return element < VT_I2 || element > VT_UINT || element == 15;
}

}  // namespace

HRESULT ArgToShort(const VARIANT& arg, SHORT* out) {
  if (arg.vt == VT_I2) {  // what early- and late-bound callers pass most
    *out = arg.iVal;
    return S_OK;
  }
  *out = 0;
  if (IsMissing(arg)) return S_OK;
  VARIANT value;
  ::automation::InitVariant(&value);
  const HRESULT hr = port::ChangeType(&value, arg, VT_I2);
  if (FAILED(hr)) return hr;
  *out = value.iVal;
  return S_OK;
}

HRESULT ArgToBool(const VARIANT& arg, VARIANT_BOOL* out) {
  *out = VARIANT_FALSE;
  // A VT_BOOL may hold 1 instead of -1; testing for non-zero gives the slot VARIANT_TRUE either
  // way.
  if (arg.vt == VT_BOOL) {
    *out = arg.boolVal != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  if (IsMissing(arg)) return S_OK;
  VARIANT value;
  ::automation::InitVariant(&value);
  const HRESULT hr = port::ChangeType(&value, arg, VT_BOOL);
  if (FAILED(hr)) return hr;
  *out = value.boolVal != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// After a conversion both outputs name the same BSTR, so it is freed once, through `owned`;
// otherwise `owned` stays null.
HRESULT ArgToString(const VARIANT& arg, BSTR* out, BSTR* owned) {
  *out = nullptr;
  *owned = nullptr;
  if (arg.vt == VT_BSTR) {
    *out = arg.bstrVal;  // the caller's, for the length of the call
    return S_OK;
  }
  if (IsMissing(arg)) return S_OK;
  VARIANT text;
  ::automation::InitVariant(&text);
  const HRESULT hr = port::ChangeType(&text, arg, VT_BSTR);
  if (FAILED(hr)) return hr;
  *out = *owned = text.bstrVal;
  return S_OK;
}

HRESULT ArgToVariant(const VARIANT& arg, VARIANT* out) {
  if ((arg.vt & VT_BYREF) || IsImpossibleArray(arg.vt)) return DISP_E_BADVARTYPE;
  *out = arg;
  return S_OK;
}

TAVELIND_CALLS_FOREIGN HRESULT ArgToObject(const VARIANT& arg, _clsObject** out) {
  *out = nullptr;
  IUnknown* object = nullptr;
  if (arg.vt == VT_DISPATCH)
    object = arg.pdispVal;
  else if (arg.vt == VT_UNKNOWN)
    object = arg.punkVal;
  else
    return DISP_E_TYPEMISMATCH;
  if (object == nullptr) return S_OK;  // Nothing
  void* itf = nullptr;
  // Success brings a reference that passes to the caller through *out; a refusal becomes a type
  // mismatch whatever code the object gave.
  if (FAILED(object->QueryInterface(IID__clsObject, &itf)) || itf == nullptr)
    return DISP_E_TYPEMISMATCH;
  *out = static_cast<_clsObject*>(itf);
  return S_OK;
}

}  // namespace tavelind::automation

// Variant lifetime: initialising, clearing and deep copying.
#include "automation/runtime.h"
#include "automation/values.h"

namespace {

bool IsKnownScalar(VARTYPE vt) {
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
bool IsArrayKind(VARTYPE vt) {
  if ((vt & VT_ARRAY) == 0) return false;
  const VARTYPE element = vt & ~VT_ARRAY;
  return element == VT_VARIANT ||
         (IsKnownScalar(element) && element != VT_EMPTY && element != VT_NULL);
}

bool IsHeldKind(VARTYPE vt) { return (vt & VT_ARRAY) ? IsArrayKind(vt) : IsKnownScalar(vt); }

}  // namespace

extern "C" {

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->record.pvRecord = nullptr;
  v->record.pRecInfo = nullptr;
}

AUTOMATION_CALLS_FOREIGN HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  const VARTYPE vt = v->vt;
  if ((vt & VT_BYREF) == 0) {
    if (!IsHeldKind(vt)) return DISP_E_BADVARTYPE;
    if (vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayDestroy(v->parray);  // a locked array stays as it was
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
      // Empty before the Release: it may call back and read this variant.
      IUnknown* object = v->punkVal;
      VariantInit(v);
      if (object != nullptr) object->Release();
      return S_OK;
    }
  }
  VariantInit(v);
  return S_OK;
}

AUTOMATION_CALLS_FOREIGN HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (dest == src) return S_OK;
  const VARTYPE vt = src->vt;
  if ((vt & VT_BYREF) == 0 && !IsHeldKind(vt)) return DISP_E_BADVARTYPE;
  VARIANT copy = *src;
  if ((vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) {
    const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
    if (FAILED(hr)) return hr;
  } else if (vt == VT_BSTR && src->bstrVal != nullptr) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, automation::BstrLength(src->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  }
  // The destination takes its new value before the old one is let go: an
  // old object's Release may call back and read the destination.
  const VARTYPE old_vt = dest->vt;
  if (automation::OwnsNothing(old_vt)) {  // nothing to refuse or let go
    *dest = copy;
    return S_OK;
  }
  HRESULT refused = S_OK;
  if ((old_vt & VT_BYREF) == 0) {
    if (!IsHeldKind(old_vt)) refused = DISP_E_BADVARTYPE;
    else if ((old_vt & VT_ARRAY) && dest->parray != nullptr && dest->parray->cLocks > 0)
      refused = DISP_E_ARRAYISLOCKED;
  }
  if (FAILED(refused)) {
    VariantClear(&copy);
    return refused;
  }
  VARIANT old = *dest;
  *dest = copy;
  VariantClear(&old);
  return S_OK;
}

}  // extern "C"

// Variant lifetime: initialising, clearing and deep copying.
#include "automation/runtime.h"
#include "automation/values.h"
#include "variant_kinds.h"

namespace {

using automation::kinds::IsHeldKind;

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

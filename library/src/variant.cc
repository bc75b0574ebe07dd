#include "tavelind/variant.h"

#include <new>

#include "tavelind/errors.h"

namespace tavelind {
namespace {

void ThrowFor(HRESULT hr) {
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  throw AutomationError(hr, "the value cannot be held in a variant");
}

// Reads a by-reference value into a by-value VARIANT that still borrows
// (strings and objects are not yet duplicated).
HRESULT Dereference(const VARIANT& raw, VARIANT* out) {
  VariantInit(out);
  const VARTYPE kind = raw.vt & ~VT_BYREF;
  if (raw.byref == nullptr) return E_POINTER;
  if (kind == VT_VARIANT) {
    const VARIANT& inner = *raw.pvarVal;
    if (inner.vt & VT_BYREF) return DISP_E_BADVARTYPE;  // no chains of references
    *out = inner;
    return S_OK;
  }
  out->vt = kind;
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
    case VT_DECIMAL: out->decVal = *raw.pdecVal; out->vt = VT_DECIMAL; break;
    default: out->vt = VT_EMPTY; return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

}  // namespace

// Strings are what properties hold most; they are copied here directly
// rather than through the general VariantCopy. Throws before anything changed.
static BSTR CopyString(BSTR text) {
  if (text == nullptr) return nullptr;
  BSTR copy = SysAllocStringLen(text, port::StringLength(text));
  if (copy == nullptr) throw std::bad_alloc();
  return copy;
}

Variant::Variant(const Variant& other) {
  VariantInit(&v_);
  if (other.v_.vt == VT_BSTR) {
    v_.bstrVal = CopyString(other.v_.bstrVal);
    v_.vt = VT_BSTR;
    return;
  }
  const HRESULT hr = VariantCopy(&v_, &other.v_);
  if (FAILED(hr)) ThrowFor(hr);
}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  if (other.v_.vt == VT_BSTR) {
    BSTR copy = CopyString(other.v_.bstrVal);
    if (v_.vt != VT_EMPTY) VariantClear(&v_);
    v_.vt = VT_BSTR;
    v_.bstrVal = copy;
    return *this;
  }
#if defined(_WIN32)
  // The system's VariantCopy clears the destination before it copies, so a
  // failure would lose the old value: copy aside first.
  Variant copy(other);
  *this = std::move(copy);
#else
  // The runtime's VariantCopy leaves the destination as it was on failure.
  const HRESULT hr = VariantCopy(&v_, &other.v_);
  if (FAILED(hr)) ThrowFor(hr);
#endif
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(&v_);
    v_ = other.v_;
    VariantInit(&other.v_);
  }
  return *this;
}

Variant::Variant(std::u16string_view text) : Variant(KindTag{}, VT_BSTR) {
  v_.bstrVal = SysAllocStringLen(port::ToOle(text.data()), static_cast<UINT>(text.size()));
  if (v_.bstrVal == nullptr) {
    v_.vt = VT_EMPTY;
    throw std::bad_alloc();
  }
}

Variant Variant::Error(SCODE code) noexcept {
  Variant v(KindTag{}, VT_ERROR);
  v.v_.scode = code;
  return v;
}

Variant Variant::Boolean(bool value) noexcept {
  Variant v(KindTag{}, VT_BOOL);
  v.v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

Variant Variant::Currency(int64_t scaled) noexcept {
  Variant v(KindTag{}, VT_CY);
  v.v_.cyVal.int64 = scaled;
  return v;
}

Variant Variant::Date(double days) noexcept {
  Variant v(KindTag{}, VT_DATE);
  v.v_.date = days;
  return v;
}

Variant Variant::Decimal(const DECIMAL& value) noexcept {
  Variant v;
  v.v_.decVal = value;
  v.v_.vt = VT_DECIMAL;
  return v;
}

AUTOMATION_CALLS_FOREIGN Variant Variant::Object(IUnknown* object) noexcept {
  Variant v(KindTag{}, VT_UNKNOWN);
  v.v_.punkVal = object;
  if (object != nullptr) object->AddRef();
  return v;
}

AUTOMATION_CALLS_FOREIGN Variant Variant::Object(IDispatch* object) noexcept {
  Variant v(KindTag{}, VT_DISPATCH);
  v.v_.pdispVal = object;
  if (object != nullptr) object->AddRef();
  return v;
}

Variant Variant::FromRaw(const VARIANT& raw) {
  VARIANT borrowed;
  const VARIANT* source = &raw;
  if (raw.vt & VT_BYREF) {
    const HRESULT hr = Dereference(raw, &borrowed);
    if (FAILED(hr)) ThrowFor(hr == E_POINTER ? DISP_E_BADVARTYPE : hr);
    source = &borrowed;
  }
  Variant v;
  const HRESULT hr = VariantCopy(&v.v_, source);
  if (FAILED(hr)) ThrowFor(hr);
  return v;
}

Variant Variant::Adopt(VARIANT& raw) noexcept {
  Variant v;
  v.v_ = raw;
  VariantInit(&raw);
  return v;
}

VARIANT Variant::Detach() noexcept {
  VARIANT out = v_;
  VariantInit(&v_);
  return out;
}

}  // namespace tavelind

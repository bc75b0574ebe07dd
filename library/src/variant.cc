#include "tavelind/variant.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "automation/values.h"
#include "tavelind/errors.h"
#include "tavelind/port.h"

namespace tavelind {
namespace {

void ThrowFor(HRESULT hr) {
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  throw AutomationError(hr, "the value cannot be held in a variant");
}

}  // namespace

// Strings are what properties hold most; they are copied here directly
// rather than through the general VariantCopy. Throws before anything changed.
static BSTR CopyString(BSTR text) {
  if (text == nullptr) return nullptr;
  BSTR copy = SysAllocStringLen(text, ::automation::BstrLength(text));
  if (copy == nullptr) throw std::bad_alloc();
  return copy;
}

Variant::Variant(const Variant& other) {
  ::automation::InitVariant(&v_);
  if (other.v_.vt == VT_BSTR) {
    v_.bstrVal = CopyString(other.v_.bstrVal);
    v_.vt = VT_BSTR;
    return;
  }
  const HRESULT hr = port::CopyVariant(&v_, other.v_);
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
  const HRESULT hr = port::CopyVariantOver(&v_, other.v_);
  if (FAILED(hr)) ThrowFor(hr);
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    ::automation::ClearVariant(&v_);
    v_ = other.v_;
    ::automation::InitVariant(&other.v_);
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

// A copied array of variants still holds its by-reference elements as the
// caller's pointers: each becomes its own copy of what it points at, nested
// arrays included, so nothing held points into the caller's memory. Works on
// an array this side owns, with a list instead of recursion; a failure leaves
// it safe to clear. An array of the caller's reached through references
// twice (a reference back into the value) is DISP_E_BADVARTYPE: resolving it
// would never end.
static HRESULT ResolveReferencesIn(SAFEARRAY* root, const SAFEARRAY* source) {
  std::vector<SAFEARRAY*> pending{root};
  std::unordered_set<const SAFEARRAY*> read_through{source};
  HRESULT hr = S_OK;
  while (!pending.empty() && SUCCEEDED(hr)) {
    SAFEARRAY* array = pending.back();
    pending.pop_back();
    VARTYPE kind = VT_EMPTY;
    if (array == nullptr || FAILED(SafeArrayGetVartype(array, &kind)) || kind != VT_VARIANT)
      continue;
    size_t count = 1;
    for (USHORT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
    void* data = nullptr;
    hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr)) break;
    auto* elements = static_cast<VARIANT*>(data);
    try {  // the array is unlocked whatever happens
      for (size_t i = 0; i < count && SUCCEEDED(hr); ++i) {
        VARIANT& element = elements[i];
        if (element.vt & VT_BYREF) {
          VARIANT borrowed;
          hr = ::automation::ReadThroughReference(element, &borrowed);
          if (SUCCEEDED(hr) && (borrowed.vt & VT_BYREF)) hr = DISP_E_BADVARTYPE;
          if (SUCCEEDED(hr) && (borrowed.vt & VT_ARRAY) && borrowed.parray != nullptr &&
              !read_through.insert(borrowed.parray).second)
            hr = DISP_E_BADVARTYPE;
          VARIANT owned;
          VariantInit(&owned);
          if (SUCCEEDED(hr)) hr = VariantCopy(&owned, &borrowed);
          if (FAILED(hr)) {
            VariantInit(&element);  // a reference owns nothing: forgetting it is safe
            break;
          }
          element = owned;
        }
        if (element.vt == (VT_ARRAY | VT_VARIANT) && element.parray != nullptr)
          pending.push_back(element.parray);
      }
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    SafeArrayUnaccessData(array);
  }
  return hr;
}

Variant Variant::FromRaw(const VARIANT& raw) {
  // One level only: a reference to a reference is refused.
  VARIANT borrowed;
  if (FAILED(::automation::ReadThroughReference(raw, &borrowed)) || (borrowed.vt & VT_BYREF))
    ThrowFor(DISP_E_BADVARTYPE);
  Variant v;
  HRESULT hr = port::CopyVariant(&v.v_, borrowed);
  if (FAILED(hr)) ThrowFor(hr);
  if (v.v_.vt == (VT_ARRAY | VT_VARIANT)) {
    hr = ResolveReferencesIn(v.v_.parray, borrowed.parray);
    if (FAILED(hr)) ThrowFor(hr == E_OUTOFMEMORY ? hr : DISP_E_BADVARTYPE);
  }
  return v;
}

Variant Variant::Adopt(VARIANT& raw) noexcept {
  Variant v;
  v.v_ = raw;
  ::automation::InitVariant(&raw);
  return v;
}

VARIANT Variant::Detach() noexcept {
  VARIANT out = v_;
  ::automation::InitVariant(&v_);
  return out;
}

}  // namespace tavelind

// ValueView: a borrowed look at one stored value, without a Variant made for
// it (StoredObject::PropertyViewAt).
//
//   const ValueView v = object.PropertyViewAt(p);
//   if (v.is_text()) Use(v.string());          // the object's own characters
//   else if (v.held() == nullptr) Use(v.scalar().lVal);  // VT_I4 here
//   else Use(*v.held());                       // an object reference, an array...
//
// A view owns nothing. One taken from an object stands until that object is
// next changed (any of its setters, its count written, a load or clear of
// its store); read it, or copy it out with ToVariant(), before that.
//
// A value is seen as one of three:
//  - text: a string whose code units are all there (string());
//  - a scalar: Empty, Null, the integer and floating-point kinds, currency,
//    dates, Booleans and error codes, whose bits scalar() gives back as a
//    VARIANT that owns nothing;
//  - held: every other kind (object references, arrays, decimals, VT_BYREF
//    values, a null string or one of an odd number of bytes), read through
//    the Variant the object keeps for it.
#ifndef TAVELIND_VALUE_VIEW_H_
#define TAVELIND_VALUE_VIEW_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include "tavelind/export.h"
#include "tavelind/variant.h"

namespace tavelind {

class ValueView {
 public:
  // A view of `value` as it stands (what the object's reads give).
  static ValueView Of(const Variant& value) noexcept {
    const VARIANT& raw = value.raw();
    ValueView view;
    view.vt_ = raw.vt;
    if (::automation::IsStringOfWholeUnits(raw)) {
      view.form_ = Form::kText;
      view.length_ = ::automation::BstrLength(raw.bstrVal);
      view.payload_.chars = reinterpret_cast<const char16_t*>(raw.bstrVal);
    } else if (IsScalar(raw.vt)) {
      view.form_ = Form::kScalar;
      std::memcpy(&view.payload_.bits, &raw.llVal, sizeof view.payload_.bits);
    } else {
      view.form_ = Form::kHeld;
      view.payload_.held = &value;
    }
    return view;
  }

  // Whether a value of kind `vt` is seen as a scalar.
  static constexpr bool IsScalar(VARTYPE vt) noexcept {
    return vt != VT_DECIMAL && ::automation::OwnsNothing(vt);
  }

  VARTYPE vt() const noexcept { return vt_; }
  bool is_text() const noexcept { return form_ == Form::kText; }
  // The text of a string value, text or held; empty for other kinds.
  std::u16string_view string() const noexcept {
    if (form_ == Form::kText) return {payload_.chars, length_};
    return form_ == Form::kHeld ? payload_.held->string() : std::u16string_view();
  }
  // The Variant the object keeps for a held value; null for text and scalars.
  const Variant* held() const noexcept { return form_ == Form::kHeld ? payload_.held : nullptr; }
  // A scalar's kind and bits as a VARIANT that owns nothing; Empty for the
  // others.
  VARIANT scalar() const noexcept {
    VARIANT raw;
    ::automation::InitVariant(&raw);
    if (form_ != Form::kScalar) return raw;
    raw.vt = vt_;
    std::memcpy(&raw.llVal, &payload_.bits, sizeof payload_.bits);
    return raw;
  }
  // A Variant of its own with the value: a copy of the text, of a held
  // value (an object reference's AddRef, an array's elements).
  TAVELIND_API Variant ToVariant() const;

 private:
  enum class Form : uint8_t { kText, kScalar, kHeld };

  ValueView() = default;

  VARTYPE vt_ = VT_EMPTY;
  Form form_ = Form::kScalar;
  uint32_t length_ = 0;  // of the text
  union Payload {
    const char16_t* chars;
    const Variant* held;
    uint64_t bits = 0;  // a scalar's, as its VARIANT's payload lies
  } payload_;
};
static_assert(sizeof(ValueView) <= 16, "a view is passed in registers");

// The equality of variant_equality.h between a viewed value and an item:
// the same answer, TypeMismatchError where a comparison cannot be made.
// Text against a string item is compared in line.
TAVELIND_API bool ValueEqualsAnyKind(const ValueView& value, const Variant& item);
inline bool ValueEquals(const ValueView& value, const Variant& item) {
  if (value.is_text() && item.is_string()) {
    const std::u16string_view x = value.string(), y = item.string();
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(char16_t)) == 0);
  }
  return ValueEqualsAnyKind(value, item);
}

}  // namespace tavelind

#endif  // TAVELIND_VALUE_VIEW_H_

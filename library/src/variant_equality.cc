// Variant equality (the rule is written out in the header).
//
// Every finite number is brought to one exact form, sign * mantissa * 2^exp2
// / 10^scale, with a mantissa of at most 96 bits. Two such numbers are
// compared by cross-multiplying in a fixed 256-bit integer, so the comparison
// is exact and allocates nothing.
#include "tavelind/variant_equality.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "automation/values.h"
#include "tavelind/errors.h"
#include "tavelind/port.h"
#include "value_kinds.h"

namespace tavelind {
namespace {

using uint128 = unsigned __int128;

// An unsigned 256-bit integer, just what the cross-multiplication needs.
class U256 {
 public:
  explicit U256(uint128 value) : limb_{static_cast<uint64_t>(value),
                                       static_cast<uint64_t>(value >> 64), 0, 0} {}

  // *this *= factor. The callers keep the product below 2^256.
  void MultiplyBy(uint64_t factor) {
    uint128 carry = 0;
    for (uint64_t& limb : limb_) {
      const uint128 product = static_cast<uint128>(limb) * factor + carry;
      limb = static_cast<uint64_t>(product);
      carry = product >> 64;
    }
  }

  void MultiplyByPowerOfTen(int exponent) {
    constexpr uint64_t kTen19 = 10000000000000000000ULL;  // the largest that fits
    for (; exponent >= 19; exponent -= 19) MultiplyBy(kTen19);
    uint64_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 10;
    MultiplyBy(rest);
  }

  // *this <<= bits, 0 <= bits < 256; the callers keep the result below 2^256.
  void ShiftLeft(int bits) {
    const int words = bits / 64;
    const int shift = bits % 64;
    for (int i = 3; i >= 0; --i) {
      const int from = i - words;
      uint64_t value = from >= 0 ? limb_[from] << shift : 0;
      if (shift != 0 && from >= 1) value |= limb_[from - 1] >> (64 - shift);
      limb_[i] = value;
    }
  }

  // The number of significant bits (0 for zero).
  int BitLength() const {
    for (int i = 3; i >= 0; --i)
      if (limb_[i] != 0) return 64 * i + static_cast<int>(std::bit_width(limb_[i]));
    return 0;
  }

  friend bool operator==(const U256&, const U256&) = default;

 private:
  uint64_t limb_[4];
};

// A number in exact form: (negative ? -1 : 1) * mantissa * 2^exp2 / 10^scale,
// or a non-finite floating-point value.
struct Number {
  bool floating;    // came from a single, a double or a date
  bool finite;
  double value;     // the floating-point value itself when floating
  bool negative;
  uint128 mantissa;  // below 2^96
  int exp2;
  int scale;         // 0..28
};

Number FromInteger(bool negative, uint64_t magnitude) {
  return {false, true, 0, negative, magnitude, 0, 0};
}

Number FromSigned(int64_t value) {
  // The magnitude of INT64_MIN is 2^63, which fits the unsigned form.
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return FromInteger(value < 0, magnitude);
}

Number FromDouble(double value) {
  Number n{true, std::isfinite(value), value, std::signbit(value), 0, 0, 0};
  if (!n.finite) return n;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0) {  // zero or subnormal
    n.mantissa = fraction;
    n.exp2 = -1074;
  } else {
    n.mantissa = fraction | (uint64_t{1} << 52);
    n.exp2 = biased - 1075;
  }
  return n;
}

// Reads the number a variant holds; false when it holds no number.
bool ReadNumber(const VARIANT& v, Number* out) {
  const kinds::KindRow* row = kinds::RowOfType(v.vt);
  if (row == nullptr || row->compare != kinds::Compare::kNumber) return false;
  switch (row->payload) {
    case kinds::Payload::kSigned: *out = FromSigned(kinds::SignedValue(v, row->size)); break;
    case kinds::Payload::kUnsigned:
      *out = FromInteger(false, kinds::PayloadBits(v, row->size));
      break;
    case kinds::Payload::kFloating:
      *out = FromDouble(kinds::FloatingValue(v, row->size));  // a single widens exactly
      break;
    case kinds::Payload::kDecimal: {
      const DECIMAL& d = v.decVal;
      if (d.scale > 28 || (d.sign != 0 && d.sign != DECIMAL_NEG)) throw TypeMismatchError();
      *out = FromInteger(d.sign == DECIMAL_NEG, 0);
      out->mantissa = (static_cast<uint128>(d.Hi32) << 64) | d.Lo64;
      out->scale = d.scale;
      return true;
    }
    default:  // Empty
      *out = FromInteger(false, 0);
      break;
  }
  out->scale = row->scale;
  return true;
}

bool NumbersEqual(const Number& a, const Number& b) {
  if (a.floating && b.floating) return a.value == b.value;  // both binary: exact as they are
  if (!a.finite || !b.finite) return false;  // NaN or infinity against an exact number
  if (a.mantissa == 0 || b.mantissa == 0) return a.mantissa == b.mantissa;
  if (a.negative != b.negative) return false;
  if (a.exp2 == 0 && b.exp2 == 0 && a.scale == b.scale) return a.mantissa == b.mantissa;

  // a.m * 2^a.e / 10^a.s == b.m * 2^b.e / 10^b.s
  //   <=>  (a.m * 10^b.s) * 2^(a.e - b.e) == b.m * 10^a.s
  // Both products stay below 2^96 * 10^28 < 2^190.
  U256 left(a.mantissa);
  left.MultiplyByPowerOfTen(b.scale);
  U256 right(b.mantissa);
  right.MultiplyByPowerOfTen(a.scale);
  const int shift = a.exp2 - b.exp2;
  // Shifting adds exactly `shift` bits, so unequal lengths settle it before
  // any shift could leave the 256 bits.
  if (left.BitLength() + shift != right.BitLength()) return false;
  if (shift > 0) left.ShiftLeft(shift);
  if (shift < 0) right.ShiftLeft(-shift);
  return left == right;
}

bool IsObject(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// The object's IUnknown identity, with a reference the caller releases;
// null for a null reference.
AUTOMATION_CALLS_FOREIGN IUnknown* Identity(const VARIANT& v) {
  IUnknown* object = v.vt == VT_DISPATCH ? v.pdispVal : v.punkVal;
  if (object == nullptr) return nullptr;
  void* identity = nullptr;
  if (object->QueryInterface(IID_IUnknown, &identity) < 0 || identity == nullptr)
    throw TypeMismatchError();
  return static_cast<IUnknown*>(identity);
}

AUTOMATION_CALLS_FOREIGN bool SameObject(const VARIANT& a, const VARIANT& b) {
  IUnknown* x = Identity(a);
  IUnknown* y = nullptr;
  try {
    y = Identity(b);
  } catch (...) {
    if (x != nullptr) x->Release();
    throw;
  }
  const bool same = x == y;
  if (x != nullptr) x->Release();
  if (y != nullptr) y->Release();
  return same;
}

std::u16string_view Text(const VARIANT& v) {
  if (v.bstrVal == nullptr) return {};
  return {port::FromOle(v.bstrVal), ::automation::BstrLength(v.bstrVal)};
}

// A by-value view of a variant, read through a VT_BYREF reference (one
// level). The view borrows: nothing in it is owned or released.
VARIANT View(const VARIANT& raw) {
  VARIANT out;
  if (FAILED(::automation::ReadThroughReference(raw, &out)) || (out.vt & VT_BYREF))
    throw TypeMismatchError();
  return out;
}

}  // namespace

bool VariantEqualsAnyKind(const Variant& first, const Variant& second) {
  const VARIANT a = View(first.raw());
  const VARIANT b = View(second.raw());
  if (a.vt == VT_NULL || b.vt == VT_NULL) return false;
  if (IsObject(a.vt) || IsObject(b.vt)) {
    if (IsObject(a.vt) && IsObject(b.vt)) return SameObject(a, b);
    throw TypeMismatchError();
  }
  if (a.vt == VT_BSTR || b.vt == VT_BSTR) {
    if (a.vt == VT_BSTR && b.vt == VT_BSTR) return Text(a) == Text(b);
    if (a.vt == VT_EMPTY) return Text(b).empty();
    if (b.vt == VT_EMPTY) return Text(a).empty();
    Number ignored;
    if (ReadNumber(a.vt == VT_BSTR ? b : a, &ignored)) return false;  // a number is no string
    throw TypeMismatchError();
  }
  Number x, y;
  if (ReadNumber(a, &x) && ReadNumber(b, &y)) return NumbersEqual(x, y);
  throw TypeMismatchError();
}

}  // namespace tavelind

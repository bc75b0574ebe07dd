// Variant equality: the one rule by which the system decides that two values
// are equal (Search compares with it).
//
// In order:
//  1. Null is never equal to anything, itself included (whatever the other
//     value is: an object, an array or an error value too).
//  2. Two Empty values are equal. Empty against a number counts as 0, against
//     a string as the empty string.
//  3. Two numbers are equal when they are the same real number, whatever
//     their kinds; nothing is converted on the way, so no precision is lost.
//     The numbers: the integer kinds of 8, 16, 32 and 64 bits, signed and
//     unsigned; Boolean by its stored value (True is -1, False 0); single
//     and double precision by their exact binary values (single 0.5 is
//     double 0.5, single 0.1 is not double 0.1); currency as its 64-bit
//     integer divided by 10 000 and decimal as its 96-bit mantissa divided
//     by 10 to its scale, compared exactly against every other number,
//     floating point included (currency 0.1 is not double 0.1, whose binary
//     value is not exactly 0.1); a date by its day number, time of day
//     included. Zero equals zero whatever its sign. A NaN equals nothing;
//     an infinity equals only a floating-point infinity of the same sign.
//  4. Two strings are equal when they hold the same UTF-16 code units
//     (case-sensitive, no locale, no trimming; a null BSTR is "").
//  5. A number and a string are never equal, even when the string spells it.
//  6. Two object references (VT_UNKNOWN or VT_DISPATCH) are equal when they
//     are the same object: their IUnknown identities are the same pointer.
//     Two null references are equal; a null and a live one are not.
//  7. Everything else cannot be compared and throws TypeMismatchError: an
//     object reference against any kind but an object reference (or Null),
//     arrays, error values (Missing included), a decimal with a scale above
//     28 or an unknown sign, and every kind not named above.
// A VT_BYREF value is compared as the value it refers to.
//
// The comparison allocates nothing.
#ifndef TAVELIND_VARIANT_EQUALITY_H_
#define TAVELIND_VARIANT_EQUALITY_H_

#include <cstring>
#include <string_view>

#include "tavelind/export.h"
#include "tavelind/variant.h"

namespace tavelind {

// True when a and b are equal by the rule above. Throws TypeMismatchError
// for a comparison that cannot be made.
TAVELIND_API bool VariantEqualsAnyKind(const Variant& a, const Variant& b);

// The same, with the case a search meets most, two strings, compared in line.
inline bool VariantEquals(const Variant& a, const Variant& b) {
  if (a.vt() == VT_BSTR && b.vt() == VT_BSTR) {
    const std::u16string_view x = a.string(), y = b.string();
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * 2) == 0);
  }
  return VariantEqualsAnyKind(a, b);
}

}  // namespace tavelind

#endif  // TAVELIND_VARIANT_EQUALITY_H_

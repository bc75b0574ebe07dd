// VariantChangeType: coercion of a variant to text, integers, Boolean and
// double, with the invariant (en-US) forms. Every path is locale-free
// (std::to_chars / std::from_chars), because a graphical host sets the C
// locale from the environment and a comma must never become the separator.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "automation/runtime.h"
#include "automation/text.h"
#include "automation/values.h"

namespace {

using u128 = unsigned __int128;

// A numeric reading of a variant, before it is narrowed to the target kind.
struct Number {
  // Which field holds the value follows from kind: i for kSigned and for kCurrency, where it is
  // still scaled by 10 000, u for kUnsigned, r for kReal and d for kDecimal. Keeping the source's
  // own form until the target is known means that large 64-bit integers and decimals are not
  // rounded through a double on their way to an integer.
  enum Kind { kSigned, kUnsigned, kReal, kCurrency, kDecimal } kind = kSigned;
  int64_t i = 0;
  uint64_t u = 0;
  double r = 0;
  DECIMAL d{};
};

// Reads a VT_BYREF variant into a by-value one that borrows its contents,
// through at most one reference to a variant that is itself a reference.
HRESULT Dereference(const VARIANT& src, VARIANT* out, int depth = 0) {
  if ((src.vt & VT_BYREF) == 0) {
    *out = src;
    return S_OK;
  }
  // Checked ahead of ReadThroughReference, which would report a null reference as E_POINTER
  // instead.
  if (src.byref == nullptr) return E_INVALIDARG;
  const bool to_variant = src.vt == (VT_BYREF | VT_VARIANT);
  // One hop from variant to variant is the limit, which also bounds the recursion when a variant
  // refers to itself. A reference to a variant that holds VT_BYREF | VT_I4 is read down to the
  // number; one that leads to a second VT_BYREF | VT_VARIANT stops here.
  if (to_variant && depth > 0) return DISP_E_BADVARTYPE;
  VARIANT v;
  const HRESULT hr = automation::ReadThroughReference(src, &v);
  if (FAILED(hr)) return hr;
  if (to_variant) return Dereference(v, out, depth + 1);
  *out = v;
  return S_OK;
}

// Hi32 is widened before the shift; shifting a 32-bit value by 64 would be undefined.
u128 DecimalMantissa(const DECIMAL& d) { return (u128{d.Hi32} << 64) | d.Lo64; }

// The callers pass a decimal scale that ReadNumber has limited to 28, and 10^28 fits easily. The
// type itself holds powers up to 10^38.
u128 PowerOfTen(int n) {
  u128 p = 1;
  for (int k = 0; k < n; ++k) p *= 10;
  return p;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// The result is a view into the caller's text, so it must not outlive it. Blanks between other
// characters stay and make ParseNumber fail; text of blanks alone becomes empty.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Text holding a number: [sign] digits [. digits] [e [sign] digits], with
// blanks around it. Integral text that fits 64 bits stays exact.
HRESULT ParseNumber(std::u16string_view text, Number* out) {
  text = Trim(text);
  std::string ascii;
  for (char16_t c : text) {
    // The narrowing to char below is lossless only because anything above 7-bit ASCII is turned
    // away first, digits of other scripts and the no-break space included.
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    ascii += static_cast<char>(c);
  }
  size_t pos = 0;
  bool negative = false;
  if (pos < ascii.size() && (ascii[pos] == '+' || ascii[pos] == '-')) negative = ascii[pos++] == '-';
  const size_t body = pos;
  size_t int_digits = 0, frac_digits = 0, leading_zeros = 0;
  bool seen_nonzero = false;
  while (pos < ascii.size() && ascii[pos] >= '0' && ascii[pos] <= '9') {
    if (ascii[pos] != '0') seen_nonzero = true;
    if (!seen_nonzero) ++leading_zeros;
    ++int_digits;
    ++pos;
  }
  bool has_point = false, has_exponent = false;
  if (pos < ascii.size() && ascii[pos] == '.') {
    has_point = true;
    ++pos;
    while (pos < ascii.size() && ascii[pos] >= '0' && ascii[pos] <= '9') ++frac_digits, ++pos;
  }
  // Rejects empty text, a lone sign and a lone point, while "5." and ".5" pass with one digit
  // each.
  if (int_digits + frac_digits == 0) return DISP_E_TYPEMISMATCH;
  long exponent = 0;
  if (pos < ascii.size() && (ascii[pos] == 'e' || ascii[pos] == 'E')) {
    has_exponent = true;
    ++pos;
    bool exp_negative = false;
    if (pos < ascii.size() && (ascii[pos] == '+' || ascii[pos] == '-')) exp_negative = ascii[pos++] == '-';
    const size_t exp_start = pos;
    while (pos < ascii.size() && ascii[pos] >= '0' && ascii[pos] <= '9') {
      // Further digits are consumed but no longer counted once the value reaches 100000, so a very
      // long exponent cannot overflow the long; the largest value reached is 999999. The
      // conversion itself reads the exponent again from the text.
      if (exponent < 100000) exponent = exponent * 10 + (ascii[pos] - '0');
      ++pos;
    }
    if (pos == exp_start) return DISP_E_TYPEMISMATCH;
    if (exp_negative) exponent = -exponent;
  }
  // The whole text must have been used, so "12abc", "1,000" and "1 2" are mismatches and not a
  // number with a tail.
  if (pos != ascii.size()) return DISP_E_TYPEMISMATCH;

  // The sign is left out because std::from_chars accepts no leading plus; it is applied again by
  // hand below.
  const std::string_view digits(ascii.data() + body, pos - body);
  if (!has_point && !has_exponent) {
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // An integer too long for 64 bits is not an error here: it falls through to the double reading
    // and loses exactness instead.
    if (ec == std::errc() && end == digits.data() + digits.size()) {
      if (!negative) {
        out->kind = Number::kUnsigned;
        out->u = magnitude;
        return S_OK;
      }
      if (magnitude <= uint64_t{1} << 63) {
        out->kind = Number::kSigned;
        // 2^63 has no positive int64_t form, so the smallest value is named directly instead of
        // being negated.
        out->i = magnitude == uint64_t{1} << 63 ? std::numeric_limits<int64_t>::min()
                                               : -static_cast<int64_t>(magnitude);
        return S_OK;
      }
    }
  }
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                   std::chars_format::general);
  if (end != digits.data() + digits.size()) return DISP_E_TYPEMISMATCH;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: tell the two apart by magnitude.
    const long magnitude = static_cast<long>(int_digits - leading_zeros) + exponent;
    if (seen_nonzero && magnitude > 0) return DISP_E_OVERFLOW;
    value = 0;
  } else if (ec != std::errc()) {
    return DISP_E_TYPEMISMATCH;
  }
  out->kind = Number::kReal;
  out->r = negative ? -value : value;
  return S_OK;
}

// Expects a by-value variant, as Dereference leaves it, and does no range check on the target's
// behalf; that is left to ToInteger.
HRESULT ReadNumber(const VARIANT& v, Number* out) {
  switch (v.vt) {
    case VT_EMPTY: out->kind = Number::kSigned; out->i = 0; return S_OK;
    // True counts as -1 whatever nonzero value is stored, so it converts to -1 as VT_I2 but
    // overflows as VT_UI1.
    case VT_BOOL: out->kind = Number::kSigned; out->i = v.boolVal != 0 ? -1 : 0; return S_OK;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): VT_I1 is a signed 8-bit number.
    case VT_I1: out->kind = Number::kSigned; out->i = v.cVal; return S_OK;
    case VT_I2: out->kind = Number::kSigned; out->i = v.iVal; return S_OK;
    case VT_I4: out->kind = Number::kSigned; out->i = v.lVal; return S_OK;
    case VT_INT: out->kind = Number::kSigned; out->i = v.intVal; return S_OK;
    case VT_I8: out->kind = Number::kSigned; out->i = v.llVal; return S_OK;
    case VT_UI1: out->kind = Number::kUnsigned; out->u = v.bVal; return S_OK;
    case VT_UI2: out->kind = Number::kUnsigned; out->u = v.uiVal; return S_OK;
    case VT_UI4: out->kind = Number::kUnsigned; out->u = v.ulVal; return S_OK;
    case VT_UINT: out->kind = Number::kUnsigned; out->u = v.uintVal; return S_OK;
    case VT_UI8: out->kind = Number::kUnsigned; out->u = v.ullVal; return S_OK;
    case VT_R4: out->kind = Number::kReal; out->r = v.fltVal; return S_OK;
    case VT_R8: out->kind = Number::kReal; out->r = v.dblVal; return S_OK;
    case VT_DATE: out->kind = Number::kReal; out->r = v.date; return S_OK;
    case VT_CY: out->kind = Number::kCurrency; out->i = v.cyVal.int64; return S_OK;
    case VT_DECIMAL:
      // Bounds the exponent given to PowerOfTen later on.
      if (v.decVal.scale > 28) return E_INVALIDARG;
      out->kind = Number::kDecimal;
      out->d = v.decVal;
      return S_OK;
    case VT_BSTR: {
      const std::u16string_view text(v.bstrVal == nullptr ? u"" : v.bstrVal,
                                     SysStringLen(v.bstrVal));
      return ParseNumber(text, out);
    }
    // Null, errors, objects and arrays end here, and so does the marker of a left-out argument,
    // which is a VT_ERROR.
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Rounds half to even, as the classic conversions do, and checks the range.
HRESULT ToInteger(const Number& n, int64_t min, int64_t max, int64_t* out) {
  int64_t value = 0;
  switch (n.kind) {
    case Number::kSigned:
      value = n.i;
      break;
    case Number::kUnsigned:
      // Compared while still unsigned: after the cast, a value above the int64_t range would look
      // negative.
      if (n.u > static_cast<uint64_t>(max)) return DISP_E_OVERFLOW;
      value = static_cast<int64_t>(n.u);
      break;
    case Number::kReal: {
      if (!std::isfinite(n.r)) return DISP_E_OVERFLOW;
      double f = std::floor(n.r);
      const double diff = n.r - f;
      // diff lies in 0 to 1 because floor goes downwards for negative numbers too. 2.5 gives f =
      // 2, which is even and stays; 3.5 gives 3 and goes to 4; -2.5 gives -3, which is odd and
      // goes to -2.
      if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) f += 1;
      // Must come before the cast, since converting a double outside the integer's range is
      // undefined.
      if (f < static_cast<double>(min) || f > static_cast<double>(max)) return DISP_E_OVERFLOW;
      value = static_cast<int64_t>(f);
      break;
    }
    case Number::kCurrency: {
      int64_t q = n.i / 10000;
      const int64_t rem = n.i % 10000;
      const int64_t mag = rem < 0 ? -rem : rem;
      // Division truncates towards zero and the remainder takes the sign of the amount, so
      // rounding moves away from zero. 2.5 is stored as 25000, giving q = 2 and rem = 5000, and
      // stays 2; -3.5 gives q = -3 and rem = -5000 and becomes -4.
      if (mag > 5000 || (mag == 5000 && (q % 2) != 0)) q += rem < 0 ? -1 : 1;
      value = q;
      break;
    }
    case Number::kDecimal: {
      const u128 m = DecimalMantissa(n.d);
      const u128 p = PowerOfTen(n.d.scale);
      u128 q = m / p;
      const u128 rem = m % p;
      // With scale 0 both half and rem are 0, which would look like a tie and push each odd whole
      // number up by one, 3 to 4, so whole decimals skip the rounding.
      if (n.d.scale > 0) {
        const u128 half = p / 2;
        if (rem > half || (rem == half && (q & 1) != 0)) ++q;
      }
      // The quotient can have up to 96 bits and has to be bounded before it is narrowed to
      // int64_t.
      if (q > u128{1} << 62) return DISP_E_OVERFLOW;  // far beyond any target
      value = static_cast<int64_t>(q);
      if (n.d.sign & DECIMAL_NEG) value = -value;
      break;
    }
  }
  if (value < min || value > max) return DISP_E_OVERFLOW;
  *out = value;
  return S_OK;
}

double ToDouble(const Number& n) {
  switch (n.kind) {
    case Number::kSigned: return static_cast<double>(n.i);
    case Number::kUnsigned: return static_cast<double>(n.u);
    case Number::kReal: return n.r;
    case Number::kCurrency: return static_cast<double>(n.i) / 10000.0;
    case Number::kDecimal: {
      // Long double has a 64-bit significand on x86-64, so the quotient keeps more digits than a
      // double until the final narrowing.
      const long double m = static_cast<long double>(DecimalMantissa(n.d));
      const long double value = m / static_cast<long double>(PowerOfTen(n.d.scale));
      return static_cast<double>((n.d.sign & DECIMAL_NEG) ? -value : value);
    }
  }
  return 0;
}

// Tests the unrounded value, so 0.4 is True although it becomes 0 as an integer. A NaN also counts
// as nonzero, and a decimal's sign plays no part.
bool IsNonZero(const Number& n) {
  switch (n.kind) {
    case Number::kSigned: case Number::kCurrency: return n.i != 0;
    case Number::kUnsigned: return n.u != 0;
    case Number::kReal: return n.r != 0;
    case Number::kDecimal: return DecimalMantissa(n.d) != 0;
  }
  return false;
}

// ---- Text ----

std::string UnsignedText(u128 value) {
  // The loop below yields no digit at all for zero.
  if (value == 0) return "0";
  std::string s;
  while (value != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return s;
}

// A scaled integer as text: the point inserted, trailing zeros dropped.
std::string ScaledText(bool negative, u128 magnitude, int scale) {
  std::string digits = UnsignedText(magnitude);
  if (scale > 0) {
    // Pads so that at least one digit stands before the point: 5 at scale 4 becomes "00005" and
    // then "0.0005". At the same scale 12500 becomes "1.2500" and is trimmed to "1.25".
    if (digits.size() <= static_cast<size_t>(scale))
      digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(scale), 1, '.');
    while (digits.back() == '0') digits.pop_back();
    // 30000 at scale 4 is down to "3." by now. Trimming happens only when a point was inserted, so
    // the zeros of a whole 100 are kept.
    if (digits.back() == '.') digits.pop_back();
  }
  // A decimal can carry a sign on a zero mantissa; it is written as plain "0".
  if (negative && digits != "0") digits.insert(0, 1, '-');
  return digits;
}

// Up to `precision` significant digits, exponent form "1E+16" / "1E-05"
// beyond them, as the classic conversion writes floating-point values.
std::string RealText(double value, int precision) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Also catches negative zero, which std::to_chars would write as "-0".
  if (value == 0) return "0";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::general, precision);
  if (ec != std::errc()) return "0";
  // std::to_chars writes no terminating null, so the length comes from end.
  std::string s(buffer, end);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

void AppendTwoDigits(std::string* s, unsigned value) {
  *s += static_cast<char>('0' + value / 10);
  *s += static_cast<char>('0' + value % 10);
}

// Days since 1899-12-30 as M/D/YYYY, a time of day as h:mm:ss AM; the date
// alone at midnight, the time alone on day 0.
HRESULT DateText(double date, std::string* out) {
  if (!std::isfinite(date) || date < -657434.0 || date >= 2958466.0) return DISP_E_OVERFLOW;
  long day = static_cast<long>(std::trunc(date));
  // The fraction is a time of day counted forwards even for negative dates: -1.25 is day -1 at
  // 6:00:00 AM, not six hours before it.
  long seconds = std::lround(std::fabs(date - std::trunc(date)) * 86400.0);
  // Rounding can reach a full day: 0.999999 gives 86400 seconds, which becomes midnight of day 1.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  // Civil date from a day count (proleptic Gregorian); 1899-12-30 is
  // 25 569 days before 1970-01-01.
  const long z = day - 25569 + 719468;
  // Splits the count into 400-year eras of 146097 days, with years starting on 1 March so that a
  // leap day comes last. For day 45000, z is 738899, era 5, doe 8414, yoe 23, doy 14 and mp 0,
  // which gives 3/15/2023.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a March-based year and so belong to the next calendar year.
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);

  std::string s;
  const bool show_date = day != 0;
  // Day 0 at midnight would otherwise give empty text; it is written as "12:00:00 AM".
  const bool show_time = seconds != 0 || day == 0;
  if (show_date) s = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
  if (show_time) {
    if (!s.empty()) s += ' ';
    const long hour = seconds / 3600;
    const long hour12 = hour % 12 == 0 ? 12 : hour % 12;
    s += std::to_string(hour12);
    s += ':';
    AppendTwoDigits(&s, static_cast<unsigned>(seconds / 60 % 60));
    s += ':';
    AppendTwoDigits(&s, static_cast<unsigned>(seconds % 60));
    s += hour < 12 ? " AM" : " PM";
  }
  *out = s;
  return S_OK;
}

// On success the caller owns the new string. VT_EMPTY leaves ascii empty and gives a string of
// length 0, not a null one.
HRESULT ToText(const VARIANT& v, BSTR* out) {
  std::string ascii;
  switch (v.vt) {
    case VT_EMPTY: break;
    case VT_BSTR:
      *out = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
      return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    case VT_BOOL: ascii = v.boolVal != 0 ? "True" : "False"; break;
    case VT_I1: ascii = std::to_string(v.cVal); break;
    case VT_I2: ascii = std::to_string(v.iVal); break;
    case VT_I4: ascii = std::to_string(v.lVal); break;
    case VT_INT: ascii = std::to_string(v.intVal); break;
    case VT_I8: ascii = std::to_string(v.llVal); break;
    case VT_UI1: ascii = std::to_string(v.bVal); break;
    case VT_UI2: ascii = std::to_string(v.uiVal); break;
    case VT_UI4: ascii = std::to_string(v.ulVal); break;
    case VT_UINT: ascii = std::to_string(v.uintVal); break;
    case VT_UI8: ascii = std::to_string(v.ullVal); break;
    // A float is widened to double on the way, and 15 digits would expose its binary error: 0.1
    // would come out as 0.100000001490116.
    case VT_R4: ascii = RealText(v.fltVal, 7); break;
    case VT_R8: ascii = RealText(v.dblVal, 15); break;
    case VT_CY: {
      const int64_t c = v.cyVal.int64;
      // Negating the smallest int64_t would overflow, so one is added before the negation and put
      // back after the cast.
      const uint64_t magnitude =
          c < 0 ? static_cast<uint64_t>(-(c + 1)) + 1 : static_cast<uint64_t>(c);
      ascii = ScaledText(c < 0, magnitude, 4);
      break;
    }
    case VT_DECIMAL:
      if (v.decVal.scale > 28) return E_INVALIDARG;
      ascii = ScaledText((v.decVal.sign & DECIMAL_NEG) != 0, DecimalMantissa(v.decVal),
                         v.decVal.scale);
      break;
    case VT_DATE: {
      const HRESULT hr = DateText(v.date, &ascii);
      if (FAILED(hr)) return hr;
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  std::u16string text(ascii.begin(), ascii.end());
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT Convert(const VARIANT& value, VARTYPE vt, VARIANT* result) {
  VariantInit(result);
  // Equal kinds are copied before the list of targets is checked, so a currency can be asked for
  // as currency. VariantCopy duplicates strings and counts objects, which matters because value
  // may only borrow them.
  if (value.vt == vt) return VariantCopy(result, &value);
  if (vt == VT_BSTR) {
    BSTR text = nullptr;
    const HRESULT hr = ToText(value, &text);
    if (FAILED(hr)) return hr;
    result->vt = VT_BSTR;
    result->bstrVal = text;
    return S_OK;
  }
  if (vt != VT_I2 && vt != VT_I4 && vt != VT_UI1 && vt != VT_BOOL && vt != VT_R8)
    return DISP_E_BADVARTYPE;
  // The words are tried first, in either case and with blanks around them; other text such as "0"
  // or "2" goes on to be read as a number.
  if (vt == VT_BOOL && value.vt == VT_BSTR) {
    const std::u16string_view text =
        Trim(std::u16string_view(value.bstrVal == nullptr ? u"" : value.bstrVal,
                                 SysStringLen(value.bstrVal)));
    const bool is_true = automation::EqualsAsciiNoCase(text, std::string_view("true"));
    if (is_true || automation::EqualsAsciiNoCase(text, std::string_view("false"))) {
      result->vt = VT_BOOL;
      result->boolVal = is_true ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  Number n;
  HRESULT hr = ReadNumber(value, &n);
  if (FAILED(hr)) return hr;
  int64_t integer = 0;
  switch (vt) {
    case VT_I2:
      hr = ToInteger(n, -32768, 32767, &integer);
      if (SUCCEEDED(hr)) result->iVal = static_cast<SHORT>(integer);
      break;
    case VT_I4:
      hr = ToInteger(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                     &integer);
      if (SUCCEEDED(hr)) result->lVal = static_cast<LONG>(integer);
      break;
    case VT_UI1:
      hr = ToInteger(n, 0, 255, &integer);
      if (SUCCEEDED(hr)) result->bVal = static_cast<BYTE>(integer);
      break;
    case VT_BOOL:
      result->boolVal = IsNonZero(n) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_R8:
      result->dblVal = ToDouble(n);
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  // result still has vt VT_EMPTY at this point, so a failed conversion leaves the caller nothing
  // to free.
  if (FAILED(hr)) return hr;
  result->vt = vt;
  return S_OK;
}

}  // namespace

// The flags argument is ignored. dest may be the same variant as src, and it keeps its old value
// when the conversion fails.
extern "C" HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  VARIANT value;
  // value borrows from src and must not be cleared here, or the source's string or object would be
  // released.
  HRESULT hr = Dereference(*src, &value);
  if (FAILED(hr)) return hr;
  VARIANT result;
  hr = Convert(value, vt, &result);
  if (FAILED(hr)) return hr;
  // Done only once result stands on its own, because clearing dest frees the source's contents
  // when the two are the same.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    // result may hold a new string or object that nobody else would release.
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  // The plain assignment handed the contents over to dest, so result is not cleared.
  return S_OK;
}

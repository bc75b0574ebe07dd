/*
 * Tests VariantChangeType, mostly through two tables, one for conversions to text and one for
 * conversions to numbers and Boolean. A table row describes its input as a plain Source, which
 * Build turns into a VARIANT just before the call; the result is then compared as a string or,
 * through Read, as a double. Rows that expect an error also check that the destination is still
 * empty. The tests after the tables cover what a row cannot express: converting in place, a
 * destination that already holds a value, references and null pointers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "automation/runtime.h"
#include "test_support.h"

namespace {

using automation::testing::UniqueVariant;

// A source value of a table row; Build turns it into a VARIANT.
struct Source {
  VARTYPE vt;
  // Carries the integer kinds and also the scaled currency amount, the Boolean as -1 or 0, and the
  // error code.
  int64_t i = 0;
  double r = 0;
  const char16_t* s = nullptr;
  DECIMAL d{};
};

// The helpers fill Source by position (vt, i, r, s), so reordering its fields would silently
// change what the rows mean.
Source I2(int16_t v) { return {VT_I2, v}; }
Source I4(int32_t v) { return {VT_I4, v}; }
Source I8(int64_t v) { return {VT_I8, v}; }
Source UI1(uint8_t v) { return {VT_UI1, v}; }
Source UI8(uint64_t v) {
  Source s{VT_UI8};
  // Assigned with a cast because brace initialisation rejects the narrowing from unsigned to
  // signed; the bits survive, and Build stores them back unchanged.
  s.i = static_cast<int64_t>(v);
  return s;
}
Source R8(double v) { return {VT_R8, 0, v}; }
Source R4(float v) { return {VT_R4, 0, v}; }
Source Date(double v) { return {VT_DATE, 0, v}; }
// Currency counts ten-thousandths, so Cy(12345) stands for 1.2345.
Source Cy(int64_t scaled) { return {VT_CY, scaled}; }
Source Bool(bool v) { return {VT_BOOL, v ? -1 : 0}; }
Source Str(const char16_t* v) { return {VT_BSTR, 0, 0, v}; }
Source Empty() { return {VT_EMPTY}; }
Source Null() { return {VT_NULL}; }
Source Error(int32_t scode) { return {VT_ERROR, scode}; }
Source Dispatch() { return {VT_DISPATCH}; }
// The value is the 96-bit integer hi:lo divided by ten to the power of scale: scale 2 with lo 150
// is 1.5.
Source Dec(bool negative, uint8_t scale, uint32_t hi, uint64_t lo) {
  Source s{VT_DECIMAL};
  s.d.scale = scale;
  s.d.sign = negative ? DECIMAL_NEG : 0;
  s.d.Hi32 = hi;
  s.d.Lo64 = lo;
  return s;
}

// Expects a variant that owns nothing, because VariantInit overwrites the old contents without
// freeing them.
void Build(const Source& s, VARIANT* v) {
  VariantInit(v);
  switch (s.vt) {
    case VT_DECIMAL: v->decVal = s.d; break;
    case VT_I2: v->iVal = static_cast<SHORT>(s.i); break;
    case VT_I4: v->lVal = static_cast<LONG>(s.i); break;
    case VT_I8: case VT_CY: case VT_UI8: v->llVal = s.i; break;
    case VT_UI1: v->bVal = static_cast<BYTE>(s.i); break;
    case VT_R8: case VT_DATE: v->dblVal = s.r; break;
    case VT_R4: v->fltVal = static_cast<float>(s.r); break;
    case VT_BOOL: v->boolVal = static_cast<VARIANT_BOOL>(s.i); break;
    // The variant owns this new string, and VariantClear frees it.
    case VT_BSTR: v->bstrVal = SysAllocString(s.s); break;
    case VT_ERROR: v->scode = static_cast<SCODE>(s.i); break;
    // Empty and Null have no payload, and a Dispatch source keeps the null pointer that
    // VariantInit stored.
    default: break;
  }
  // The tag goes in last: a DECIMAL overlays the whole VARIANT, with its reserved first word where
  // vt lies, so assigning decVal would wipe out a tag set earlier.
  v->vt = s.vt;
}

std::string Describe(const Source& s) {
  std::string out = "vt " + std::to_string(s.vt);
  if (s.vt == VT_BSTR) {
    out += " \"";
    for (const char16_t* p = s.s; *p; ++p) out += static_cast<char>(*p);
    out += "\"";
  } else if (s.vt == VT_R8 || s.vt == VT_R4 || s.vt == VT_DATE) {
    out += " " + std::to_string(s.r);
  } else {
    out += " " + std::to_string(s.i);
  }
  return out;
}

// Rows that expect a failure leave text null, as it is compared only after S_OK.
struct TextCase {
  Source source;
  HRESULT hr;
  const char16_t* text;
};

// Doubles show up to 15 significant digits and singles up to 7, hence 1.677722E+07 for 16777216.
// Exponent form starts at 1E+15 and, for small values, below 0.0001. Negative zero prints as a
// plain 0, for doubles and decimals alike.
TEST(VariantChangeTypeTest, ToText) {
  // Dates count days from 12/30/1899. Day zero shows only the time, and a midnight on another day
  // shows only the date. The fraction counts forward even for negative values: -1.25 is day -1,
  // 12/29/1899, plus a quarter of a day, 6:00 AM. A time within half a second of midnight rolls
  // over, so 36526.9999999999 prints as the next day.
  const TextCase cases[] = {
      {Empty(), S_OK, u""},
      {Str(u"unchanged 文字"), S_OK, u"unchanged 文字"},
      {I2(-5), S_OK, u"-5"},
      {I4(2147483647), S_OK, u"2147483647"},
      {UI1(255), S_OK, u"255"},
      {I8(std::numeric_limits<int64_t>::min()), S_OK, u"-9223372036854775808"},
      {UI8(18446744073709551615u), S_OK, u"18446744073709551615"},
      {Bool(true), S_OK, u"True"},
      {Bool(false), S_OK, u"False"},
      {R8(1.5), S_OK, u"1.5"},
      {R8(0.1), S_OK, u"0.1"},
      {R8(-0.0), S_OK, u"0"},
      {R8(1.0 / 3.0), S_OK, u"0.333333333333333"},
      {R8(2.0 / 3.0), S_OK, u"0.666666666666667"},
      {R8(999999999999999.0), S_OK, u"999999999999999"},
      {R8(1e15), S_OK, u"1E+15"},
      {R8(123456789012345678.0), S_OK, u"1.23456789012346E+17"},
      {R8(0.0001), S_OK, u"0.0001"},
      {R8(0.00001), S_OK, u"1E-05"},
      {R8(-2.5e-300), S_OK, u"-2.5E-300"},
      {R8(1e100), S_OK, u"1E+100"},
      {R4(0.1f), S_OK, u"0.1"},
      {R4(16777216.0f), S_OK, u"1.677722E+07"},
      {Cy(12345), S_OK, u"1.2345"},
      {Cy(10000), S_OK, u"1"},
      {Cy(-5000), S_OK, u"-0.5"},
      {Cy(0), S_OK, u"0"},
      {Cy(std::numeric_limits<int64_t>::min()), S_OK, u"-922337203685477.5808"},
      {Dec(false, 2, 0, 150), S_OK, u"1.5"},
      {Dec(true, 0, 0, 1), S_OK, u"-1"},
      {Dec(true, 5, 0, 0), S_OK, u"0"},
      {Dec(false, 3, 0, 5), S_OK, u"0.005"},
      {Dec(false, 0, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF), S_OK, u"79228162514264337593543950335"},
      {Dec(false, 29, 0, 1), E_INVALIDARG, nullptr},
      {Date(0), S_OK, u"12:00:00 AM"},
      {Date(1), S_OK, u"12/31/1899"},
      {Date(2.5), S_OK, u"1/1/1900 12:00:00 PM"},
      {Date(45000), S_OK, u"3/15/2023"},
      {Date(0.75), S_OK, u"6:00:00 PM"},
      {Date(-1.25), S_OK, u"12/29/1899 6:00:00 AM"},
      {Date(36526.0 + 13.0 / 24 + 5.0 / 1440 + 9.0 / 86400), S_OK, u"1/1/2000 1:05:09 PM"},
      {Date(36526.9999999999), S_OK, u"1/2/2000"},
      {Date(2958465), S_OK, u"12/31/9999"},
      {Date(-657434), S_OK, u"1/1/100"},
      {Date(3e6), DISP_E_OVERFLOW, nullptr},
      {Null(), DISP_E_TYPEMISMATCH, nullptr},
      {Error(DISP_E_PARAMNOTFOUND), DISP_E_TYPEMISMATCH, nullptr},
      {Dispatch(), DISP_E_TYPEMISMATCH, nullptr},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(Describe(c.source));
    UniqueVariant src, dest;
    Build(c.source, &src);
    // A mismatch here ends the whole test, so later rows do not run; the trace names the row that
    // failed.
    ASSERT_EQ(VariantChangeType(&dest, &src, 0, VT_BSTR), c.hr);
    if (c.hr != S_OK) {
      EXPECT_EQ(dest.vt, VT_EMPTY);
      continue;
    }
    ASSERT_EQ(dest.vt, VT_BSTR);
    // The length comes from the BSTR itself rather than from a terminator, so a wrong stored
    // length fails too.
    EXPECT_EQ(std::u16string(dest.bstrVal, SysStringLen(dest.bstrVal)), c.text);
  }
}

struct NumberCase {
  Source source;
  VARTYPE vt;
  HRESULT hr;
  double value;  // the expected result, for S_OK
};

double Read(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_BOOL: return v.boolVal;
    case VT_R8: return v.dblVal;
    // NaN compares equal to nothing, so a result kind missing from this switch fails its row
    // instead of passing by accident.
    default: return std::nan("");
  }
}

TEST(VariantChangeTypeTest, ToNumbers) {
  // Every ordered comparison with NaN is false, so a check for "below the minimum or above the
  // maximum" would let it through; its row expects an overflow.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In text, blanks around a number are accepted but blanks inside it are not. An empty string is
  // a type mismatch, although an Empty variant converts to 0. Text too large for the target
  // overflows, while 1e-400 quietly becomes 0.
  const NumberCase cases[] = {
      // Integer: range and rounding half to even.
      {I4(32767), VT_I2, S_OK, 32767},
      {I4(-32768), VT_I2, S_OK, -32768},
      {I4(32768), VT_I2, DISP_E_OVERFLOW, 0},
      {I4(-32769), VT_I2, DISP_E_OVERFLOW, 0},
      {R8(2.5), VT_I2, S_OK, 2},
      {R8(3.5), VT_I2, S_OK, 4},
      {R8(-2.5), VT_I2, S_OK, -2},
      {R8(2.5000001), VT_I2, S_OK, 3},
      {R8(-32768.5), VT_I2, S_OK, -32768},
      {R8(32767.5), VT_I2, DISP_E_OVERFLOW, 0},
      {R8(nan), VT_I2, DISP_E_OVERFLOW, 0},
      {R4(-1.5f), VT_I2, S_OK, -2},
      {Cy(25000), VT_I2, S_OK, 2},
      {Cy(35000), VT_I2, S_OK, 4},
      {Cy(-25000), VT_I2, S_OK, -2},
      {Cy(-25001), VT_I2, S_OK, -3},
      {Dec(false, 1, 0, 25), VT_I2, S_OK, 2},
      {Dec(false, 1, 0, 35), VT_I2, S_OK, 4},
      {Dec(true, 2, 0, 151), VT_I2, S_OK, -2},
      {Dec(false, 0, 1, 0), VT_I2, DISP_E_OVERFLOW, 0},
      {UI8(18446744073709551615u), VT_I2, DISP_E_OVERFLOW, 0},
      {Bool(true), VT_I2, S_OK, -1},
      {Empty(), VT_I2, S_OK, 0},
      {Date(1.5), VT_I2, S_OK, 2},
      {Null(), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Error(DISP_E_PARAMNOTFOUND), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Dispatch(), VT_I2, DISP_E_TYPEMISMATCH, 0},
      // Text holding a number.
      {Str(u" 42 "), VT_I2, S_OK, 42},
      {Str(u"+7"), VT_I2, S_OK, 7},
      {Str(u"-.5"), VT_I2, S_OK, 0},
      {Str(u"1e3"), VT_I2, S_OK, 1000},
      {Str(u"2.5"), VT_I2, S_OK, 2},
      {Str(u"-32768"), VT_I2, S_OK, -32768},
      {Str(u"32768"), VT_I2, DISP_E_OVERFLOW, 0},
      {Str(u"99999999999999999999"), VT_I2, DISP_E_OVERFLOW, 0},
      {Str(u"1e400"), VT_I2, DISP_E_OVERFLOW, 0},
      {Str(u""), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Str(u"   "), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Str(u"abc"), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Str(u"4 2"), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Str(u"1e"), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Str(u"."), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Str(u"--1"), VT_I2, DISP_E_TYPEMISMATCH, 0},
      {Str(u"１"), VT_I2, DISP_E_TYPEMISMATCH, 0},
      // Long and Byte.
      {R8(2147483647.4), VT_I4, S_OK, 2147483647},
      {R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
      {I8(-2147483648LL), VT_I4, S_OK, -2147483648.0},
      {I8(-2147483649LL), VT_I4, DISP_E_OVERFLOW, 0},
      {I2(255), VT_UI1, S_OK, 255},
      {I2(256), VT_UI1, DISP_E_OVERFLOW, 0},
      {I2(-1), VT_UI1, DISP_E_OVERFLOW, 0},
      {R8(254.5), VT_UI1, S_OK, 254},
      {R8(255.5), VT_UI1, DISP_E_OVERFLOW, 0},
      {R8(-0.5), VT_UI1, S_OK, 0},
      {Bool(true), VT_UI1, DISP_E_OVERFLOW, 0},
      // Boolean.
      {I2(0), VT_BOOL, S_OK, 0},
      {I2(5), VT_BOOL, S_OK, -1},
      {R8(0.1), VT_BOOL, S_OK, -1},
      {Cy(1), VT_BOOL, S_OK, -1},
      {Dec(true, 3, 0, 0), VT_BOOL, S_OK, 0},
      {Empty(), VT_BOOL, S_OK, 0},
      {Str(u"true"), VT_BOOL, S_OK, -1},
      {Str(u" FALSE "), VT_BOOL, S_OK, 0},
      {Str(u"0"), VT_BOOL, S_OK, 0},
      {Str(u"-2"), VT_BOOL, S_OK, -1},
      {Str(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
      {Null(), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
      // Double.
      {I2(-3), VT_R8, S_OK, -3},
      {R4(0.5f), VT_R8, S_OK, 0.5},
      {Cy(12345), VT_R8, S_OK, 1.2345},
      {Dec(false, 2, 0, 150), VT_R8, S_OK, 1.5},
      {Date(2.25), VT_R8, S_OK, 2.25},
      {Bool(true), VT_R8, S_OK, -1},
      {Str(u"1.25"), VT_R8, S_OK, 1.25},
      {Str(u"-1.5E+2"), VT_R8, S_OK, -150},
      {Str(u"1e-400"), VT_R8, S_OK, 0},
      {Str(u"1e400"), VT_R8, DISP_E_OVERFLOW, 0},
      {Error(0), VT_R8, DISP_E_TYPEMISMATCH, 0},
      // Targets this runtime does not convert to.
      {I2(1), VT_DATE, DISP_E_BADVARTYPE, 0},
      {I2(1), static_cast<VARTYPE>(VT_BYREF | VT_I2), DISP_E_BADVARTYPE, 0},
  };
  for (const NumberCase& c : cases) {
    // The target kind is part of the trace because the same source value appears with several
    // targets.
    SCOPED_TRACE(Describe(c.source) + " to vt " + std::to_string(c.vt));
    UniqueVariant src, dest;
    Build(c.source, &src);
    ASSERT_EQ(VariantChangeType(&dest, &src, 0, c.vt), c.hr);
    if (c.hr != S_OK) {
      EXPECT_EQ(dest.vt, VT_EMPTY);
      continue;
    }
    // Checked before Read, which picks the union member by the result's own tag.
    ASSERT_EQ(dest.vt, c.vt);
    EXPECT_DOUBLE_EQ(Read(dest), c.value);
  }
}

// Source and destination are the same variant, so the string must be parsed before the result
// takes its place.
TEST(VariantChangeTypeTest, InPlaceReplacesTheValueAndFreesTheOldString) {
  UniqueVariant v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"123");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
  EXPECT_EQ(v.vt, VT_I2);
  EXPECT_EQ(v.iVal, 123);
}

// Unlike the table rows, the destination starts with a string of its own. 70000 is beyond the
// 32767 limit of VT_I2, and the failed call must neither free nor replace that string.
TEST(VariantChangeTypeTest, FailureLeavesTheDestinationUntouched) {
  UniqueVariant src, dest;
  src.vt = VT_I4;
  src.lVal = 70000;
  dest.vt = VT_BSTR;
  dest.bstrVal = SysAllocString(u"kept");
  EXPECT_EQ(VariantChangeType(&dest, &src, 0, VT_I2), DISP_E_OVERFLOW);
  ASSERT_EQ(dest.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(dest.bstrVal), u"kept");
}

TEST(VariantChangeTypeTest, SameKindIsADeepCopy) {
  UniqueVariant src, dest;
  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(u"copy");
  ASSERT_EQ(VariantChangeType(&dest, &src, 0, VT_BSTR), S_OK);
  ASSERT_EQ(dest.vt, VT_BSTR);
  // The pointers must differ because each variant frees its own string; a shared one would be
  // freed twice.
  EXPECT_NE(dest.bstrVal, src.bstrVal);
  EXPECT_EQ(std::u16string(dest.bstrVal), u"copy");
}

// Covers a reference to a plain value, a reference to another variant, and a null reference.
TEST(VariantChangeTypeTest, ReadsThroughReferences) {
  SHORT number = 1234;
  UniqueVariant by_ref;
  by_ref.vt = VT_BYREF | VT_I2;
  by_ref.piVal = &number;
  UniqueVariant text;
  ASSERT_EQ(VariantChangeType(&text, &by_ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string(text.bstrVal), u"1234");

  UniqueVariant inner;
  inner.vt = VT_BSTR;
  inner.bstrVal = SysAllocString(u"-7");
  UniqueVariant by_variant;
  by_variant.vt = VT_BYREF | VT_VARIANT;
  // Only borrowed: inner still owns the string, and clearing a VT_BYREF variant does not free what
  // it points to.
  by_variant.pvarVal = &inner;
  UniqueVariant integer;
  ASSERT_EQ(VariantChangeType(&integer, &by_variant, 0, VT_I2), S_OK);
  EXPECT_EQ(integer.iVal, -7);
  // Converting in place drops the reference, never the referenced value.
  ASSERT_EQ(VariantChangeType(&by_variant, &by_variant, 0, VT_BSTR), S_OK);
  // by_variant now holds a string of its own in place of the pointer to inner.
  EXPECT_EQ(std::u16string(by_variant.bstrVal), u"-7");
  EXPECT_EQ(inner.vt, VT_BSTR);

  UniqueVariant dangling;
  dangling.vt = VT_BYREF | VT_I4;
  dangling.plVal = nullptr;
  // A null reference is reported as a bad argument, not read as zero or Empty.
  EXPECT_EQ(VariantChangeType(&integer, &dangling, 0, VT_I2), E_INVALIDARG);
}

// The variant passed alongside the null is a valid one in both calls, so the null pointer alone
// accounts for the error.
TEST(VariantChangeTypeTest, NullArgumentsAreRefused) {
  UniqueVariant v;
  EXPECT_EQ(VariantChangeType(nullptr, &v, 0, VT_I2), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(&v, nullptr, 0, VT_I2), E_INVALIDARG);
}

}  // namespace

/*
 * Pins down the equality rule for Variant with tables of pairs: which values are equal, which
 * differ, and which cannot be compared and raise a type mismatch. A row goes through ExpectAll to
 * Compare, which turns the answer or the exception of VariantEquals into an Outcome. Numbers are
 * compared by exact mathematical value across kinds, strings by code units, and objects by COM
 * identity. Null is settled before anything else and is unequal to the values tried here, itself
 * included. The object tests also check that reference counts return to where they began.
 */
#include "tavelind/variant_equality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fake_object.h"
#include "tavelind/errors.h"

namespace tavelind {
namespace {

enum class Outcome { kEqual, kNotEqual, kMismatch };

// Builds a 96-bit decimal worth (hi * 2^64 + lo) / 10^scale: Dec(0, 25, 1, true) is -2.5 and
// Dec(1, 0, 0) is 2^64. The scale is not checked, so a row can ask for 29, one past the largest a
// DECIMAL allows.
Variant Dec(uint32_t hi, uint64_t lo, uint8_t scale, bool negative = false) {
  DECIMAL d{};
  d.Hi32 = hi;
  d.Lo64 = lo;
  d.scale = scale;
  d.sign = negative ? DECIMAL_NEG : 0;
  return Variant::Decimal(d);
}

// Only the kind is set and the payload stays zero, so Raw(VT_INT) is an integer 0 and Raw(VT_ARRAY
// | VT_I4) has a null array pointer.
Variant Raw(VARTYPE vt) {
  VARIANT raw{};
  raw.vt = vt;
  return Variant::Adopt(raw);
}

// By convention a null BSTR is a string of length zero, so it has to equal u"" although there is
// no buffer to read.
Variant NullString() {
  VARIANT raw{};
  raw.vt = VT_BSTR;
  raw.bstrVal = nullptr;
  return Variant::Adopt(raw);
}

// The vector given to ExpectAll is built from a braced list, whose elements are const, so the
// Variants are copied into it. A row can therefore hold only kinds that a Variant can copy.
struct Pair {
  const char* label;
  Variant a;
  Variant b;
  Outcome outcome;
};

std::string Describe(Outcome o) {
  switch (o) {
    case Outcome::kEqual: return "equal";
    case Outcome::kNotEqual: return "not equal";
    case Outcome::kMismatch: return "type mismatch";
  }
  return "?";
}

// Only TypeMismatchError becomes an Outcome; another exception type passes through and fails the
// calling test. The check of the code does not stop the function, so a mismatch with a wrong code
// is reported here and still counts as kMismatch for the row.
Outcome Compare(const Variant& a, const Variant& b) {
  try {
    return VariantEquals(a, b) ? Outcome::kEqual : Outcome::kNotEqual;
  } catch (const TypeMismatchError& e) {
    EXPECT_EQ(e.code(), static_cast<int32_t>(0x800A000D));
    return Outcome::kMismatch;
  }
}

// Each pair is compared both ways round: the rule is symmetric.
void ExpectAll(const std::vector<Pair>& pairs) {
  for (const Pair& p : pairs) {
    EXPECT_EQ(Describe(Compare(p.a, p.b)), Describe(p.outcome)) << p.label;
    EXPECT_EQ(Describe(Compare(p.b, p.a)), Describe(p.outcome)) << p.label << " (swapped)";
  }
}

constexpr Outcome kEq = Outcome::kEqual;
constexpr Outcome kNe = Outcome::kNotEqual;
constexpr Outcome kTm = Outcome::kMismatch;

const Variant kTrue = Variant::Boolean(true);
const Variant kFalse = Variant::Boolean(false);

// Equality here is not transitive: Empty equals 0 and Empty equals u"", yet 0 and u"" differ.
// Empty acts as the zero or the empty text of the other side's kind, while a number and a string
// stay unequal even where the text spells the number.
TEST(VariantEquality, EmptyNullAndStrings) {
  // Strings are matched without case folding, trimming or Unicode normalising. The embedded NUL
  // row passes the length 3 explicitly, because a view made from the bare literal would end at the
  // first NUL and hold just u"a".
  ExpectAll({
      {"Empty = Empty", Variant(), Variant(), kEq},
      {"Empty = 0 (Integer)", Variant(), Variant(int16_t{0}), kEq},
      {"Empty = 0.0", Variant(), Variant(0.0), kEq},
      {"Empty = -0.0", Variant(), Variant(-0.0), kEq},
      {"Empty = False", Variant(), kFalse, kEq},
      {"Empty = currency 0", Variant(), Variant::Currency(0), kEq},
      {"Empty = decimal 0", Variant(), Dec(0, 0, 3), kEq},
      {"Empty = date 0", Variant(), Variant::Date(0), kEq},
      {"Empty = \"\"", Variant(), Variant(u""), kEq},
      {"Empty = null BSTR", Variant(), NullString(), kEq},
      {"Empty != 1", Variant(), Variant(int32_t{1}), kNe},
      {"Empty != True", Variant(), kTrue, kNe},
      {"Empty != \" \"", Variant(), Variant(u" "), kNe},
      {"Empty != \"0\"", Variant(), Variant(u"0"), kNe},
      {"Null != Null", Variant::Null(), Variant::Null(), kNe},
      {"Null != Empty", Variant::Null(), Variant(), kNe},
      {"Null != 0", Variant::Null(), Variant(int16_t{0}), kNe},
      {"Null != \"\"", Variant::Null(), Variant(u""), kNe},
      {"Null != Missing, no fault", Variant::Null(), Variant::Missing(), kNe},
      {"same text", Variant(u"名称"), Variant(u"名称"), kEq},
      {"letter case differs", Variant(u"Name"), Variant(u"name"), kNe},
      {"trailing blank", Variant(u"Name"), Variant(u"Name "), kNe},
      {"prefix", Variant(u"Nam"), Variant(u"Name"), kNe},
      {"embedded NUL counts", Variant(std::u16string_view(u"a\0b", 3)), Variant(u"a"), kNe},
      {"composed vs decomposed", Variant(u"\u00e9"), Variant(u"e\u0301"), kNe},
      {"null BSTR = \"\"", NullString(), Variant(u""), kEq},
      {"number never equals the string spelling it", Variant(int16_t{1}), Variant(u"1"), kNe},
      {"0 != \"\"", Variant(int16_t{0}), Variant(u""), kNe},
      {"double != string", Variant(1.5), Variant(u"1.5"), kNe},
      {"currency != string", Variant::Currency(10000), Variant(u"1"), kNe},
      {"decimal != string", Dec(0, 1, 0), Variant(u"1"), kNe},
      {"date != string", Variant::Date(1), Variant(u"1899-12-31"), kNe},
      {"Boolean != string", kTrue, Variant(u"True"), kNe},
  });
}

// Integers are matched by value across width and sign. UI8 max and I8 -1 have the same 64 bits,
// all ones, so casting one to the other's type would make them equal. True counts as -1, hence its
// match with currency -10000, which is -1.0000.
TEST(VariantEquality, IntegerKindsAndBooleans) {
  constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
  constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();
  ExpectAll({
      {"Integer 1 = double 1.0", Variant(int16_t{1}), Variant(1.0), kEq},
      {"Integer 1 = Long 1", Variant(int16_t{1}), Variant(int32_t{1}), kEq},
      {"Byte 255 = Integer 255", Variant(uint8_t{255}), Variant(int16_t{255}), kEq},
      {"signed byte -1 != Byte 255", Variant(int8_t{-1}), Variant(uint8_t{255}), kNe},
      {"I1 -5 = I8 -5", Variant(int8_t{-5}), Variant(int64_t{-5}), kEq},
      {"UI2 65535 = I4 65535", Variant(uint16_t{65535}), Variant(int32_t{65535}), kEq},
      {"UI4 max = I8", Variant(uint32_t{4294967295u}), Variant(int64_t{4294967295}), kEq},
      {"UI8 max = UI8 max", Variant(kMaxU64), Variant(kMaxU64), kEq},
      {"UI8 max != I8 -1", Variant(kMaxU64), Variant(int64_t{-1}), kNe},
      {"I8 min = I8 min", Variant(kMin64), Variant(kMin64), kEq},
      {"I8 min = double -2^63", Variant(kMin64), Variant(-9223372036854775808.0), kEq},
      {"True = -1", kTrue, Variant(int16_t{-1}), kEq},
      {"True = -1.0", kTrue, Variant(-1.0), kEq},
      {"True != 1", kTrue, Variant(int16_t{1}), kNe},
      {"False = 0", kFalse, Variant(int32_t{0}), kEq},
      {"True = True", kTrue, kTrue, kEq},
      {"True != False", kTrue, kFalse, kNe},
      {"True = currency -1", kTrue, Variant::Currency(-10000), kEq},
      {"True = decimal -1", kTrue, Dec(0, 1, 0, true), kEq},
      {"INT kind = I2", Raw(VT_INT), Variant(int16_t{0}), kEq},
      {"UINT kind = Empty", Raw(VT_UINT), Variant(), kEq},
  });
}

// There is no tolerance and no rounding to a common type. Converting 2^53 + 1 = 9007199254740993
// to double would give 9007199254740992, and UI8 max would round up to 2^64, so both rows would
// wrongly come out equal. Likewise 0.1f widens to about 0.1000000015, not to the double nearest
// 0.1.
TEST(VariantEquality, FloatingPointExactly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Infinity equals itself in either precision and lies outside the range of the integers and
  // decimals. It has to be told apart before a double is converted to an integer, which C++ leaves
  // undefined for it.
  const double inf = std::numeric_limits<double>::infinity();
  ExpectAll({
      {"single 0.5 = double 0.5", Variant(0.5f), Variant(0.5), kEq},
      {"single 0.1 != double 0.1", Variant(0.1f), Variant(0.1), kNe},
      {"single 0.1 = its own double value", Variant(0.1f), Variant(static_cast<double>(0.1f)), kEq},
      {"single 3 = Integer 3", Variant(3.0f), Variant(int16_t{3}), kEq},
      {"double 0.1 = double 0.1", Variant(0.1), Variant(0.1), kEq},
      {"0.1 + 0.2 != 0.3", Variant(0.1 + 0.2), Variant(0.3), kNe},
      {"-0.0 = 0.0", Variant(-0.0), Variant(0.0), kEq},
      {"-0.0 = Integer 0", Variant(-0.0), Variant(int16_t{0}), kEq},
      {"2^53 + 1 (I8) != double 2^53", Variant(int64_t{9007199254740993}),
       Variant(9007199254740992.0), kNe},
      {"2^53 (I8) = double 2^53", Variant(int64_t{9007199254740992}), Variant(9007199254740992.0),
       kEq},
      {"2^62 + 1 (I8) != single 2^62", Variant(int64_t{4611686018427387905}),
       Variant(4611686018427387904.0f), kNe},
      {"UI8 max != double 2^64", Variant(std::numeric_limits<uint64_t>::max()),
       Variant(18446744073709551616.0), kNe},
      {"double 1.5 != I4 1", Variant(1.5), Variant(int32_t{1}), kNe},
      {"NaN != NaN", Variant(nan), Variant(nan), kNe},
      {"NaN != Empty", Variant(nan), Variant(), kNe},
      {"NaN != 0", Variant(nan), Variant(int16_t{0}), kNe},
      {"inf = inf", Variant(inf), Variant(inf), kEq},
      {"single inf = double inf", Variant(std::numeric_limits<float>::infinity()), Variant(inf), kEq},
      {"inf != -inf", Variant(inf), Variant(-inf), kNe},
      {"inf != I8 max", Variant(inf), Variant(std::numeric_limits<int64_t>::max()), kNe},
      {"inf != decimal max", Variant(inf), Dec(0xFFFFFFFF, ~uint64_t{0}, 0), kNe},
      {"smallest subnormal != 0", Variant(std::numeric_limits<double>::denorm_min()), Variant(), kNe},
      {"smallest subnormal = itself",
       Variant(std::numeric_limits<double>::denorm_min()),
       Variant::Date(std::numeric_limits<double>::denorm_min()), kEq},
      {"double max = double max", Variant(std::numeric_limits<double>::max()),
       Variant(std::numeric_limits<double>::max()), kEq},
      {"double max != UI8 max", Variant(std::numeric_limits<double>::max()),
       Variant(std::numeric_limits<uint64_t>::max()), kNe},
  });
}

// Currency counts ten-thousandths and a decimal is an integer over a power of ten, so both hold
// 0.1 exactly and a binary double does not: currency 1000 equals Dec(0, 1, 1) but not the double
// 0.1. Binary fractions do match, as 625 / 10000 = 1/16 = 0.0625.
TEST(VariantEquality, CurrencyAndDecimalExactly) {
  // Some digits are powers of five: 9765625 = 5^10, and 5^10 / 10^10 = 2^-10; 95367431640625 =
  // 5^20 gives 2^-20. The scale 28 row holds 5 * 10^27, which needs Hi32 too and reduces to 0.5.
  // Hi32 = 0x80000000 alone is 2^95, where a double has no room for an added 1.
  ExpectAll({
      {"currency 0.1 != double 0.1", Variant::Currency(1000), Variant(0.1), kNe},
      {"currency 0.1 != single 0.1", Variant::Currency(1000), Variant(0.1f), kNe},
      {"currency 1.5 = double 1.5", Variant::Currency(15000), Variant(1.5), kEq},
      {"currency 0.0625 = double 0.0625", Variant::Currency(625), Variant(0.0625), kEq},
      {"currency 0.0001 != double 0.0001", Variant::Currency(1), Variant(0.0001), kNe},
      {"currency 2 = Integer 2", Variant::Currency(20000), Variant(int16_t{2}), kEq},
      {"currency 2.0001 != Integer 2", Variant::Currency(20001), Variant(int16_t{2}), kNe},
      {"currency -1.25 = double -1.25", Variant::Currency(-12500), Variant(-1.25), kEq},
      {"currency -1.25 != double 1.25", Variant::Currency(-12500), Variant(1.25), kNe},
      {"currency 0.1 = decimal 0.1", Variant::Currency(1000), Dec(0, 1, 1), kEq},
      {"currency 0.1 = decimal 0.1000", Variant::Currency(1000), Dec(0, 1000, 4), kEq},
      {"currency 0.1 = decimal 0.10000000", Variant::Currency(1000), Dec(0, 10000000, 8), kEq},
      {"currency 0.1 != decimal 0.10001", Variant::Currency(1000), Dec(0, 10001, 5), kNe},
      {"currency min = decimal -922337203685477.5808",
       Variant::Currency(std::numeric_limits<int64_t>::min()),
       Dec(0, 9223372036854775808ull, 4, true), kEq},
      {"currency max != I8 max", Variant::Currency(std::numeric_limits<int64_t>::max()),
       Variant(std::numeric_limits<int64_t>::max()), kNe},
      {"decimal 1.0 = Long 1", Dec(0, 10, 1), Variant(int32_t{1}), kEq},
      {"decimal 0.1 != double 0.1", Dec(0, 1, 1), Variant(0.1), kNe},
      {"decimal -2.5 = double -2.5", Dec(0, 25, 1, true), Variant(-2.5), kEq},
      {"decimal -0 = 0", Dec(0, 0, 0, true), Variant(int16_t{0}), kEq},
      {"decimal 2^95 = double 2^95", Dec(0x80000000, 0, 0), Variant(std::ldexp(1.0, 95)), kEq},
      {"decimal 2^95 + 1 != double 2^95", Dec(0x80000000, 1, 0), Variant(std::ldexp(1.0, 95)),
       kNe},
      {"decimal 2^64 != UI8 max", Dec(1, 0, 0), Variant(std::numeric_limits<uint64_t>::max()), kNe},
      {"decimal 2^64 - 1 = UI8 max", Dec(0, ~uint64_t{0}, 0),
       Variant(std::numeric_limits<uint64_t>::max()), kEq},
      {"decimal 1e-28 != double 1e-28", Dec(0, 1, 28), Variant(1e-28), kNe},
      {"decimal 0.5 at scale 28 = single 0.5", Dec(0x1027E72F, 0x1F12813088000000ull, 28),
       Variant(0.5f), kEq},
      {"decimal 2^-10 = double 2^-10", Dec(0, 9765625, 10), Variant(std::ldexp(1.0, -10)), kEq},
      {"decimal 2^-20 at scale 20 = double 2^-20", Dec(0, 95367431640625ull, 20),
       Variant(std::ldexp(1.0, -20)), kEq},
      {"decimal 1 != True (-1)", Dec(0, 1, 0), kTrue, kNe},
      {"decimal scale 29 cannot be compared", Dec(0, 1, 29), Variant(int16_t{0}), kTm},
      {"decimal with a stray sign cannot be compared", [] {
         // Dec writes only 0 or DECIMAL_NEG as the sign, so this value is built by hand. Its
         // magnitude is 1 and so is the other side: a comparison that overlooked the sign byte
         // would answer equal.
         DECIMAL d{};
         d.Lo64 = 1;
         d.sign = 0x01;
         return Variant::Decimal(d);
       }(), Variant(int16_t{1}), kTm},
  });
}

// A date is a double counting days, with the time of day as its fraction, and is compared as that
// number. 45000.25 is 06:00 and differs from the bare day; noon equals currency 450005000 / 10000
// = 45000.5; 08:00 is a third of a day, which four decimals cannot hold.
TEST(VariantEquality, DatesByDayNumber) {
  ExpectAll({
      {"date = same date", Variant::Date(45000.25), Variant::Date(45000.25), kEq},
      {"date with time != the bare day", Variant::Date(45000.25), Variant::Date(45000), kNe},
      {"date with time = double", Variant::Date(45000.25), Variant(45000.25), kEq},
      {"date with time != Long day", Variant::Date(45000.25), Variant(int32_t{45000}), kNe},
      {"whole day = Long", Variant::Date(45000), Variant(int32_t{45000}), kEq},
      {"noon = currency", Variant::Date(45000.5), Variant::Currency(450005000), kEq},
      {"08:00 (inexact) != currency 45000.3333", Variant::Date(45000 + 1.0 / 3),
       Variant::Currency(450003333), kNe},
      {"noon = decimal", Variant::Date(45000.5), Dec(0, 450005, 1), kEq},
      {"date before 1899-12-30", Variant::Date(-1.5), Variant(-1.5f), kEq},
  });
}

// An object with two faces: its identity (IUnknown) and a dispatch face at
// another address, as a real automation object has. Each face counts the
// references taken through it.
class TwoFaced {
 public:
  // With answers_identity both faces give the identity face for IID_IUnknown, the COM rule that
  // lets two interface pointers be recognised as one object. Without it neither face is given an
  // answer for IID_IUnknown, so there is no identity to compare.
  explicit TwoFaced(bool answers_identity = true) {
    if (answers_identity) {
      identity_.AnswerWith(IID_IUnknown, &identity_);
      dispatch_.AnswerWith(IID_IUnknown, &identity_);
    }
    identity_.AnswerWith(IID_IDispatch, &dispatch_);
  }

  IUnknown* identity() { return &identity_; }
  IDispatch* dispatch() { return &dispatch_; }
  // The references held by others than the faces themselves.
  ULONG refs() const { return identity_.refs + dispatch_.refs - 2; }

 private:
  // Each face starts with one reference of its own. Those two are what refs() subtracts, so it
  // reads 0 once no Variant or comparison holds either face.
  automation_testing::FakeUnknown identity_;
  automation_testing::FakeDispatch dispatch_{IID_IDispatch};
};

TEST(VariantEquality, ObjectsByIdentity) {
  TwoFaced one;
  TwoFaced other;
  {
    // The casts choose the overload, since a bare nullptr would fit both pointer types. Nulls of
    // the two types are equal to each other, with no object there to ask for its identity.
    const Variant null_dispatch = Variant::Object(static_cast<IDispatch*>(nullptr));
    const Variant null_unknown = Variant::Object(static_cast<IUnknown*>(nullptr));
    ExpectAll({
        {"dispatch face = identity face of one object", Variant::Object(one.dispatch()),
         Variant::Object(one.identity()), kEq},
        {"dispatch face = itself", Variant::Object(one.dispatch()), Variant::Object(one.dispatch()),
         kEq},
        {"two objects differ", Variant::Object(one.dispatch()), Variant::Object(other.dispatch()),
         kNe},
        {"Nothing = Nothing", null_dispatch, null_unknown, kEq},
        {"Nothing != an object", null_dispatch, Variant::Object(one.identity()), kNe},
        {"object != Null, no fault", Variant::Object(one.dispatch()), Variant::Null(), kNe},
        {"object against Empty", Variant::Object(one.dispatch()), Variant(), kTm},
        {"object against a number", Variant::Object(one.dispatch()), Variant(int16_t{0}), kTm},
        {"object against a string", Variant::Object(one.identity()), Variant(u""), kTm},
        {"Nothing against Empty", null_dispatch, Variant(), kTm},
        {"object against Missing", Variant::Object(one.identity()), Variant::Missing(), kTm},
    });
  }
  // Every reference that the comparisons took is given back.
  EXPECT_EQ(one.refs(), 0u);
  EXPECT_EQ(other.refs(), 0u);
}

TEST(VariantEquality, ObjectWithoutIdentityCannotBeCompared) {
  TwoFaced broken(/*answers_identity=*/false);
  TwoFaced fine;
  {
    // The second row has the same pointer on both sides and is still a mismatch, so the comparison
    // has to ask for the identity and cannot take equal pointers as a shortcut.
    ExpectAll({
        {"no IUnknown answer", Variant::Object(broken.dispatch()), Variant::Object(fine.dispatch()),
         kTm},
        {"no IUnknown answer against itself", Variant::Object(broken.dispatch()),
         Variant::Object(broken.dispatch()), kTm},
    });
  }
  EXPECT_EQ(broken.refs(), 0u);
  EXPECT_EQ(fine.refs(), 0u);
}

TEST(VariantEquality, ErrorValuesCannotBeCompared) {
  // An error value does not even equal itself: Missing against Missing is a mismatch. Nor is its
  // code used as a number, so Error(5) does not equal Long 5.
  ExpectAll({
      {"Missing against Missing", Variant::Missing(), Variant::Missing(), kTm},
      {"Missing against Empty", Variant::Missing(), Variant(), kTm},
      {"Missing against a string", Variant::Missing(), Variant(u"x"), kTm},
      {"Missing against a number", Variant::Missing(), Variant(int16_t{0}), kTm},
      {"error value against its code", Variant::Error(5), Variant(int32_t{5}), kTm},
  });
}

// Kinds a Variant cannot copy, so each is made where it is compared.
TEST(VariantEquality, ArraysAndUnknownKindsCannotBeCompared) {
  const VARTYPE kinds[] = {VT_ARRAY | VT_I4, VT_ARRAY | VT_VARIANT, VT_ARRAY | VT_BSTR,
                           VT_VARIANT, VT_VOID, 36 /* record */, 99};
  for (const VARTYPE vt : kinds) {
    const Variant odd = Raw(vt);
    // These are the values a zeroed payload could be mistaken for: Empty, 0, the empty text and
    // 0.0. A comparison that read the payload without checking the kind could answer equal here.
    for (const Variant& other : {Variant(), Variant(int32_t{0}), Variant(u""), Variant(0.0)}) {
      EXPECT_EQ(Describe(Compare(odd, other)), Describe(kTm)) << "kind " << vt;
      EXPECT_EQ(Describe(Compare(other, odd)), Describe(kTm)) << "kind " << vt;
    }
    EXPECT_EQ(Describe(Compare(odd, odd)), Describe(kTm)) << "kind " << vt;
    // Null comes first: never equal, and no fault.
    EXPECT_EQ(Describe(Compare(odd, Variant::Null())), Describe(kNe)) << "kind " << vt;
    EXPECT_EQ(Describe(Compare(Variant::Null(), odd)), Describe(kNe)) << "kind " << vt;
  }
}

TEST(VariantEquality, ByReferenceValuesCompareAsWhatTheyReferTo) {
  int32_t number = 7;
  double real = 0.5;
  VARIANT inner{};
  inner.vt = VT_CY;
  inner.cyVal.int64 = 5000;
  SCODE missing = DISP_E_PARAMNOTFOUND;
  // Adopt is used because FromRaw reads a reference through at once and throws when it has no
  // target, so the last row could not be built with it.
  auto ref = [](VARTYPE vt, void* target) {
    VARIANT raw{};
    raw.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    raw.byref = target;
    return Variant::Adopt(raw);
  };
  // An error value behind a reference is still a mismatch, and a null target is one too: it is not
  // taken for Empty. The nested row ends at 5000 ten-thousandths, which is 0.5.
  ExpectAll({
      {"ByRef Long 7 = Integer 7", ref(VT_I4, &number), Variant(int16_t{7}), kEq},
      {"ByRef double 0.5 = single 0.5", ref(VT_R8, &real), Variant(0.5f), kEq},
      {"ByRef Variant holding currency 0.5", ref(VT_VARIANT, &inner), Variant(0.5), kEq},
      {"ByRef Long 7 != 8", ref(VT_I4, &number), Variant(int16_t{8}), kNe},
      {"ByRef error value", ref(VT_ERROR, &missing), Variant(), kTm},
      {"ByRef to nothing", ref(VT_I4, nullptr), Variant(), kTm},
  });
}

}  // namespace
}  // namespace tavelind

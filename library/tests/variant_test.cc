/*
 * Checks that a Variant is laid out exactly as a VARIANT and owns what it holds. Values come in
 * through constructors and factories, through FromRaw, which copies deeply and reads by-reference
 * arguments through, or through Adopt, which takes over the caller's value. Copies own their own
 * buffers, arrays or references; moves and Detach hand them on and leave the source empty. FromRaw
 * throws for what it cannot hold. Ownership is observed through buffer addresses, writes made in
 * place and the reference count of a fake object.
 */
#include "tavelind/variant.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "array_limit_cases.h"
#include "array_values.h"
#include "fake_object.h"
#include "tavelind/errors.h"

namespace tavelind {
namespace {

using automation_testing::FakeUnknown;

// Overwrites a string value's code units in place, as a caller holding the
// raw BSTR could.
void Scribble(const Variant& v) {
  // bstrVal shares its bytes with the other payloads, so v has to be a string. SysStringLen gives
  // the stored length, which leaves out the terminator, so the final NUL is kept.
  BSTR text = v.raw().bstrVal;
  for (UINT i = 0; i < SysStringLen(text); ++i) text[i] = u'X';
}

TEST(VariantLayout, IsExactlyOneVariant) {
  // 24 bytes is the size of a 64-bit VARIANT: 8 for the kind and reserved words, 16 for the
  // payload. Adding a data member or a virtual function to Variant would break these asserts, and
  // with them the cast below.
  static_assert(sizeof(Variant) == 24);
  static_assert(alignof(Variant) == alignof(VARIANT));
  static_assert(std::is_standard_layout_v<Variant>);
  Variant values[2] = {Variant(int32_t{7}), Variant(u"ab")};
  // An array of Variant can be handed across as an array of VARIANT.
  const VARIANT* raw = reinterpret_cast<const VARIANT*>(values);
  EXPECT_EQ(&values[0].raw(), &raw[0]);
  EXPECT_EQ(&values[1].raw(), &raw[1]);
  EXPECT_EQ(raw[0].vt, VT_I4);
  EXPECT_EQ(raw[0].lVal, 7);
  EXPECT_EQ(raw[1].vt, VT_BSTR);
  // The value sits at offset 8.
  uint16_t vt;
  int32_t value;
  std::memcpy(&vt, reinterpret_cast<const unsigned char*>(&values[0]), sizeof vt);
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&values[0]) + 8, sizeof value);
  EXPECT_EQ(vt, VT_I4);
  EXPECT_EQ(value, 7);
}

TEST(VariantKinds, EmptyNullMissingAreDistinct) {
  struct Case {
    const char* name;
    Variant value;
    VARTYPE vt;
    bool empty, null, missing;
  };
  // Missing is no kind of its own but VT_ERROR with one particular code, so is_missing has to look
  // at both: another error code, or error 0, has the same vt and is not missing. The empty text
  // and zero are not Empty either.
  const Case cases[] = {
      {"default", Variant(), VT_EMPTY, true, false, false},
      {"Null", Variant::Null(), VT_NULL, false, true, false},
      {"Missing", Variant::Missing(), VT_ERROR, false, false, true},
      {"other error", Variant::Error(static_cast<SCODE>(0x80020005)), VT_ERROR, false, false, false},
      {"error 0", Variant::Error(0), VT_ERROR, false, false, false},
      {"empty string", Variant(u""), VT_BSTR, false, false, false},
      {"zero", Variant(int16_t{0}), VT_I2, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.vt(), c.vt);
    EXPECT_EQ(c.value.is_empty(), c.empty);
    EXPECT_EQ(c.value.is_null(), c.null);
    EXPECT_EQ(c.value.is_missing(), c.missing);
  }
  EXPECT_EQ(static_cast<uint32_t>(Variant::Missing().raw().scode), 0x80020004u);
}

TEST(VariantKinds, EachScalarKeepsItsKindAndValue) {
  // In a VARIANT the DECIMAL overlays the whole structure, and its first two bytes are the ones
  // that hold vt. The fields are given non-zero values so that a store that loses one, or that
  // lets vt and the decimal overwrite each other, shows up below.
  DECIMAL dec{};
  dec.scale = 2;
  dec.sign = DECIMAL_NEG;
  dec.Hi32 = 1;
  dec.Lo64 = 12345;
  // Several values are picked to fail in a neighbouring type: 200 does not fit a signed byte,
  // 60000 does not fit int16_t, 4000000000 does not fit int32_t, and 10'000'000'000 does not fit
  // 32 bits.
  const Variant cases[] = {
      Variant(int8_t{-8}),      Variant(uint8_t{200}),        Variant(int16_t{-300}),
      Variant(uint16_t{60000}), Variant(int32_t{-70000}),     Variant(uint32_t{4000000000u}),
      Variant(int64_t{-5'000'000'000}), Variant(uint64_t{10'000'000'000u}),
      Variant(1.5f),            Variant(2.25),                Variant::Boolean(true),
      Variant::Boolean(false),  Variant::Currency(15000),     Variant::Date(45000.5),
      Variant::Decimal(dec),    Variant::Error(42),
  };
  const VARTYPE kinds[] = {VT_I1, VT_UI1, VT_I2,  VT_UI2,  VT_I4, VT_UI4,  VT_I8,      VT_UI8,
                           VT_R4, VT_R8,  VT_BOOL, VT_BOOL, VT_CY, VT_DATE, VT_DECIMAL, VT_ERROR};
  static_assert(std::size(cases) == std::size(kinds));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].vt(), kinds[i]) << i;

  EXPECT_EQ(cases[0].raw().cVal, -8);
  EXPECT_EQ(cases[1].raw().bVal, 200);
  EXPECT_EQ(cases[2].raw().iVal, -300);
  EXPECT_EQ(cases[3].raw().uiVal, 60000);
  EXPECT_EQ(cases[4].raw().lVal, -70000);
  EXPECT_EQ(cases[5].raw().ulVal, 4000000000u);
  EXPECT_EQ(cases[6].raw().llVal, -5'000'000'000);
  EXPECT_EQ(cases[7].raw().ullVal, 10'000'000'000u);
  EXPECT_EQ(cases[8].raw().fltVal, 1.5f);
  EXPECT_EQ(cases[9].raw().dblVal, 2.25);
  EXPECT_EQ(cases[10].raw().boolVal, VARIANT_TRUE);
  EXPECT_EQ(cases[11].raw().boolVal, VARIANT_FALSE);
  EXPECT_EQ(cases[12].raw().cyVal.int64, 15000);
  EXPECT_EQ(cases[13].raw().date, 45000.5);
  const DECIMAL& d = cases[14].raw().decVal;
  EXPECT_EQ(d.scale, 2);
  EXPECT_EQ(d.sign, DECIMAL_NEG);
  EXPECT_EQ(d.Hi32, 1u);
  EXPECT_EQ(d.Lo64, 12345u);
  EXPECT_EQ(cases[15].raw().scode, 42);
}

TEST(VariantStrings, HoldUtf16CodeUnitsInABstr) {
  // Five code units: one for each of the two characters, one for the NUL and two for the surrogate
  // pair. The explicit length is needed because construction from the bare literal would stop at
  // the NUL, after one unit.
  const std::u16string text(u"名\0值\U0001F600", 5);  // embedded NUL, a surrogate pair
  const Variant v(text);
  ASSERT_TRUE(v.is_string());
  EXPECT_EQ(v.string(), text);
  EXPECT_EQ(SysStringLen(v.raw().bstrVal), 5u);
  EXPECT_EQ(SysStringByteLen(v.raw().bstrVal), 10u);
  EXPECT_EQ(v.raw().bstrVal[5], u'\0') << "a BSTR is NUL-terminated";

  const Variant empty(u"");
  EXPECT_TRUE(empty.is_string());
  EXPECT_EQ(empty.string(), u"");
  // string() neither throws nor converts for this kind, so a result of u"" does not show that a
  // Variant holds a string; is_string does.
  EXPECT_EQ(Variant(int32_t{3}).string(), u"") << "non-strings read as the empty text";
}

TEST(VariantValueSemantics, ChangingTheCallersTextAfterwardsDoesNotReachTheVariant) {
  std::u16string caller = u"abc";
  const Variant v(caller);
  // First a write into the caller's buffer, then growth that may move it. A Variant that had kept
  // a pointer would show the first and could dangle after the second.
  caller[0] = u'z';
  caller += u"def";
  EXPECT_EQ(v.string(), u"abc");
}

TEST(VariantValueSemantics, CopiesOwnTheirOwnString) {
  Variant original(u"value");
  const Variant constructed(original);
  Variant assigned(int32_t{1});
  assigned = original;
  EXPECT_NE(constructed.raw().bstrVal, original.raw().bstrVal);
  EXPECT_NE(assigned.raw().bstrVal, original.raw().bstrVal);

  Scribble(original);  // in place, in the original's buffer
  EXPECT_EQ(original.string(), u"XXXXX");
  EXPECT_EQ(constructed.string(), u"value");
  EXPECT_EQ(assigned.string(), u"value");

  // Replacing the original's value gives up its old buffer. If the copies had shared it, they
  // would now be reading released memory.
  original = Variant(u"other");
  EXPECT_EQ(constructed.string(), u"value");
  EXPECT_EQ(assigned.string(), u"value");
}

TEST(VariantValueSemantics, SelfAssignmentKeepsTheValue) {
  Variant v(u"same");
  // Source and target are one object here, so an assignment that cleared the target before reading
  // the source would lose the string. Self-move has to keep the value too, which is more than the
  // standard library promises in general for its own types.
  Variant& alias = v;
  v = alias;
  EXPECT_EQ(v.string(), u"same");
  v = std::move(alias);
  EXPECT_EQ(v.string(), u"same");
}

TEST(VariantValueSemantics, MoveLeavesTheSourceEmpty) {
  Variant source(u"moved");
  const BSTR text = source.raw().bstrVal;
  Variant target(std::move(source));
  EXPECT_TRUE(source.is_empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(target.raw().bstrVal, text);
  Variant assigned;
  assigned = std::move(target);
  EXPECT_TRUE(target.is_empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(assigned.string(), u"moved");
}

TEST(VariantObjects, EveryCopyHoldsOneReference) {
  // The fake starts at 1. v makes it 2, copy and assigned make it 4, moving assigned leaves it at
  // 4, the end of the inner block brings it back to 2 and the end of the outer one to 1.
  FakeUnknown object;
  {
    const Variant v = Variant::Object(&object);
    EXPECT_EQ(v.vt(), VT_UNKNOWN);
    EXPECT_EQ(v.raw().punkVal, &object);
    EXPECT_EQ(object.refs, 2u);
    {
      const Variant copy(v);  // NOLINT(performance-unnecessary-copy-initialization): under test
      Variant assigned;
      assigned = v;
      EXPECT_EQ(copy.raw().punkVal, &object) << "the same object, not a copy of it";
      EXPECT_EQ(object.refs, 4u);
      const Variant moved(std::move(assigned));
      EXPECT_EQ(object.refs, 4u) << "a move transfers the reference";
    }
    EXPECT_EQ(object.refs, 2u);
  }
  EXPECT_EQ(object.refs, 1u);

  // A null object pointer keeps its kind, VT_UNKNOWN, and does not turn into Empty. Copying it
  // must not call AddRef through the null.
  const Variant none = Variant::Object(static_cast<IUnknown*>(nullptr));
  EXPECT_EQ(none.vt(), VT_UNKNOWN);
  EXPECT_EQ(none.raw().punkVal, nullptr);
  const Variant none_copy(none);  // NOLINT(performance-unnecessary-copy-initialization): under test
  EXPECT_EQ(none_copy.raw().punkVal, nullptr);
}

TEST(VariantRaw, FromRawCopiesDeeply) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = SysAllocString(u"raw");
  const Variant v = Variant::FromRaw(raw);
  EXPECT_NE(v.raw().bstrVal, raw.bstrVal);
  raw.bstrVal[0] = u'X';
  EXPECT_EQ(v.string(), u"raw");
  EXPECT_EQ(raw.vt, VT_BSTR) << "the caller's VARIANT stays the caller's";
  VariantClear(&raw);
}

// By-reference arguments are read through: the copy holds the value itself,
// and a later change to the caller's variable does not reach it.
TEST(VariantRaw, FromRawReadsByReferenceValuesThrough) {
  int16_t i2 = -12;
  int32_t i4 = 123456;
  double r8 = 0.5;
  VARIANT_BOOL b = VARIANT_TRUE;
  CY cy;
  cy.int64 = 25000;
  DATE date = 3.25;
  uint8_t ui1 = 9;
  DECIMAL dec{};
  dec.scale = 1;
  dec.Lo64 = 77;
  BSTR text = SysAllocString(u"by ref");
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_BSTR;
  inner.bstrVal = SysAllocString(u"inner");

  // The VARIANT returned here only points at the caller's variable and owns nothing, so it can be
  // passed on by plain struct copy and needs no VariantClear. For VT_BSTR the target is the
  // address of the BSTR variable, not the text.
  auto byref = [](VARTYPE kind, void* p) {
    VARIANT raw;
    VariantInit(&raw);
    raw.vt = static_cast<VARTYPE>(VT_BYREF | kind);
    raw.byref = p;
    return raw;
  };

  const Variant v_i2 = Variant::FromRaw(byref(VT_I2, &i2));
  const Variant v_i4 = Variant::FromRaw(byref(VT_I4, &i4));
  const Variant v_r8 = Variant::FromRaw(byref(VT_R8, &r8));
  const Variant v_b = Variant::FromRaw(byref(VT_BOOL, &b));
  const Variant v_cy = Variant::FromRaw(byref(VT_CY, &cy));
  const Variant v_date = Variant::FromRaw(byref(VT_DATE, &date));
  const Variant v_ui1 = Variant::FromRaw(byref(VT_UI1, &ui1));
  const Variant v_dec = Variant::FromRaw(byref(VT_DECIMAL, &dec));
  const Variant v_text = Variant::FromRaw(byref(VT_BSTR, &text));
  const Variant v_inner = Variant::FromRaw(byref(VT_VARIANT, &inner));

  // The sources are changed only after the copies are made, which exposes a copy that kept a
  // pointer to them. The two strings are overwritten in place, so a copy that had followed the
  // reference but shared the buffer would be caught as well.
  i2 = 0;
  i4 = 0;
  r8 = 0;
  b = VARIANT_FALSE;
  cy.int64 = 0;
  date = 0;
  ui1 = 0;
  dec.Lo64 = 0;
  text[0] = u'X';
  inner.bstrVal[0] = u'X';

  EXPECT_EQ(v_i2.vt(), VT_I2);
  EXPECT_EQ(v_i2.raw().iVal, -12);
  EXPECT_EQ(v_i4.vt(), VT_I4);
  EXPECT_EQ(v_i4.raw().lVal, 123456);
  EXPECT_EQ(v_r8.vt(), VT_R8);
  EXPECT_EQ(v_r8.raw().dblVal, 0.5);
  EXPECT_EQ(v_b.vt(), VT_BOOL);
  EXPECT_EQ(v_b.raw().boolVal, VARIANT_TRUE);
  EXPECT_EQ(v_cy.vt(), VT_CY);
  EXPECT_EQ(v_cy.raw().cyVal.int64, 25000);
  EXPECT_EQ(v_date.vt(), VT_DATE);
  EXPECT_EQ(v_date.raw().date, 3.25);
  EXPECT_EQ(v_ui1.vt(), VT_UI1);
  EXPECT_EQ(v_ui1.raw().bVal, 9);
  EXPECT_EQ(v_dec.vt(), VT_DECIMAL);
  EXPECT_EQ(v_dec.raw().decVal.scale, 1);
  EXPECT_EQ(v_dec.raw().decVal.Lo64, 77u);
  EXPECT_EQ(v_text.vt(), VT_BSTR);
  EXPECT_EQ(v_text.string(), u"by ref");
  EXPECT_EQ(v_inner.vt(), VT_BSTR);
  EXPECT_EQ(v_inner.string(), u"inner");

  SysFreeString(text);
  VariantClear(&inner);
}

TEST(VariantRaw, FromRawOfAByReferenceObjectAddsAReference) {
  FakeUnknown object;
  IUnknown* pointer = &object;
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BYREF | VT_UNKNOWN;
  raw.ppunkVal = &pointer;
  {
    // Only the copy takes a reference. raw points at the caller's pointer variable and owns
    // nothing, so the count goes from 1 to 2 and back without raw being cleared.
    const Variant v = Variant::FromRaw(raw);
    EXPECT_EQ(v.vt(), VT_UNKNOWN);
    EXPECT_EQ(v.raw().punkVal, &object);
    EXPECT_EQ(object.refs, 2u);
  }
  EXPECT_EQ(object.refs, 1u);
}

TEST(VariantRaw, FromRawRefusesWhatItCannotHold) {
  int32_t value = 1;
  VARIANT chained;
  VariantInit(&chained);
  chained.vt = VT_BYREF | VT_I4;
  chained.plVal = &value;
  // Gives the row with the by-reference array of kind 99 a target address that is not null, so its
  // refusal does not rest on a missing target.
  SAFEARRAY* no_array = nullptr;

  struct Case {
    const char* name;
    VARTYPE vt;
    void* byref;
  };
  const Case cases[] = {
      {"array of Empty elements", VT_ARRAY | VT_EMPTY, nullptr},
      {"unknown type code", 99, nullptr},
      {"by-reference with no target", VT_BYREF | VT_I4, nullptr},
      {"by-reference to a by-reference", VT_BYREF | VT_VARIANT, &chained},
      {"by-reference array of an unknown kind", VT_BYREF | VT_ARRAY | 99, &no_array},
      {"by-reference array with no target", VT_BYREF | VT_ARRAY | VT_I4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT raw;
    VariantInit(&raw);
    raw.vt = c.vt;
    raw.byref = c.byref;
    try {
      (void)Variant::FromRaw(raw);
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), DISP_E_BADVARTYPE);
    }
  }
}

// By value, by an array reference and by a variant reference: the copy
// owns its own array, elements included.
TEST(VariantRaw, FromRawCopiesArraysWhicheverWayTheyArrive) {
  VARIANT source = testing::MakeVector<Variant>(VT_VARIANT, {Variant(u"text"), Variant(int16_t{2})}, 1);
  SAFEARRAY* target = source.parray;
  VARIANT by_array_ref;
  VariantInit(&by_array_ref);
  by_array_ref.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
  by_array_ref.pparray = &target;
  VARIANT by_variant_ref;
  VariantInit(&by_variant_ref);
  by_variant_ref.vt = VT_BYREF | VT_VARIANT;
  by_variant_ref.pvarVal = &source;
  // The three routes must end in the same kind, VT_ARRAY | VT_VARIANT with no VT_BYREF left. Only
  // source owns the array, so it alone is cleared after the loop.
  for (const VARIANT* raw : {&source, &by_array_ref, &by_variant_ref}) {
    SCOPED_TRACE(raw->vt);
    const Variant copy = Variant::FromRaw(*raw);
    EXPECT_EQ(copy.vt(), VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(testing::DescribeValue(copy.raw()), testing::DescribeValue(source));
    EXPECT_FALSE(testing::SharesStorage(copy.raw(), source));
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy of the copy
    const Variant again = copy;
    EXPECT_FALSE(testing::SharesStorage(again.raw(), copy.raw()));
  }
  VariantClear(&source);
}

// A caller's array of variants may hold references into the caller's
// memory, at any depth; what is held afterwards is values, read at the call.
TEST(VariantRaw, FromRawReadsReferencesInsideArraysThrough) {
  int32_t number = 7;
  BSTR text = SysAllocString(u"by reference");
  VARIANT number_ref;
  VariantInit(&number_ref);
  number_ref.vt = VT_BYREF | VT_I4;
  number_ref.plVal = &number;
  VARIANT text_ref;
  VariantInit(&text_ref);
  text_ref.vt = VT_BYREF | VT_BSTR;
  text_ref.pbstrVal = &text;
  VARIANT inner = testing::MakeVector<VARIANT>(VT_VARIANT, {text_ref});
  VARIANT outer = testing::MakeVector<VARIANT>(VT_VARIANT, {number_ref, inner});

  const Variant copy = Variant::FromRaw(outer);
  number = 8;
  text[0] = u'X';
  VARIANT* cells = nullptr;
  // The cells are read while the array is locked. Both locks are released below, the nested one
  // first, because an array that is still locked cannot be destroyed when copy goes out of scope.
  ASSERT_EQ(SafeArrayAccessData(copy.raw().parray, reinterpret_cast<void**>(&cells)), S_OK);
  EXPECT_EQ(cells[0].vt, VT_I4);
  EXPECT_EQ(cells[0].lVal, 7);
  ASSERT_EQ(cells[1].vt, VT_ARRAY | VT_VARIANT);
  VARIANT* nested = nullptr;
  ASSERT_EQ(SafeArrayAccessData(cells[1].parray, reinterpret_cast<void**>(&nested)), S_OK);
  EXPECT_EQ(nested[0].vt, VT_BSTR);
  EXPECT_EQ(std::u16string(nested[0].bstrVal), u"by reference");
  EXPECT_NE(nested[0].bstrVal, text);
  SafeArrayUnaccessData(cells[1].parray);
  SafeArrayUnaccessData(copy.raw().parray);

  // A reference to a reference, or to nothing, inside an array is refused.
  VARIANT chained;
  VariantInit(&chained);
  chained.vt = VT_BYREF | VT_VARIANT;
  chained.pvarVal = &number_ref;
  VARIANT dangling;
  VariantInit(&dangling);
  dangling.vt = VT_BYREF | VT_I4;
  for (const VARIANT& bad : {chained, dangling}) {
    VARIANT holder = testing::MakeVector<VARIANT>(VT_VARIANT, {number_ref, bad});
    try {
      (void)Variant::FromRaw(holder);
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), DISP_E_BADVARTYPE);
    }
    VariantClear(&holder);
  }
  VariantClear(&outer);
  VariantClear(&inner);
  SysFreeString(text);
}

// References that lead back into the value would be read through without
// end: an array reached through them twice is refused, however it is reached.
TEST(VariantRaw, FromRawRefusesReferencesBackIntoTheValue) {
  struct Case {
    const char* label;
    bool through_reference;  // the value itself given as a reference to it
    bool array_reference;    // the element a VT_BYREF | VT_ARRAY one
  };
  const Case cases[] = {{"a variant reference", false, false},
                        {"an array reference", false, true},
                        {"a variant reference, the value by reference", true, false},
                        {"an array reference, the value by reference", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VARIANT holder;
    testing::ReferringBack(&holder);
    if (c.array_reference) {
      auto* element = static_cast<VARIANT*>(holder.parray->pvData);
      element->vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
      // This is the address of the pointer inside holder, so following the element leads back to
      // the array that contains it: holder, its array, element 0, then the same array again.
      element->pparray = &holder.parray;
    }
    // A plain struct copy, so given and holder share one array. Only holder is cleared, and
    // VariantClear does not follow by-reference elements, so the loop does no harm there.
    VARIANT given = holder;
    if (c.through_reference) {
      VariantInit(&given);
      given.vt = VT_BYREF | VT_VARIANT;
      given.pvarVal = &holder;
    }
    try {
      (void)Variant::FromRaw(given);
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.code(), DISP_E_BADVARTYPE);
    }
    VariantClear(&holder);
  }
  // Two references to one array of the caller's are refused too: each would
  // become a copy of its own, and a wide value nested so would never end.
  VARIANT shared = testing::MakeVector<VARIANT>(VT_VARIANT, {});
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &shared;
  // Nesting doubles the work: if each level refers twice to the next, 30 levels of two-element
  // arrays would lead to 2^30 copies, about a billion, at the bottom.
  VARIANT twice = testing::MakeVector<VARIANT>(VT_VARIANT, {ref, ref});
  EXPECT_THROW((void)Variant::FromRaw(twice), AutomationError);
  VariantClear(&twice);
  VariantClear(&shared);
}

TEST(VariantRaw, AdoptAndDetachHandOwnershipOver) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = SysAllocString(u"owned");
  const BSTR text = raw.bstrVal;

  // Adopt resets the kind of raw to VT_EMPTY, so clearing raw later would free nothing. The string
  // keeps its address through Adopt and Detach alike: it changes owner twice and is not copied.
  Variant adopted = Variant::Adopt(raw);
  EXPECT_EQ(raw.vt, VT_EMPTY) << "the source no longer owns the string";
  EXPECT_EQ(adopted.raw().bstrVal, text);

  VARIANT out = adopted.Detach();
  EXPECT_TRUE(adopted.is_empty());
  EXPECT_EQ(out.bstrVal, text);
  VariantClear(&out);  // the receiver clears it; the leak check sees a double or missing free
}

}  // namespace
}  // namespace tavelind

/*
 * Tests length-prefixed strings and the variants that carry them. The string tests cover
 * allocation, lengths and null; the variant tests then use such strings, counted objects and
 * arrays to see who owns a value after a copy or a clear. Ownership is mostly read from reference
 * counts: an object starts at one for the test itself, each variant holding it adds one, and the
 * count must be back at one at the end. The last group runs the in-line init and clear beside the
 * runtime's functions and compares status and bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "automation/runtime.h"
#include "automation/values.h"
#include "fake_object.h"
#include "test_support.h"

namespace {

using automation::testing::UniqueVariant;
using automation_testing::FakeCall;
using automation_testing::FakeUnknown;

TEST(StringsTest, AllocationKeepsLengthPrefixAndTerminator) {
  BSTR s = SysAllocString(u"héllo");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(SysStringByteLen(s), 10u);
  // The string pointer addresses the first code unit, so the byte count sits in the four bytes
  // before it. Five units of two bytes give 10; the terminator is not counted.
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 10u);
  EXPECT_EQ(s[5], u'\0');
  SysFreeString(s);
}

TEST(StringsTest, LengthAllocationKeepsEmbeddedNulsAndZeroFillsWithoutText) {
  // No terminator here, and a nul in the middle: the length must come from the argument, as a scan
  // would stop after one unit.
  const char16_t text[] = {u'a', u'\0', u'b'};
  BSTR s = SysAllocStringLen(text, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(std::u16string(s, 3), std::u16string(text, 3));
  SysFreeString(s);

  BSTR blank = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 4u);
  // Runs to 4 inclusive, so the terminator after the four zeroed units is checked too.
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(blank[i], u'\0');
  SysFreeString(blank);
}

TEST(StringsTest, NullStringIsEmpty) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(VariantsTest, InitClearsEverything) {
  VARIANT v;
  // Filled with a non-zero pattern first, so the zeros found afterwards can only come from
  // VariantInit.
  std::memset(&v, 0xAB, sizeof v);
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(v.llVal, 0);
}

TEST(VariantsTest, CopyDuplicatesStringsAndClearFreesThem) {
  UniqueVariant src, dest;
  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(u"value");
  dest.vt = VT_BSTR;
  dest.bstrVal = SysAllocString(u"replaced");
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  ASSERT_EQ(dest.vt, VT_BSTR);
  // Two separate blocks: each variant owns its own string, and clearing one must not free the
  // other's.
  EXPECT_NE(dest.bstrVal, src.bstrVal);
  EXPECT_EQ(std::u16string(dest.bstrVal), u"value");
  EXPECT_EQ(VariantClear(&dest), S_OK);
  EXPECT_EQ(dest.vt, VT_EMPTY);
}

TEST(VariantsTest, CopyOverAValueThatOwnsNothingReplacesIt) {
  UniqueVariant src;
  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(u"copied");
  for (const VARTYPE old : {VT_EMPTY, VT_NULL, VT_I4, VT_R8, VT_DECIMAL, VT_ERROR}) {
    SCOPED_TRACE(old);
    UniqueVariant dest;
    if (old == VT_DECIMAL) dest.decVal.scale = 3;
    dest.vt = old;
    // A leftover non-zero value that is no pointer. A copy that took it for something owned would
    // try to free or release address 12345.
    dest.lVal = 12345;
    ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
    EXPECT_EQ(dest.vt, VT_BSTR);
    ASSERT_NE(dest.bstrVal, src.bstrVal);
    EXPECT_EQ(std::u16string(dest.bstrVal), u"copied");
  }
}

TEST(VariantsTest, CopyAndClearOfAnObjectBalanceItsReferences) {
  // Declared before the variants, so it outlives both of them.
  FakeUnknown object;
  UniqueVariant src, dest;
  src.vt = VT_UNKNOWN;
  src.punkVal = &object;
  // The reference src holds, making 2. The copy adds dest's for 3, and the two clears bring it
  // back to 1.
  object.AddRef();
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  EXPECT_EQ(object.refs, 3u);
  VariantClear(&dest);
  VariantClear(&src);
  EXPECT_EQ(object.refs, 1u);
}

TEST(VariantsTest, AReleaseRunsOnlyOnceTheVariantHoldsWhatFollows) {
  for (const bool by_copy : {false, true}) {
    SCOPED_TRACE(by_copy ? "VariantCopy over it" : "VariantClear");
    // Its Release looks at the variant: what it finds there while it is let go.
    FakeUnknown object;
    UniqueVariant v;
    v.vt = VT_UNKNOWN;
    v.punkVal = &object;
    object.AddRef();
    // Neither expected result, so the check also fails if Release never runs.
    VARTYPE seen = 0xFFFF;
    // Runs inside Release, while the copy or clear is still under way. Release can call back into
    // code that reads the variant, so by then it must already show the new string or Empty, not
    // the object being let go.
    object.on_call = [&](FakeCall call) {
      if (call == FakeCall::kRelease) seen = v.vt;
    };
    UniqueVariant text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"next");
    ASSERT_EQ(by_copy ? VariantCopy(&v, &text) : VariantClear(&v), S_OK);
    EXPECT_EQ(seen, by_copy ? VT_BSTR : VT_EMPTY);
    EXPECT_EQ(object.refs, 1u);
  }
}

// An object as a C caller builds it: a plain table of function pointers,
// with no C++ type information behind it.
struct CStyleObject {
  struct Table {
    HRESULT (*QueryInterface)(CStyleObject*, const GUID*, void**);
    ULONG (*AddRef)(CStyleObject*);
    ULONG (*Release)(CStyleObject*);
  };
  // Must stay the first member: a call through an interface pointer reads the table's address from
  // the start of the object.
  const Table* table;
  ULONG refs;
};
// The slots follow IUnknown's order. Release only counts and destroys nothing, so the object can
// live on the stack, and QueryInterface refuses every request.
const CStyleObject::Table kCStyleTable = {
    [](CStyleObject*, const GUID*, void** out) -> HRESULT {
      *out = nullptr;
      return E_NOINTERFACE;
    },
    [](CStyleObject* self) -> ULONG { return ++self->refs; },
    [](CStyleObject* self) -> ULONG { return --self->refs; },
};

TEST(VariantsTest, CopyAndClearCallThroughObjectsWithoutCppTypeInformation) {
  CStyleObject object{&kCStyleTable, 1};
  UniqueVariant src, dest;
  src.vt = VT_DISPATCH;
  // The table ends after three entries, so only the IUnknown calls may be made through this
  // pointer; a later IDispatch slot would be read past its end.
  src.pdispVal = reinterpret_cast<IDispatch*>(&object);
  object.refs = 2;
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  EXPECT_EQ(object.refs, 3u);
  VariantClear(&dest);
  VariantClear(&src);
  EXPECT_EQ(object.refs, 1u);
}

TEST(VariantsTest, UnknownKindsAreRefused) {
  UniqueVariant src, dest;
  src.vt = 0x7F;
  EXPECT_EQ(VariantCopy(&dest, &src), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(&src), DISP_E_BADVARTYPE);
  // Made valid again, so the refusal of the null destination below is not owed to a bad source
  // kind.
  src.vt = VT_EMPTY;
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
  EXPECT_EQ(VariantCopy(nullptr, &src), E_INVALIDARG);
}

TEST(VariantsTest, ClearOfAReferenceLeavesTheReferencedValue) {
  BSTR text = SysAllocString(u"mine");
  UniqueVariant by_ref;
  by_ref.vt = VT_BYREF | VT_BSTR;
  by_ref.pbstrVal = &text;
  EXPECT_EQ(VariantClear(&by_ref), S_OK);
  EXPECT_EQ(std::u16string(text), u"mine");
  // The variant held only the address of this variable, so the string is still the test's to free.
  SysFreeString(text);
}

// The in-line forms of VariantInit and VariantClear give what the runtime's
// functions give, byte for byte and status for status: by themselves for the
// kinds that own nothing, by calling VariantClear for every other.
TEST(InlineVariantsTest, InitIsTheRuntimesInit) {
  VARIANT by_runtime, in_line;
  // Different fill patterns: a byte that both forms left unwritten would show up as a difference.
  std::memset(&by_runtime, 0xAB, sizeof by_runtime);
  std::memset(&in_line, 0xCD, sizeof in_line);
  VariantInit(&by_runtime);
  automation::InitVariant(&in_line);
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bytes is the point.
  EXPECT_EQ(std::memcmp(&by_runtime, &in_line, sizeof(VARIANT)), 0);
}

TEST(InlineVariantsTest, ClearOfValuesThatOwnNothingOrCannotBeHeld) {
  int32_t target = 7;
  struct Case {
    VARTYPE vt;
    bool owns_nothing;
  };
  const Case cases[] = {
      {VT_EMPTY, true},  {VT_NULL, true},     {VT_I2, true},    {VT_I4, true},
      {VT_R4, true},     {VT_R8, true},       {VT_CY, true},    {VT_DATE, true},
      {VT_ERROR, true},  {VT_BOOL, true},     {VT_DECIMAL, true}, {VT_I1, true},
      {VT_UI1, true},    {VT_UI2, true},      {VT_UI4, true},   {VT_I8, true},
      {VT_UI8, true},    {VT_INT, true},      {VT_UINT, true},
      // Not held by value: refused by both, the variant left as it was.
      {VT_VARIANT, false}, {15, false},       {VT_VOID, false}, {VT_HRESULT, false},
      {36, false},       {0x0FFF, false},     {VT_ARRAY, false},
      // A reference owns nothing, but is the runtime's to judge.
      {VT_BYREF | VT_I4, false}, {VT_BYREF | VT_VARIANT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "vt 0x" << std::hex << c.vt);
    EXPECT_EQ(automation::OwnsNothing(c.vt), c.owns_nothing);
    VARIANT by_runtime;
    // Non-zero everywhere, so the comparison shows which bytes a clear wrote and that a refused
    // one left them alone.
    std::memset(&by_runtime, 0x5A, sizeof by_runtime);
    // The fill would leave a scale of 0x5A, or 90, beyond the 28 a decimal allows.
    if (c.vt == VT_DECIMAL) {
      by_runtime.decVal.scale = 2;
    }
    by_runtime.vt = c.vt;
    // A reference gets a real address in place of the fill pattern; target must still be 7 at the
    // end.
    if (c.vt & VT_BYREF) by_runtime.plVal = &target;
    // Copied before the first clear, so both forms start from the same value.
    VARIANT in_line = by_runtime;
    const HRESULT expected = VariantClear(&by_runtime);
    EXPECT_EQ(automation::ClearVariant(&in_line), expected);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bytes is the point.
    EXPECT_EQ(std::memcmp(&by_runtime, &in_line, sizeof(VARIANT)), 0);
  }
  EXPECT_EQ(automation::ClearVariant(nullptr), VariantClear(nullptr));
  EXPECT_EQ(target, 7);
}

TEST(InlineVariantsTest, ClearOfValuesThatOwnSomethingFreesThem) {
  // A string: freed (the leak checker sees it otherwise), the variant Empty.
  VARIANT text;
  automation::InitVariant(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"owned");
  EXPECT_EQ(automation::ClearVariant(&text), S_OK);
  EXPECT_EQ(text.vt, VT_EMPTY);
  EXPECT_EQ(text.bstrVal, nullptr);

  // An object: released once.
  FakeUnknown object;
  object.AddRef();
  VARIANT held;
  automation::InitVariant(&held);
  held.vt = VT_UNKNOWN;
  held.punkVal = &object;
  EXPECT_EQ(automation::ClearVariant(&held), S_OK);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(held.vt, VT_EMPTY);

  // An array: destroyed, and refused while it is locked.
  VARIANT array;
  automation::InitVariant(&array);
  array.vt = VT_ARRAY | VT_I4;
  array.parray = SafeArrayCreateVector(VT_I4, 0, 3);
  ASSERT_NE(array.parray, nullptr);
  // While the lock is held the clear must fail and leave the kind in place, so the array is still
  // reachable to be unlocked and then destroyed by the second clear.
  ASSERT_EQ(SafeArrayLock(array.parray), S_OK);
  EXPECT_EQ(automation::ClearVariant(&array), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(array.vt, VT_ARRAY | VT_I4);
  ASSERT_EQ(SafeArrayUnlock(array.parray), S_OK);
  EXPECT_EQ(automation::ClearVariant(&array), S_OK);
  EXPECT_EQ(array.vt, VT_EMPTY);
}

}  // namespace

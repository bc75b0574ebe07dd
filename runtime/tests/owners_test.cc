// The owners and text helpers every caller of the runtime shares.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "automation/owners.h"
#include "automation/text.h"
#include "fake_object.h"

namespace {

using automation::ComPtr;
using automation::UniqueBstr;
using automation::UniqueExcepInfo;
using automation::UniqueSafeArray;
using automation::UniqueVariant;

TEST(ComPtrTest, EachOwnerHoldsExactlyOneReference) {
  automation_testing::FakeUnknown object;  // AddRef and Release are all the owners call
  {
    ComPtr<IUnknown> first(&object);  // takes over the reference it was made with
    EXPECT_EQ(object.refs, 1u);
    ComPtr<IUnknown> copy = first;
    EXPECT_EQ(object.refs, 2u);
    ComPtr<IUnknown> moved = std::move(copy);
    EXPECT_EQ(object.refs, 2u);
    EXPECT_FALSE(copy);  // NOLINT(bugprone-use-after-move): what a move leaves
    copy = moved;
    EXPECT_EQ(object.refs, 3u);
    ComPtr<IUnknown>& same = copy;
    copy = same;  // self-assignment keeps the reference
    EXPECT_EQ(object.refs, 3u);
    EXPECT_EQ(copy.get(), &object);
    // put() gives its reference up before the callee writes a new one.
    IUnknown** slot = copy.put();
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(object.refs, 2u);
    *slot = &object;
    object.AddRef();
    EXPECT_EQ(object.refs, 3u);
    IUnknown* released = moved.release();
    EXPECT_EQ(released, &object);
    EXPECT_FALSE(moved);
    released->Release();
    EXPECT_EQ(object.refs, 2u);
  }
  EXPECT_EQ(object.refs, 0u);
}

TEST(UniqueBstrTest, OwnsOneStringAtATime) {
  UniqueBstr name(std::u16string_view(u"colour"));
  EXPECT_EQ(name.view(), u"colour");
  EXPECT_EQ(SysStringLen(name.get()), 6u);
  // An out-parameter: the old string is freed (the leak check sees it otherwise).
  BSTR* slot = name.put();
  EXPECT_EQ(*slot, nullptr);
  *slot = SysAllocString(u"名");
  EXPECT_EQ(name.view(), u"名");
  UniqueBstr moved = std::move(name);
  EXPECT_FALSE(name);  // NOLINT(bugprone-use-after-move): what a move leaves
  EXPECT_EQ(name.view(), u"");
  EXPECT_EQ(moved.view(), u"名");
  moved.reset(SysAllocString(u"x"));
  EXPECT_EQ(moved.view(), u"x");
  // A literal is copied, never adopted (freeing it would corrupt the heap).
  UniqueBstr copied(u"literal");
  EXPECT_EQ(copied.view(), u"literal");
  EXPECT_EQ(SysStringByteLen(copied.get()), 14u);
}

TEST(UniqueVariantTest, ClearsWhatItHoldsAndHandsValuesOver) {
  UniqueVariant text = UniqueVariant::String(u"blue");
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(std::u16string_view(text.bstrVal, SysStringLen(text.bstrVal)), u"blue");
  VARIANT* slot = text.put();
  EXPECT_EQ(slot->vt, VT_EMPTY);
  slot->vt = VT_BSTR;
  slot->bstrVal = SysAllocString(u"red");
  UniqueVariant moved = std::move(text);
  EXPECT_EQ(text.vt, VT_EMPTY);  // NOLINT(bugprone-use-after-move): what a move leaves
  VARIANT raw = moved.release();
  EXPECT_EQ(moved.vt, VT_EMPTY);
  ASSERT_EQ(raw.vt, VT_BSTR);
  UniqueVariant adopted = UniqueVariant::Adopt(raw);
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(std::u16string_view(adopted.bstrVal), u"red");
  const UniqueVariant missing = UniqueVariant::Missing();
  EXPECT_TRUE(automation::IsMissing(missing));
  EXPECT_FALSE(automation::IsMissing(adopted));
}

// Each array made here is destroyed by its owner, or the leak check sees it.
TEST(UniqueSafeArrayTest, DestroysWhatItHoldsUnlessHandedOver) {
  UniqueSafeArray array(SafeArrayCreateVector(VT_I4, 0, 3));
  ASSERT_TRUE(array);
  EXPECT_EQ(SafeArrayGetDim(array.get()), 1u);
  SAFEARRAY** slot = array.put();  // the old array goes before the callee writes
  EXPECT_EQ(*slot, nullptr);
  *slot = SafeArrayCreateVector(VT_BSTR, 0, 1);
  UniqueSafeArray moved = std::move(array);
  EXPECT_FALSE(array);  // NOLINT(bugprone-use-after-move): what a move leaves
  ASSERT_TRUE(moved);
  SAFEARRAY* handed = moved.release();
  EXPECT_FALSE(moved);
  ASSERT_NE(handed, nullptr);
  moved.reset(handed);  // taken back; destroyed with the owner
  EXPECT_EQ(moved.get(), handed);
  UniqueSafeArray nothing(nullptr);
  EXPECT_FALSE(nothing);
}

int fill_ins = 0;
HRESULT DeferredFillIn(EXCEPINFO* info) {
  ++fill_ins;
  info->scode = E_FAIL;
  info->bstrDescription = SysAllocString(u"later");
  return S_OK;
}

TEST(UniqueExcepInfoTest, FreesItsStringsAndFillsInOnce) {
  UniqueExcepInfo info;
  EXPECT_EQ(info.bstrSource, nullptr);
  EXPECT_EQ(info.scode, 0);
  EXCEPINFO* slot = &info;  // where Invoke writes
  slot->bstrSource = SysAllocString(u"source");
  slot->bstrHelpFile = SysAllocString(u"help");
  slot->pfnDeferredFillIn = DeferredFillIn;
  fill_ins = 0;
  info.FillIn();
  info.FillIn();
  EXPECT_EQ(fill_ins, 1);
  EXPECT_EQ(info.scode, E_FAIL);
  EXPECT_EQ(std::u16string_view(info.bstrDescription), u"later");
  EXCEPINFO* again = info.put();  // the strings go, every field zero
  EXPECT_EQ(again->bstrSource, nullptr);
  EXPECT_EQ(again->bstrDescription, nullptr);
  EXPECT_EQ(again->scode, 0);
  again->bstrDescription = SysAllocString(u"freed with the owner");
}

TEST(TextTest, NamesMatchIgnoringAsciiCaseOnly) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool equal;
  };
  // The pairs "[" with "{" and "@" with "`" differ by 0x20, just as upper and lower case letters
  // do. Folding by that bit without first checking for a letter would call them equal.
  const Case cases[] = {
      {u"AddNew", u"addnew", true},      {u"ADDNEW", u"AddNew", true},
      {u"AddNew", u"AddNe", false},      {u"AddNew", u"AddNewX", false},
      {u"", u"", true},                  {u"Ä", u"ä", false},  // only ASCII folds
      {u"a_1", u"A_1", true},            {u"[", u"{", false},   // 0x5B is not a letter
      {u"@", u"`", false},               {u"Z", u"z", true},
  };
  for (const Case& c : cases) {
    // The message gives the two lengths as a hint to the failing row.
    EXPECT_EQ(automation::EqualsAsciiNoCase(c.a, c.b), c.equal)
        << std::u16string_view(c.a).size() << " " << std::u16string_view(c.b).size();
  }
  // A null pointer is not the same as an empty name.
  EXPECT_FALSE(automation::EqualsAsciiNoCase(static_cast<const OLECHAR*>(nullptr), u""));
  // UTF-16 text can be compared with narrow text directly. The next line shows that a mere prefix
  // does not match.
  EXPECT_TRUE(automation::EqualsAsciiNoCase(std::u16string_view(u"TRUE"), std::string_view("true")));
  EXPECT_FALSE(automation::EqualsAsciiNoCase(std::u16string_view(u"tru"), std::string_view("true")));
  EXPECT_TRUE(automation::EqualsAsciiNoCase(std::string_view("Tavelind.ClsKestrum"),
                                            std::string_view("tavelind.clskestrum")));
}

TEST(TextTest, GuidTextIsBracedUpperCaseHex) {
  const GUID guid = {0x9DC23E2F, 0xEBC5, 0x4ABB, {0xBC, 0x99, 0x75, 0x34, 0xD9, 0x56, 0x13, 0x09}};
  EXPECT_EQ(automation::GuidText(guid), "{9DC23E2F-EBC5-4ABB-BC99-7534D9561309}");
  // Small values show the padding: eight digits for the first field, four for each of the next
  // two. The first two bytes of the last field form the fourth group and the other six the fifth.
  const GUID small = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 0xA}};
  EXPECT_EQ(automation::GuidText(small), "{00000001-0002-0003-0000-00000000000A}");
}

}  // namespace

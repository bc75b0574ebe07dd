/*
 * Checks the property list of clsObject through its count, name and value accessors. Setting the
 * count builds the list, and properties are then addressed by a position that counts from 1. The
 * fixture gives each test a new object and a recorder of message boxes; a check for a box empties
 * the recorder, so it covers the calls since the check before it. The last test works without the
 * fixture and follows the references an object holds through its values.
 */
#include "tavelind/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_recorder.h"
#include "fake_object.h"

namespace tavelind {
namespace {

constexpr char16_t kCountNotPositive[] = u"属性参数个数应大于0！";
constexpr char16_t kNoProperties[] = u"属性参数个数应大于0或没有指定属性参数个数！";

class ObjectTest : public ::testing::Test {
 protected:
  // Expects exactly one warning box with this text since the last check.
  void ExpectOneBox(std::u16string_view text) {
    // A failed ASSERT leaves this helper but not the calling test; it keeps the lines below from
    // indexing an empty list.
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    const testing::Box& box = boxes_.boxes()[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, u"错误");
    EXPECT_EQ(box.style, 48u);
    boxes_.Take();
  }
  void ExpectNoBox() { EXPECT_EQ(boxes_.Take(), std::vector<std::u16string>{}); }

  // Runs each accessor once and expects each to refuse with its box.
  void ExpectEveryAccessorRefuses(clsObject& object) {
    // A refused read gives Null, unlike a property that was built but not written, which reads as
    // Empty. Each call has its own check, so a box is tied to the accessor that showed it.
    EXPECT_TRUE(object.GetPropertyValue(1).is_null());
    ExpectOneBox(kNoProperties);
    EXPECT_EQ(object.GetPropertyName(1), u"");
    ExpectOneBox(kNoProperties);
    object.SetPropertyValue(Variant(u"v"), 1);
    ExpectOneBox(kNoProperties);
    object.SetPropertyName(u"n", 1);
    ExpectOneBox(kNoProperties);
  }

  testing::BoxRecorder boxes_;
  // Declared after boxes_, so the recorder is in place before the object is made and is destroyed
  // after the fixture lets the object go.
  Ref<clsObject> object_ = clsObject::Create();
};

TEST_F(ObjectTest, NewObjectHasNoPropertiesAndRefusesEveryAccessor) {
  EXPECT_EQ(object_->CurrentObjectPropertyCount(), 0);
  ExpectNoBox();
  ExpectEveryAccessorRefuses(*object_);
  // The refused setters stored nothing, and a default position refuses too.
  EXPECT_TRUE(object_->GetPropertyValue().is_null());
  ExpectOneBox(kNoProperties);
  EXPECT_EQ(object_->CurrentObjectPropertyCount(), 0);
}

TEST_F(ObjectTest, CountOfZeroOrLessIsStoredShowsItsBoxAndHidesTheProperties) {
  const int16_t counts[] = {0, -1, -2, -32768};
  for (int16_t count : counts) {
    SCOPED_TRACE(count);
    // Three live properties each round, so the refusals below come from the new count and not from
    // a list that was never built.
    object_->CurrentObjectPropertyCount(3);
    object_->SetPropertyName(u"kept?", 1);
    ExpectNoBox();

    object_->CurrentObjectPropertyCount(count);
    ExpectOneBox(kCountNotPositive);
    // The setter keeps even the count it complains about: after -2 the getter gives -2, not 3 or
    // 0.
    EXPECT_EQ(object_->CurrentObjectPropertyCount(), count);
    ExpectEveryAccessorRefuses(*object_);
  }
}

TEST_F(ObjectTest, PositiveCountBuildsFreshPropertiesWithoutABox) {
  const int16_t counts[] = {1, 3, 200};
  for (int16_t count : counts) {
    SCOPED_TRACE(count);
    object_->CurrentObjectPropertyCount(count);
    EXPECT_EQ(object_->CurrentObjectPropertyCount(), count);
    // p is an int16_t, so p <= count would hold for every value of p if count were 32767; the
    // counts in this list must stay below that.
    for (int16_t p = 1; p <= count; ++p) {
      EXPECT_EQ(object_->GetPropertyName(p), u"") << p;
      EXPECT_TRUE(object_->GetPropertyValue(p).is_empty()) << p;
    }
    ExpectNoBox();
  }
}

TEST_F(ObjectTest, PositionOutOfRangeAddressesTheLastPropertyWithoutABox) {
  object_->CurrentObjectPropertyCount(3);
  for (int16_t p = 1; p <= 3; ++p) {
    // Position p gets its digit as name and p * 10 as value, so position 2 holds "2" and 20, and a
    // read shows which property answered.
    const std::u16string name(1, static_cast<char16_t>(u'0' + p));
    object_->SetPropertyName(name, p);
    object_->SetPropertyValue(Variant(int32_t{p * 10}), p);
  }
  struct Case {
    int16_t given;
    int16_t used;
  };
  // Below 1 and above the count both lead to the last property: given 7 with a count of 3, the
  // name is "3" and the value 30.
  const Case cases[] = {{1, 1},  {2, 2},      {3, 3},  {0, 3},
                        {-1, 3}, {-32768, 3}, {4, 3},  {7, 3},
                        {32767, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(object_->GetPropertyName(c.given),
              std::u16string(1, static_cast<char16_t>(u'0' + c.used)));
    const Variant value = object_->GetPropertyValue(c.given);
    ASSERT_EQ(value.vt(), VT_I4);
    EXPECT_EQ(value.raw().lVal, c.used * 10);
  }
  ExpectNoBox();
}

TEST_F(ObjectTest, SettersOutOfRangeWriteTheLastProperty) {
  const int16_t given[] = {0, -5, 4, 32767};
  for (int16_t p : given) {
    SCOPED_TRACE(p);
    // Builds the list anew each round; otherwise a write from the round before could satisfy the
    // checks.
    object_->CurrentObjectPropertyCount(3);
    object_->SetPropertyName(u"last", p);
    object_->SetPropertyValue(Variant(u"v"), p);
    EXPECT_EQ(object_->GetPropertyName(3), u"last");
    EXPECT_EQ(object_->GetPropertyValue(3).string(), u"v");
    EXPECT_EQ(object_->GetPropertyName(1), u"");
    EXPECT_EQ(object_->GetPropertyName(2), u"");
    EXPECT_TRUE(object_->GetPropertyValue(2).is_empty());
  }
  object_->SetPropertyName(u"default");  // position left out
  EXPECT_EQ(object_->GetPropertyName(3), u"default");
  ExpectNoBox();
}

TEST_F(ObjectTest, RewritingTheCountDiscardsEveryNameAndValue) {
  // The same count, a smaller and a larger one. With 5, positions 1 to 3 held data before and 4
  // and 5 are new, yet all must read alike.
  const int16_t rewrites[] = {3 /* the same count */, 1, 5};
  for (int16_t count : rewrites) {
    SCOPED_TRACE(count);
    object_->CurrentObjectPropertyCount(3);
    for (int16_t p = 1; p <= 3; ++p) {
      object_->SetPropertyName(u"name", p);
      object_->SetPropertyValue(Variant(u"value"), p);
    }
    object_->CurrentObjectPropertyCount(count);
    EXPECT_EQ(object_->CurrentObjectPropertyCount(), count);
    for (int16_t p = 1; p <= count; ++p) {
      EXPECT_EQ(object_->GetPropertyName(p), u"") << p;
      EXPECT_TRUE(object_->GetPropertyValue(p).is_empty()) << p;
    }
  }
  ExpectNoBox();
}

TEST_F(ObjectTest, PositiveCountAfterARefusedOneGivesFreshProperties) {
  object_->CurrentObjectPropertyCount(2);
  object_->SetPropertyName(u"old", 1);
  object_->CurrentObjectPropertyCount(-2);
  ExpectOneBox(kCountNotPositive);
  // The same count as before the refusal, so a list kept behind the negative count would show
  // "old" again.
  object_->CurrentObjectPropertyCount(2);
  ExpectNoBox();
  EXPECT_EQ(object_->CurrentObjectPropertyCount(), 2);
  EXPECT_EQ(object_->GetPropertyName(1), u"");
  EXPECT_EQ(object_->GetPropertyName(2), u"");
  ExpectNoBox();
}

TEST_F(ObjectTest, NameAndValueAreIndependent) {
  object_->CurrentObjectPropertyCount(2);
  object_->SetPropertyName(u"named only", 1);
  object_->SetPropertyValue(Variant(u"valued only"), 2);
  EXPECT_TRUE(object_->GetPropertyValue(1).is_empty());
  EXPECT_EQ(object_->GetPropertyName(2), u"");
  EXPECT_EQ(object_->GetPropertyName(1), u"named only");
  EXPECT_EQ(object_->GetPropertyValue(2).string(), u"valued only");
  // Names need not be unique.
  object_->SetPropertyName(u"named only", 2);
  EXPECT_EQ(object_->GetPropertyName(2), u"named only");
  ExpectNoBox();
}

TEST_F(ObjectTest, ValuesOfEveryKindComeBackUnchanged) {
  // The int64_t value needs 41 bits, so a property that kept only the low 32 would give back 0.
  // Null and the empty string are values too and must not turn into Empty.
  const Variant values[] = {Variant(int16_t{-7}), Variant(int64_t{1} << 40), Variant(2.5),
                            Variant::Boolean(true), Variant::Currency(-15000),
                            Variant::Date(1.75), Variant::Null(), Variant::Error(5),
                            Variant(u"")};
  object_->CurrentObjectPropertyCount(static_cast<int16_t>(std::size(values)));
  for (size_t i = 0; i < std::size(values); ++i)
    object_->SetPropertyValue(values[i], static_cast<int16_t>(i + 1));
  for (size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(i);
    const Variant read = object_->GetPropertyValue(static_cast<int16_t>(i + 1));
    EXPECT_EQ(read.vt(), values[i].vt());
    if (read.is_string()) {
      EXPECT_EQ(read.string(), values[i].string());
    } else {
      // llVal compares eight payload bytes whatever the kind. Strings take the branch above, as a
      // copy has another pointer for the same text.
      EXPECT_EQ(read.raw().llVal, values[i].raw().llVal);
    }
  }
  ExpectNoBox();
}

// A property keeps its own copy: neither the caller's value nor a value read
// back can reach the stored one afterwards.
TEST_F(ObjectTest, StoredValueAndNameAreCopies) {
  object_->CurrentObjectPropertyCount(1);
  Variant given(u"stored");
  std::u16string name = u"name";
  object_->SetPropertyValue(given, 1);
  object_->SetPropertyName(name, 1);

  // Changes the caller's buffer in place, then the assignment to given releases it; a property
  // that shared the buffer would show X or read freed memory.
  BSTR given_text = given.raw().bstrVal;
  given_text[0] = u'X';
  given = Variant(int32_t{0});
  name[0] = u'X';
  EXPECT_EQ(object_->GetPropertyValue(1).string(), u"stored");
  EXPECT_EQ(object_->GetPropertyName(1), u"name");

  const Variant read = object_->GetPropertyValue(1);
  // read is const, but the characters its pointer leads to are not, so the copy's buffer can be
  // changed here.
  read.raw().bstrVal[0] = u'X';
  std::u16string read_name = object_->GetPropertyName(1);
  read_name[0] = u'X';
  EXPECT_EQ(object_->GetPropertyValue(1).string(), u"stored");
  EXPECT_EQ(object_->GetPropertyName(1), u"name");
}

TEST_F(ObjectTest, LargestCountBuilds32767Properties) {
  object_->CurrentObjectPropertyCount(32767);
  EXPECT_EQ(object_->CurrentObjectPropertyCount(), 32767);
  object_->SetPropertyName(u"first", 1);
  object_->SetPropertyName(u"middle", 16384);
  object_->SetPropertyName(u"last", 32767);
  object_->SetPropertyValue(Variant(u"end"));
  EXPECT_EQ(object_->GetPropertyName(1), u"first");
  EXPECT_EQ(object_->GetPropertyName(16384), u"middle");
  EXPECT_EQ(object_->GetPropertyName(0), u"last");
  EXPECT_EQ(object_->GetPropertyName(-1), u"last");
  EXPECT_EQ(object_->GetPropertyValue(32767).string(), u"end");
  EXPECT_TRUE(object_->GetPropertyValue(32766).is_empty());
  // Rebuilding the largest list discards all of it.
  object_->CurrentObjectPropertyCount(32767);
  EXPECT_EQ(object_->GetPropertyName(32767), u"");
  ExpectNoBox();
}

TEST(ObjectLifetime, AnObjectLivesWhileReferencedAndReleasesItsValues) {
  // Declared before object, so it outlives the references taken on it. It starts with one
  // reference of its own, which is why one stored value makes refs 2 once the temporary Variant is
  // gone.
  automation_testing::FakeUnknown held;

  Ref<clsObject> object = clsObject::Create();
  EXPECT_EQ(object->ref_count(), 1u);
  object->CurrentObjectPropertyCount(2);
  object->SetPropertyValue(Variant::Object(&held), 1);
  EXPECT_EQ(held.refs, 2u) << "the property holds its own reference";
  {
    const Variant read = object->GetPropertyValue(1);
    EXPECT_EQ(read.raw().punkVal, &held);
    EXPECT_EQ(held.refs, 3u);
  }
  object->CurrentObjectPropertyCount(1);  // starts over: the old value goes
  EXPECT_EQ(held.refs, 1u);

  object->SetPropertyValue(Variant::Object(&held), 1);
  EXPECT_EQ(held.refs, 2u);
  // Destroying the object must release the value still stored in it, taking refs from 2 back to 1.
  object = nullptr;  // the last reference
  EXPECT_EQ(held.refs, 1u);
}

}  // namespace
}  // namespace tavelind

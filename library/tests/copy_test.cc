/*
 * Runs clsKestrum::Copy in its two modes, a whole type or a single object, and checks where the
 * duplicate lands, what the cursor then points at and what must stay unchanged. Tables of short
 * layout strings feed ExpectCopy, which builds a fresh store per row and compares layout, cursor
 * and object addresses before and after. Further tests cover the independence of a duplicate, the
 * refused calls with their box and code, and the limit of 32767 types, objects or properties. Most
 * tests keep a BoxRecorder alive around the calls, so that a box is recorded and answered instead
 * of shown.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "box_recorder.h"
#include "content_access.h"
#include "store_content.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

using testing::BoxRecorder;
using testing::BuildLayout;
using testing::BuildStore;
using testing::CopyMoveFault;
using testing::Cursor;
using testing::CursorOf;
using testing::Dump;
using testing::ExpectCopyMoveFault;
using testing::IsDetached;
using testing::Layout;
using testing::ObjectsOf;
using testing::ObjectSpec;

// The texts say that there are no object types. They are compared character by character with what
// the box shows, so the punctuation counts too.
constexpr char16_t kNoTypes[] = u"没有任何对象类别！";
// Says that the argument is not valid and may only be left out or be one of the two option words.
constexpr char16_t kBadOption[] =
    u"非法的参数，该参数值仅能缺省或者为OnlyTypeIndex或OnlyObjectIndex！";
// Says that the type has no objects and that one should be added first.
constexpr char16_t kTypeIsEmpty[] = u"该类别没有任何对象，请先添加对象！";
// Says that the number of properties should be greater than 0. It is a warning: the count is
// stored all the same.
constexpr char16_t kCountNotPositive[] = u"属性参数个数应大于0！";

// Every object of the store, by identity, type by type.
std::vector<std::vector<const StoredObject*>> Identities(const clsKestrum& store) {
  // Keeps addresses, not contents, so that a source can be told from a duplicate that reads the
  // same. Indexes start at 0 here and at 1 in the store: object 3 of type 2 is out[1][2].
  std::vector<std::vector<const StoredObject*>> out;
  for (int t = 1; t <= store.types().Count(); ++t) out.push_back(ObjectsOf(store, t));
  return out;
}

// One copy and its expected outcome. Layouts write a letter per object and a bar between types, so
// "AB||C" is three types with the second empty. The cursor holds the number of types, the number
// of objects in the current type, and the current type and object indexes: {4, 3, 3, 2} would be
// object 2 of type 3, which has three objects, in a store of four types.
struct PositionCase {
  const char* label;
  const char16_t* layout;
  int16_t source_type, source_object, target_type, target_object;
  const char16_t* option;
  std::string expected_layout;
  Cursor expected_cursor;
  // Where the source object (the cursor's object) stood before the copy;
  // 0, 0 when the cursor must be a detached object.
  int current_type, current_object;
};

// Checks the current object twice: against its address from before the copy, which proves it is
// the source and not the duplicate, and against the position the cursor names afterwards, which
// proves the indexes followed the source when it moved up. The error code must stay 0 and no box
// may appear.
void ExpectCopy(const PositionCase& c) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = BuildLayout(c.layout);
  const auto before = Identities(*store);
  EXPECT_TRUE(store->Copy(c.source_type, c.source_object, c.target_type, c.target_object,
                          c.option))
      << c.label;
  EXPECT_EQ(Layout(*store), c.expected_layout) << c.label;
  EXPECT_EQ(CursorOf(*store), c.expected_cursor) << c.label;
  if (c.current_type == 0) {
    EXPECT_TRUE(IsDetached(*store)) << c.label;
  } else {
    // The source itself, not its duplicate.
    EXPECT_EQ(store->clsObject().get(), before[c.current_type - 1][c.current_object - 1])
        << c.label;
  }
  // Skipped when an index is 0, as after copying an empty type, because there is no item at that
  // position to compare.
  if (c.expected_cursor.type_index != 0 && c.expected_cursor.object_index != 0) {
    EXPECT_EQ(store->clsObject().get(), &store->types()
                                             .Item(c.expected_cursor.type_index)
                                             .objects()
                                             .Item(c.expected_cursor.object_index))
        << c.label << ": the cursor names where the source now stands";
  }
  EXPECT_EQ(store->ErrorCode(), 0) << c.label;
  EXPECT_TRUE(boxes.boxes().empty()) << c.label;
}

// With three types, a target of 1 to 3 puts the duplicate before that type, and other values, 0
// and negatives included, append it. A source outside 1 to 3 means the last type. The cursor stays
// with the source, so its type index grows by one when the target is at or before it: copying type
// 2 to target 2 leaves the source at 3, to target 3 leaves it at 2. The source object does not
// change what is copied; it picks the object the cursor names.
TEST(CopyType, PositionsAndCursor) {
  // Types: 1 = AB, 2 = CDE, 3 = F.
  const PositionCase cases[] = {
      {"all left out: the last type appended", u"AB|CDE|F", 0, 0, 0, 0, u"", "AB|CDE|F|F",
       {4, 1, 3, 1}, 3, 1},
      {"target equal to source: the source moves up", u"AB|CDE|F", 2, 0, 2, 0, u"",
       "AB|CDE|CDE|F", {4, 3, 3, 3}, 2, 3},
      {"target 1: everything moves up", u"AB|CDE|F", 2, 0, 1, 0, u"", "CDE|AB|CDE|F",
       {4, 3, 3, 3}, 2, 3},
      {"target after the source: the source stays", u"AB|CDE|F", 2, 0, 3, 0, u"",
       "AB|CDE|CDE|F", {4, 3, 2, 3}, 2, 3},
      {"target N+1 appends", u"AB|CDE|F", 2, 0, 4, 0, u"", "AB|CDE|F|CDE", {4, 3, 2, 3}, 2, 3},
      {"target above N+1 appends", u"AB|CDE|F", 2, 0, 5, 0, u"", "AB|CDE|F|CDE", {4, 3, 2, 3}, 2,
       3},
      {"target 32767 appends", u"AB|CDE|F", 2, 0, 32767, 0, u"", "AB|CDE|F|CDE", {4, 3, 2, 3}, 2,
       3},
      {"negative target appends", u"AB|CDE|F", 2, 0, -1, 0, u"", "AB|CDE|F|CDE", {4, 3, 2, 3}, 2,
       3},
      {"source left out, target 1", u"AB|CDE|F", 0, 0, 1, 0, u"", "F|AB|CDE|F", {4, 1, 4, 1}, 3,
       1},
      {"source above N is the last", u"AB|CDE|F", 9, 0, 0, 0, u"", "AB|CDE|F|F", {4, 1, 3, 1}, 3,
       1},
      {"negative source is the last", u"AB|CDE|F", -2, 0, 0, 0, u"", "AB|CDE|F|F", {4, 1, 3, 1},
       3, 1},
      {"source object names the cursor's object", u"AB|CDE|F", 2, 2, 0, 0, u"", "AB|CDE|F|CDE",
       {4, 3, 2, 2}, 2, 2},
      {"source object above M is the last", u"AB|CDE|F", 2, 7, 0, 0, u"", "AB|CDE|F|CDE",
       {4, 3, 2, 3}, 2, 3},
      {"negative source object is the last", u"AB|CDE|F", 2, -1, 1, 0, u"", "CDE|AB|CDE|F",
       {4, 3, 3, 3}, 2, 3},
      {"\"OnlyTypeIndex\" is type mode", u"AB|CDE|F", 1, 0, 1, 0, u"OnlyTypeIndex",
       "AB|AB|CDE|F", {4, 2, 2, 2}, 1, 2},
      {"target object has no effect", u"AB|CDE|F", 1, 1, 0, 1, u"", "AB|CDE|F|AB", {4, 2, 1, 1},
       1, 1},
      {"one type, all left out", u"AB", 0, 0, 0, 0, u"", "AB|AB", {2, 2, 1, 2}, 1, 2},
      {"empty source type, copied before itself", u"AB||C", 2, 0, 1, 0, u"", "|AB||C",
       {4, 0, 3, 0}, 0, 0},
      {"empty source type, appended", u"AB||C", 2, 1, 0, 0, u"", "AB||C|", {4, 0, 2, 0}, 0, 0},
  };
  for (const PositionCase& c : cases) ExpectCopy(c);
}

// The same rules applied within one type: a target object from 1 to the count goes before that
// object and other values append. Copying B of ABC to target 1 gives BABC, with the source now
// third. The target type is ignored, so the duplicate stays beside its source even when another
// type is named.
TEST(CopyObject, PositionsAndCursor) {
  // Types: 1 = XY, 2 = ABC.
  const PositionCase cases[] = {
      {"all left out: the last object appended", u"XY|ABC", 0, 0, 0, 0, u"OnlyObjectIndex",
       "XY|ABCC", {2, 4, 2, 3}, 2, 3},
      {"target equal to source: the source moves up", u"XY|ABC", 2, 2, 0, 2, u"OnlyObjectIndex",
       "XY|ABBC", {2, 4, 2, 3}, 2, 2},
      {"target 1", u"XY|ABC", 2, 2, 0, 1, u"OnlyObjectIndex", "XY|BABC", {2, 4, 2, 3}, 2, 2},
      {"target after the source: the source stays", u"XY|ABC", 2, 2, 0, 3, u"OnlyObjectIndex",
       "XY|ABBC", {2, 4, 2, 2}, 2, 2},
      {"target M+1 appends", u"XY|ABC", 2, 1, 0, 4, u"OnlyObjectIndex", "XY|ABCA", {2, 4, 2, 1},
       2, 1},
      {"target above M+1 appends", u"XY|ABC", 2, 1, 0, 5, u"OnlyObjectIndex", "XY|ABCA",
       {2, 4, 2, 1}, 2, 1},
      {"negative target appends", u"XY|ABC", 2, 1, 0, -3, u"OnlyObjectIndex", "XY|ABCA",
       {2, 4, 2, 1}, 2, 1},
      {"source object above M is the last", u"XY|ABC", 2, 9, 0, 1, u"OnlyObjectIndex", "XY|CABC",
       {2, 4, 2, 4}, 2, 3},
      {"target type names another type: the copy stays in the source type", u"XY|ABC", 2, 1, 1,
       1, u"OnlyObjectIndex", "XY|AABC", {2, 4, 2, 2}, 2, 1},
      {"first type", u"XY|ABC", 1, 1, 0, 0, u"OnlyObjectIndex", "XYX|ABC", {2, 3, 1, 1}, 1, 1},
      {"source type above N is the last", u"XY|ABC", 7, 1, 2, 0, u"OnlyObjectIndex", "XY|ABCA",
       {2, 4, 2, 1}, 2, 1},
      {"a type of one object", u"Z", 0, 0, 0, 1, u"OnlyObjectIndex", "ZZ", {1, 2, 1, 2}, 1, 1},
  };
  for (const PositionCase& c : cases) ExpectCopy(c);
}

// Makes one duplicate through each mode, then checks separateness at three levels: the object's
// address, the string buffers inside it, and later edits made from either side.
TEST(CopyIdentity, TheDuplicateSharesNothingWithItsSource) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = BuildStore({{
      {{u"name", Variant(u"value")}, {u"n", Variant(1.5)}},
      {{u"other", Variant(u"x")}},
  }});
  const auto before = Identities(*store);
  // Adds type 2 as a duplicate of type 1. The next call appends a duplicate of object 1 to type 1,
  // which then holds three objects, while type 2 keeps the two it was given.
  ASSERT_TRUE(store->Copy(0, 0, 0, 0, u""));  // the whole type
  ASSERT_TRUE(store->Copy(1, 1, 0, 0, u"OnlyObjectIndex"));
  const auto after = Identities(*store);
  // The sources are where they were; every duplicate is a new instance.
  EXPECT_EQ(std::vector<const StoredObject*>(after[0].begin(), after[0].begin() + 2), before[0]);
  // Addresses from before the copies. The third object of type 1 and both objects of type 2 must
  // not be among them.
  std::unordered_set<const StoredObject*> originals(before[0].begin(), before[0].end());
  EXPECT_EQ(originals.count(after[0][2]), 0u);
  for (const StoredObject* o : after[1]) EXPECT_EQ(originals.count(o), 0u);

  const StoredObject& source = *before[0][0];
  // Both are duplicates of object 1 of type 1, one made by each mode, so the same expectations
  // hold for the two.
  for (const StoredObject* copy : {&store->types().Item(1).objects().Item(3),
                                &store->types().Item(2).objects().Item(1)}) {
    ASSERT_EQ(copy->CurrentObjectPropertyCount(), 2);
    EXPECT_EQ(copy->GetPropertyName(1), u"name");
    EXPECT_EQ(copy->GetPropertyValue(1).string(), u"value");
    EXPECT_EQ(copy->GetPropertyValue(2).raw().dblVal, 1.5);
    // Not even the string's buffer is shared.
    EXPECT_NE(copy->PropertyValueAt(1).raw().bstrVal, source.PropertyValueAt(1).raw().bstrVal);
  }

  // Changes to a duplicate leave the source alone, and the reverse.
  clsObject& original = *internal::ContentAccess::Object(*store, 1, 1);
  clsObject& object_copy = *internal::ContentAccess::Object(*store, 1, 3);
  clsObject& type_copy = *internal::ContentAccess::Object(*store, 2, 1);
  // Changes a name, a value and the count, so that sharing in any of the three would show up in
  // the original.
  type_copy.SetPropertyName(u"renamed", 1);
  type_copy.SetPropertyValue(Variant(u"changed"), 1);
  type_copy.CurrentObjectPropertyCount(5);
  EXPECT_EQ(original.CurrentObjectPropertyCount(), 2);
  EXPECT_EQ(original.GetPropertyName(1), u"name");
  EXPECT_EQ(original.GetPropertyValue(1).string(), u"value");
  original.SetPropertyName(u"source renamed", 2);
  original.SetPropertyValue(Variant(u"source changed"), 1);
  // Cuts the original down to one property. The duplicate must still have its second one, under
  // its old name.
  original.CurrentObjectPropertyCount(1);
  EXPECT_EQ(object_copy.CurrentObjectPropertyCount(), 2);
  EXPECT_EQ(object_copy.GetPropertyName(2), u"n");
  EXPECT_EQ(object_copy.GetPropertyValue(1).string(), u"value");
  EXPECT_EQ(type_copy.CurrentObjectPropertyCount(), 5);
  EXPECT_TRUE(boxes.boxes().empty());
}

// The three objects have property counts of 0, 1 and -2. A copy takes over each count as it is and
// raises the warning once for each count that is not positive, without failing.
TEST(CopyIdentity, ObjectsWithoutPropertiesCopyTheirCountWithTheObjectsWarning) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = BuildStore({{{}, {{u"a", Variant(u"1")}}, {{u"b", Variant(u"2")}}}});
  // Setting the negative count raises the warning itself. It is taken off the recorder at once, so
  // that the later check sees just the boxes from the copy.
  internal::ContentAccess::Object(*store, 1, 3)->CurrentObjectPropertyCount(-2);
  ASSERT_EQ(boxes.Take().size(), 1u);
  // Leaves an error code behind on purpose, to show further down that a successful copy does not
  // clear it. The box from this call is discarded.
  store->Choose(5, 5, Variant(u"bad"));  // code 10, kept through the copy
  boxes.Take();
  ASSERT_TRUE(store->Copy());
  // Two boxes for three objects: the ones with counts 0 and -2 warn, the one with a single
  // property does not.
  EXPECT_EQ(boxes.Take(), (std::vector<std::u16string>{kCountNotPositive, kCountNotPositive}));
  const auto& copies = store->types().Item(2).objects();
  ASSERT_EQ(copies.Count(), 3);
  EXPECT_EQ(copies.Item(1).CurrentObjectPropertyCount(), 0);
  EXPECT_EQ(copies.Item(2).CurrentObjectPropertyCount(), 1);
  EXPECT_EQ(copies.Item(2).GetPropertyValue(1).string(), u"1");
  EXPECT_EQ(copies.Item(3).CurrentObjectPropertyCount(), -2);
  EXPECT_EQ(CursorOf(*store), (Cursor{2, 3, 1, 3}));
  EXPECT_EQ(store->ErrorCode(), 10);

  // In object mode one object is duplicated, here the one without properties, so there is one box.
  ASSERT_TRUE(store->Copy(1, 1, 0, 0, u"OnlyObjectIndex"));
  EXPECT_EQ(boxes.Take(), (std::vector<std::u16string>{kCountNotPositive}));
  EXPECT_EQ(store->types().Item(1).objects().Item(4).CurrentObjectPropertyCount(), 0);
}

// Objects filled in the ways that leave their text differently laid out:
// fresh, with names and values overwritten (dead text), grown past their
// first room, with strings of their own (short and long), numbers, and
// more properties than keep their hashes in the object. A copy must read
// the same, share no string, and be found by a search just as its source.
TEST(CopyIdentity, EveryLayoutOfTheSourceCopiesWhole) {
  const std::u16string long_text(1500, u'x');
  // A named way to fill an object. The fill functions capture nothing, which lets them be plain
  // function pointers, and so the long text is passed in as a parameter.
  struct Shape {
    const char* label;
    int16_t count;
    void (*fill)(clsObject& o, int16_t count, const std::u16string& long_text);
  };
  const Shape shapes[] = {
      {"fresh", 4,
       [](clsObject& o, int16_t n, const std::u16string&) {
         for (int16_t p = 1; p <= n; ++p) {
           // Names run from "n1" to "n4". The digit is made by adding p to '0', so this shape must
           // keep its count below 10.
           o.SetPropertyName(u"n" + std::u16string(1, char16_t(u'0' + p)), p);
           o.SetPropertyText(u"value " + std::u16string(p, u'v'), p);
         }
       }},
      {"overwritten", 4,
       [](clsObject& o, int16_t n, const std::u16string&) {
         // Each round writes longer text than the one before: for property 1 the value has one,
         // then three, then five letters after "text". Earlier text is thus replaced by something
         // of another length.
         for (int round = 0; round < 3; ++round) {
           for (int16_t p = 1; p <= n; ++p) {
             o.SetPropertyName(u"name" + std::u16string(round + p, u'a'), p);
             o.SetPropertyText(u"text" + std::u16string(2 * round + p, u'b'), p);
           }
         }
       }},
      {"own strings and numbers", 5,
       [](clsObject& o, int16_t n, const std::u16string& long_text) {
         o.SetPropertyName(u"short", 1);
         o.SetPropertyValue(Variant(u"a string of its own"), 1);
         o.SetPropertyName(u"long", 2);
         o.SetPropertyText(long_text, 2);
         o.SetPropertyName(u"number", 3);
         o.SetPropertyValue(Variant(int32_t{42}), 3);
         o.SetPropertyName(u"odd", 4);  // an odd-length name before a string
         o.SetPropertyText(u"after an odd name", 4);
         // The last property, 5, gets a number and no name, so the search at the end also runs on
         // an object whose final property was never named.
         o.SetPropertyValue(Variant(2.5), n);
       }},
      {"more than eight", 20,
       [](clsObject& o, int16_t n, const std::u16string&) {
         for (int16_t p = 1; p <= n; ++p) {
           o.SetPropertyName(u"p" + std::u16string(p, u'q'), p);
           o.SetPropertyText(u"v" + std::u16string(p, u'w'), p);
         }
       }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    Ref<clsKestrum> store = clsKestrum::Create();
    // No BoxRecorder is installed in this test, so the fault mode is set before the store is used.
    store->SetFaultMode(FaultMode::kQuiet);
    store->AddNew();
    store->AddNew(1, -1);
    // The count has to be set before filling, because it decides which property positions exist.
    store->clsObject()->CurrentObjectPropertyCount(shape.count);
    shape.fill(*store->clsObject(), shape.count, long_text);
    ASSERT_TRUE(store->Copy(1, 1, 0, 0, u""));
    const StoredObject& source = store->types().Item(1).objects().Item(1);
    const StoredObject& copy = store->types().Item(2).objects().Item(1);
    ASSERT_EQ(copy.CurrentObjectPropertyCount(), shape.count);
    for (int16_t p = 1; p <= shape.count; ++p) {
      SCOPED_TRACE("property " + std::to_string(p));
      EXPECT_EQ(copy.PropertyNameAt(p), source.PropertyNameAt(p));
      // Hashes are compared as well as text, since equal strings with differing stored hashes
      // would not show up in a comparison of the text.
      EXPECT_EQ(copy.NameHashAt(p), source.NameHashAt(p));
      EXPECT_EQ(copy.ValueHashAt(p), source.ValueHashAt(p));
      const VARIANT& a = copy.PropertyValueAt(p).raw();
      const VARIANT& b = source.PropertyValueAt(p).raw();
      // The types must agree before a member of the VARIANT union is read, so a mismatch stops
      // here.
      ASSERT_EQ(a.vt, b.vt);
      if (a.vt == VT_BSTR) {
        EXPECT_EQ(copy.PropertyValueAt(p).string(), source.PropertyValueAt(p).string());
        EXPECT_NE(a.bstrVal, b.bstrVal);
      }
    }
    // The copy (type 2) is found by its last property, the source left out.
    const int16_t last = shape.count;
    // Starting at type 2 passes over the source in type 1, so a hit can only be the duplicate. The
    // result is the position of the matching property, and the cursor must have moved to type 2.
    EXPECT_EQ(store->Search(source.GetPropertyValue(last), source.GetPropertyName(last), 2), last);
    EXPECT_EQ(store->CurrentTypeIndex(), 2);
    // A change to the copy's text leaves the source's alone.
    store->Choose(2, 1);
    // Choose has just made the duplicate the current object, so this edit goes to it; the source
    // is then read through the reference taken earlier.
    store->clsObject()->SetPropertyText(u"changed", 1);
    EXPECT_NE(source.PropertyValueAt(1).string(), u"changed");
  }
}

// Each row gives a layout, a source type, an option, and the expected code and text. A null layout
// stands for a store with no types. Option words must match exactly, in letter case, blanks and
// length.
TEST(CopyFaults, BoxCodeAndCursorResetLeaveTheListsAlone) {
  // The order of the checks shows in the third row: with no types, a wrong option still gives code
  // 2, not 14. The row with a trailing NUL passes a length of 14 for a word of 13 letters, since
  // otherwise the string would end at the NUL and be a valid option. In "AB||C|" types 2 and 4 are
  // empty, so source 2 and source 0, the last type, both give code 11.
  const CopyMoveFault cases[] = {
      {"no types, type mode", nullptr, 0, u"", 2, kNoTypes},
      {"no types, object mode", nullptr, 1, u"OnlyObjectIndex", 2, kNoTypes},
      {"no types comes before the option", nullptr, 0, u"bogus", 2, kNoTypes},
      {"option in other letter case", u"AB|C", 0, u"onlyobjectindex", 14, kBadOption},
      {"option with a leading blank", u"AB|C", 0, u" OnlyObjectIndex", 14, kBadOption},
      {"option with a trailing blank", u"AB|C", 0, u"OnlyTypeIndex ", 14, kBadOption},
      {"option with a trailing NUL", u"AB|C", 0, std::u16string(u"OnlyTypeIndex\0", 14), 14,
       kBadOption},
      {"part of an option", u"AB|C", 0, u"Only", 14, kBadOption},
      {"option with one letter changed", u"AB|C", 0, u"OnlyTypeindex", 14, kBadOption},
      {"object mode on an empty type", u"AB||C|", 2, u"OnlyObjectIndex", 11, kTypeIsEmpty},
      {"object mode, last type empty", u"AB||C|", 0, u"OnlyObjectIndex", 11, kTypeIsEmpty},
  };
  for (const CopyMoveFault& c : cases) {
    ExpectCopyMoveFault(c, [](clsKestrum& s, int16_t type, const std::u16string& option) {
      // Asks for target type 1 and target object 1, both valid positions where the layout has
      // them, so that the refusal comes from the source or the option.
      return s.Copy(type, 1, 1, 1, option);
    });
  }
}

// The code is stored depending on the button: Cancel leaves it at 0, OK sets 14. The two
// successful copies afterwards must leave the 14 in place, so a nonzero code does not mean that
// the latest call failed.
TEST(CopyFaults, CodeKeptOnlyWhenTheBoxAnswersOkAndThroughSuccesses) {
  BoxRecorder boxes(IDCANCEL);
  Ref<clsKestrum> store = BuildLayout(u"AB");
  EXPECT_FALSE(store->Copy(0, 0, 0, 0, u"x"));
  EXPECT_EQ(store->ErrorCode(), 0);
  boxes.set_answer(IDOK);
  EXPECT_FALSE(store->Copy(0, 0, 0, 0, u"x"));
  EXPECT_EQ(store->ErrorCode(), 14);
  EXPECT_TRUE(store->Copy());
  EXPECT_TRUE(store->Copy(0, 0, 0, 0, u"OnlyObjectIndex"));
  EXPECT_EQ(store->ErrorCode(), 14);
}

// A store of `types` types; the last holds `objects` objects, each with one
// property holding its position.
Ref<clsKestrum> NumberedStore(int types, int objects) {
  Ref<clsKestrum> store = clsKestrum::Create();
  // These types start empty. The objects added below go to the last type, because a type index of
  // 0 means the last one.
  for (int t = 0; t < types; ++t) EXPECT_TRUE(store->AddNew(0, 0));
  for (int o = 1; o <= objects; ++o) {
    EXPECT_TRUE(store->AddNew(0, -1));
    // AddNew makes the new object current, so clsObject refers to the one just added.
    store->clsObject()->CurrentObjectPropertyCount(1);
    store->clsObject()->SetPropertyValue(Variant(int32_t{o}), 1);
  }
  return store;
}

// The limit is reported by an exception, not by a box and a code. Layout, contents, cursor and
// current object must be as before, which means the copy has to find out that there is no room
// before it changes anything.
void ExpectOverflowChangesNothing(clsKestrum& store, int16_t source_type,
                                  std::u16string_view option) {
  BoxRecorder boxes;
  const std::string before = Dump(store);
  const Cursor cursor = CursorOf(store);
  const clsObject* current = store.clsObject().get();
  // A try block instead of EXPECT_THROW, so that the code carried by the exception can be checked
  // too. A copy that returns normally reaches ADD_FAILURE.
  try {
    store.Copy(source_type, 0, 0, 0, option);
    ADD_FAILURE() << "the copy should have overflowed";
  } catch (const OverflowError& e) {
    EXPECT_EQ(e.code(), static_cast<int32_t>(0x800A0006));
  }
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(store.ErrorCode(), 0);
  EXPECT_EQ(CursorOf(store), cursor);
  EXPECT_EQ(store.clsObject().get(), current);
  EXPECT_EQ(Dump(store), before);
}

// The store is full of types. The first call copies the last type, which has two objects; the
// second copies type 1, which is empty. Both need one type too many, whatever the source holds.
TEST(CopyBounds, TheThirtyTwoThousandSevenHundredSixtyEighthTypeOverflows) {
  Ref<clsKestrum> store = NumberedStore(kMaxCount, 2);
  ExpectOverflowChangesNothing(*store, 0, u"");
  ExpectOverflowChangesNothing(*store, 1, u"OnlyTypeIndex");
  EXPECT_EQ(store->types().Count(), kMaxCount);
}

// Type 2 is full and type 1 is empty. The limit applies to each list by itself, so copying type 1
// still succeeds and gives a third type.
TEST(CopyBounds, TheThirtyTwoThousandSevenHundredSixtyEighthObjectOverflows) {
  Ref<clsKestrum> store = NumberedStore(2, kMaxCount);
  ExpectOverflowChangesNothing(*store, 2, u"OnlyObjectIndex");
  EXPECT_EQ(store->types().Item(2).objects().Count(), kMaxCount);
  // Another type still takes copies.
  BoxRecorder boxes;
  EXPECT_TRUE(store->Copy(1, 0, 0, 0, u""));
  EXPECT_EQ(store->TypeCount(), 3);
}

// Starts one below the limit, so that a single copy reaches 32767 exactly. With target 1 the
// source, type 32766, moves up to 32767, and the cursor must follow it to the highest index there
// is.
TEST(CopyBounds, CopiesReachingThirtyTwoThousandSevenHundredSixtySevenSucceed) {
  BoxRecorder boxes;
  Ref<clsKestrum> types = NumberedStore(kMaxCount - 1, 1);
  EXPECT_TRUE(types->Copy(0, 0, 1, 0, u""));
  EXPECT_EQ(types->TypeCount(), kMaxCount);
  EXPECT_EQ(types->CurrentTypeIndex(), kMaxCount);

  Ref<clsKestrum> objects = NumberedStore(1, kMaxCount - 1);
  EXPECT_TRUE(objects->Copy(0, 1, 0, 0, u"OnlyObjectIndex"));
  EXPECT_EQ(objects->CurrentTypeObjectsCount(), kMaxCount);
  // The appended duplicate stands last but came from object 1, so it holds 1 and not its own
  // position.
  EXPECT_EQ(objects->types().Item(1).objects().Item(kMaxCount).GetPropertyValue(1).raw().lVal, 1);
}

// Copying a full type needs as many new objects as it holds. Since object o was given the value o,
// reading o back at position o shows that none was lost, repeated or put out of order.
TEST(CopyBounds, ATypeOfThirtyTwoThousandSevenHundredSixtySevenObjectsCopiesInFull) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = NumberedStore(1, kMaxCount);
  ASSERT_TRUE(store->Copy());
  EXPECT_EQ(CursorOf(*store), (Cursor{2, kMaxCount, 1, kMaxCount}));
  const auto sources = ObjectsOf(*store, 1);
  const auto copies = ObjectsOf(*store, 2);
  ASSERT_EQ(copies.size(), static_cast<size_t>(kMaxCount));
  std::unordered_set<const StoredObject*> originals(sources.begin(), sources.end());
  // The counter is an int: an int16_t could not pass 32767, so the loop condition would stay true.
  for (int o = 1; o <= kMaxCount; ++o) {
    const StoredObject& copy = *copies[static_cast<size_t>(o - 1)];
    ASSERT_EQ(originals.count(&copy), 0u) << o;
    ASSERT_EQ(copy.CurrentObjectPropertyCount(), 1) << o;
    ASSERT_EQ(copy.PropertyValueAt(1).raw().lVal, o) << o;
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// The same limit for properties. Names go through 26 letters and values hold the property's
// position, so a property copied to the wrong place shows in its value.
TEST(CopyBounds, AnObjectOfThirtyTwoThousandSevenHundredSixtySevenPropertiesCopiesInFull) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = NumberedStore(1, 1);
  // This reference is used again after the copy, so the source must stay at the same address when
  // an object is inserted in front of it.
  StoredObject& source = *store->clsObject()->AsStored();
  source.CurrentObjectPropertyCount(kMaxCount);
  for (int p = 1; p <= kMaxCount; ++p) {
    const auto q = static_cast<int16_t>(p);
    source.SetPropertyName(u"p" + std::u16string(1, static_cast<char16_t>(u'A' + p % 26)), q);
    source.SetPropertyValue(Variant(int32_t{p}), q);
  }
  // Target 1 puts the duplicate before its source, so item 1 is now the copy and the source has
  // become item 2, where the cursor is expected.
  ASSERT_TRUE(store->Copy(0, 0, 1, 1, u"OnlyObjectIndex"));
  EXPECT_EQ(CursorOf(*store), (Cursor{1, 2, 1, 2}));
  const StoredObject& copy = store->types().Item(1).objects().Item(1);
  ASSERT_NE(&copy, &source);
  ASSERT_EQ(copy.CurrentObjectPropertyCount(), kMaxCount);
  for (int p = 1; p <= kMaxCount; ++p) {
    const auto q = static_cast<int16_t>(p);
    ASSERT_EQ(copy.PropertyNameAt(q), source.PropertyNameAt(q)) << p;
    ASSERT_EQ(copy.PropertyValueAt(q).raw().lVal, p) << p;
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace tavelind

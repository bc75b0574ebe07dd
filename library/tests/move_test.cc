/*
 * Checks clsKestrum::Move, which moves a whole type among the types or one object inside its type,
 * along with the cursor, error code and message boxes that go with it. Many stores are built from
 * a layout string in which | separates types and a letter stands for an object: A|BC||DEF has four
 * types, the third empty. The position tables run through ExpectMove, which compares addresses
 * from before and after the call as well as the layout. Other tests follow references through
 * moves, feed bad input, and move elements of lists filled to kMaxCount. Positions count from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "content_access.h"
#include "store_content.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

using testing::BoxRecorder;
using testing::BuildLayout;
using testing::CopyMoveFault;
using testing::Cursor;
using testing::CursorOf;
using testing::Dump;
using testing::ExpectCopyMoveFault;
using testing::IsDetached;
using testing::Layout;
using testing::ObjectsOf;

// Says that there are no object types at all; the fault table pairs it with code 2.
constexpr char16_t kNoTypes[] = u"没有任何对象类别！";
// Says that the argument may only be left out or be OnlyTypeIndex or OnlyObjectIndex; goes with
// code 14.
constexpr char16_t kBadOption[] =
    u"非法的参数，该参数值仅能缺省或者为OnlyTypeIndex或OnlyObjectIndex！";
// Says that the type has no objects and asks for one to be added first; goes with code 11, in
// object mode.
constexpr char16_t kTypeIsEmpty[] = u"该类别没有任何对象，请先添加对象！";

// One row of a position table. expected_cursor holds the type count, the object count of the
// current type, the type index and the object index, all after the move. Moving type 2 of
// A|BC||DEF to 3 gives A||BC|DEF and {4, 2, 3, 2}, while current_type and current_object are 2, 2,
// because C stood there before.
struct PositionCase {
  const char* label;
  const char16_t* layout;
  int16_t source_type, source_object, target_type, target_object;
  const char16_t* option;
  std::string expected_layout;
  Cursor expected_cursor;
  // Where the cursor's object stood before the move; 0, 0 for a detached object.
  int current_type, current_object;
};

// Records the address of each type and object, makes the move, then checks the layout, the cursor
// and finally the addresses. The layout alone could not tell a moved object from a new one with
// the same letter.
void ExpectMove(const PositionCase& c) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = BuildLayout(c.layout);
  // Filled before the move, because current_type and current_object refer to the old order. The
  // outer index is the type less one, the inner the object less one.
  std::vector<std::vector<const StoredObject*>> before;
  std::vector<const ObjectType*> types_before;
  for (int t = 1; t <= store->types().Count(); ++t) {
    before.push_back(ObjectsOf(*store, t));
    types_before.push_back(&store->types().Item(t));
  }
  EXPECT_TRUE(store->Move(c.source_type, c.source_object, c.target_type, c.target_object,
                          c.option))
      << c.label;
  EXPECT_EQ(Layout(*store), c.expected_layout) << c.label;
  EXPECT_EQ(CursorOf(*store), c.expected_cursor) << c.label;
  if (c.current_type == 0) {
    EXPECT_TRUE(IsDetached(*store)) << c.label;
  } else {
    // Ties the cursor to an instance: the object must be the one that stood at the old position,
    // and the next check finds it at the new one.
    EXPECT_EQ(store->clsObject().get(), before[c.current_type - 1][c.current_object - 1])
        << c.label;
    EXPECT_EQ(store->clsObject().get(), &store->types()
                                             .Item(c.expected_cursor.type_index)
                                             .objects()
                                             .Item(c.expected_cursor.object_index))
        << c.label << ": the cursor names where the object now stands";
  }
  // Nothing created, nothing destroyed: the same type lists holding the same
  // objects, only in another order.
  std::vector<const ObjectType*> types_after;
  // Flattened over all types and sorted by address below, so that order drops out and a lost,
  // added or replaced instance still shows up as a difference.
  std::vector<const StoredObject*> all_before, all_after;
  for (int t = 1; t <= store->types().Count(); ++t) {
    types_after.push_back(&store->types().Item(t));
    for (const StoredObject* o : ObjectsOf(*store, t)) all_after.push_back(o);
  }
  for (const auto& type : before) all_before.insert(all_before.end(), type.begin(), type.end());
  std::sort(types_before.begin(), types_before.end());
  std::sort(types_after.begin(), types_after.end());
  std::sort(all_before.begin(), all_before.end());
  std::sort(all_after.begin(), all_after.end());
  EXPECT_EQ(types_after, types_before) << c.label;
  EXPECT_EQ(all_after, all_before) << c.label;
  EXPECT_EQ(store->ErrorCode(), 0) << c.label;
  EXPECT_TRUE(boxes.boxes().empty()) << c.label;
}

// Type mode, chosen by an empty option or OnlyTypeIndex. A source or target outside 1 to 4 means
// the last type. The target object picks the cursor's object inside the moved type, with 0, a
// negative or too large a number meaning its last: moving DEF to 2 with target object 2 puts the
// cursor on E, with 9 on F. An empty type leaves the cursor detached with object index 0.
TEST(MoveType, PositionsAndCursor) {
  // Types: 1 = A, 2 = BC, 3 = empty, 4 = DEF.
  const PositionCase cases[] = {
      {"all left out: the last type stays", u"A|BC||DEF", 0, 0, 0, 0, u"", "A|BC||DEF",
       {4, 3, 4, 3}, 4, 3},
      {"first to the end (target left out)", u"A|BC||DEF", 1, 0, 0, 0, u"", "BC||DEF|A",
       {4, 1, 4, 1}, 1, 1},
      {"first, negative target", u"A|BC||DEF", 1, 0, -1, 0, u"", "BC||DEF|A", {4, 1, 4, 1}, 1, 1},
      {"first, target N", u"A|BC||DEF", 1, 0, 4, 0, u"", "BC||DEF|A", {4, 1, 4, 1}, 1, 1},
      {"first, target N+1", u"A|BC||DEF", 1, 0, 5, 0, u"", "BC||DEF|A", {4, 1, 4, 1}, 1, 1},
      {"first, target 32767", u"A|BC||DEF", 1, 0, 32767, 0, u"", "BC||DEF|A", {4, 1, 4, 1}, 1, 1},
      {"last to the front", u"A|BC||DEF", 4, 0, 1, 0, u"", "DEF|A|BC|", {4, 3, 1, 3}, 4, 3},
      {"one place down", u"A|BC||DEF", 2, 0, 3, 0, u"", "A||BC|DEF", {4, 2, 3, 2}, 2, 2},
      {"one place up", u"A|BC||DEF", 3, 0, 2, 0, u"", "A||BC|DEF", {4, 0, 2, 0}, 0, 0},
      {"onto its own place", u"A|BC||DEF", 2, 0, 2, 0, u"", "A|BC||DEF", {4, 2, 2, 2}, 2, 2},
      {"an empty type", u"A|BC||DEF", 3, 0, 1, 0, u"", "|A|BC|DEF", {4, 0, 1, 0}, 0, 0},
      {"source above N is the last", u"A|BC||DEF", 9, 0, 1, 0, u"", "DEF|A|BC|", {4, 3, 1, 3}, 4,
       3},
      {"target object names the cursor's object", u"A|BC||DEF", 4, 0, 2, 2, u"", "A|DEF|BC|",
       {4, 3, 2, 2}, 4, 2},
      {"target object above K is the last", u"A|BC||DEF", 4, 0, 2, 9, u"", "A|DEF|BC|",
       {4, 3, 2, 3}, 4, 3},
      {"negative target object is the last", u"A|BC||DEF", 4, 0, 2, -1, u"", "A|DEF|BC|",
       {4, 3, 2, 3}, 4, 3},
      {"source object has no effect", u"A|BC||DEF", 4, 1, 2, 0, u"", "A|DEF|BC|", {4, 3, 2, 3}, 4,
       3},
      {"\"OnlyTypeIndex\" is type mode", u"A|BC||DEF", 1, 0, 2, 1, u"OnlyTypeIndex",
       "BC|A||DEF", {4, 1, 2, 1}, 1, 1},
      {"one type stays at 1", u"XY", 1, 0, 7, 1, u"", "XY", {1, 2, 1, 1}, 1, 1},
      {"one type, all left out", u"XY", 0, 0, 0, 0, u"", "XY", {1, 2, 1, 2}, 1, 2},
  };
  for (const PositionCase& c : cases) ExpectMove(c);
}

// Object mode stays inside the source type, and the target type is ignored. The target is the
// final place, counted after the object has been taken out: moving 2 to 4 in ABCDE leaves ACDE,
// and B goes in as the fourth, giving ACDBE. Numbers outside the type's range mean its last object
// or place, and source type 0 means the last type.
TEST(MoveObject, PositionsAndCursor) {
  // Types: 1 = XY, 2 = ABCDE.
  const PositionCase cases[] = {
      {"2 to 4", u"XY|ABCDE", 2, 2, 0, 4, u"OnlyObjectIndex", "XY|ACDBE", {2, 5, 2, 4}, 2, 2},
      {"4 to 2", u"XY|ABCDE", 2, 4, 0, 2, u"OnlyObjectIndex", "XY|ADBCE", {2, 5, 2, 2}, 2, 4},
      {"3 to 3", u"XY|ABCDE", 2, 3, 0, 3, u"OnlyObjectIndex", "XY|ABCDE", {2, 5, 2, 3}, 2, 3},
      {"all left out: the last object stays", u"XY|ABCDE", 0, 0, 0, 0, u"OnlyObjectIndex",
       "XY|ABCDE", {2, 5, 2, 5}, 2, 5},
      {"first to the end (target left out)", u"XY|ABCDE", 2, 1, 0, 0, u"OnlyObjectIndex",
       "XY|BCDEA", {2, 5, 2, 5}, 2, 1},
      {"target M+1 is the last place", u"XY|ABCDE", 2, 1, 0, 6, u"OnlyObjectIndex", "XY|BCDEA",
       {2, 5, 2, 5}, 2, 1},
      {"negative target is the last place", u"XY|ABCDE", 2, 1, 0, -1, u"OnlyObjectIndex",
       "XY|BCDEA", {2, 5, 2, 5}, 2, 1},
      {"last to the front", u"XY|ABCDE", 2, 0, 0, 1, u"OnlyObjectIndex", "XY|EABCD",
       {2, 5, 2, 1}, 2, 5},
      {"source object above M is the last", u"XY|ABCDE", 2, 8, 0, 2, u"OnlyObjectIndex",
       "XY|AEBCD", {2, 5, 2, 2}, 2, 5},
      {"target type has no effect", u"XY|ABCDE", 2, 1, 1, 2, u"OnlyObjectIndex", "XY|BACDE",
       {2, 5, 2, 2}, 2, 1},
      {"first type", u"XY|ABCDE", 1, 1, 2, 2, u"OnlyObjectIndex", "YX|ABCDE", {2, 2, 1, 2}, 1, 1},
      {"a type of one object", u"Z|AB", 1, 1, 0, 3, u"OnlyObjectIndex", "Z|AB", {2, 1, 1, 1}, 1,
       1},
  };
  for (const PositionCase& c : cases) ExpectMove(c);
}

// Holds references across one object move and one type move, and checks that they still name the
// same instances with their properties intact.
TEST(MoveIdentity, ReferencesFollowTheMovedElement) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = BuildLayout(u"XY|ABCDE");
  Ref<clsObject> b = internal::ContentAccess::Object(*store, 2, 2);
  // Two properties, so that a name and values of different kinds travel with the object.
  b->CurrentObjectPropertyCount(2);
  b->SetPropertyValue(Variant(u"B"), 1);
  b->SetPropertyName(u"name", 2);
  b->SetPropertyValue(Variant(2.5), 2);
  ASSERT_TRUE(store->Move(2, 2, 0, 4, u"OnlyObjectIndex"));
  EXPECT_EQ(&store->types().Item(2).objects().Item(4), b.get());
  EXPECT_EQ(store->clsObject(), b);
  EXPECT_EQ(b->CurrentObjectPropertyCount(), 2);
  EXPECT_EQ(b->GetPropertyName(2), u"name");
  EXPECT_EQ(b->GetPropertyValue(2).raw().dblVal, 2.5);

  // A type moves as the same list: its objects are the same instances, in order.
  const Ref<const ObjectType> moved(&store->types().Item(2));
  // Taken after the object move, so it lists A, C, D, B, E. The comparison below is unsorted and
  // therefore checks the order too.
  const auto objects = ObjectsOf(*store, 2);
  ASSERT_TRUE(store->Move(2, 0, 1, 0, u""));
  EXPECT_EQ(&store->types().Item(1), moved.get());
  EXPECT_EQ(ObjectsOf(*store, 1), objects);
  // Both moves show here: B went to place 4, then its type went to the front.
  EXPECT_EQ(Layout(*store), "ACDBE|XY");
  EXPECT_TRUE(boxes.boxes().empty());
}

// A null layout means a store without types. Missing types are reported before the option is
// looked at, so a misspelled option on such a store gives 2 and not 14. Type -1 means the last
// type, which is the empty one in AB|C|.
TEST(MoveFaults, BoxCodeAndCursorResetLeaveTheListsAlone) {
  // The option must match exactly, in letter case and length. OnlyObjectIndex has 15 characters,
  // so the length 16 in the NUL row makes the terminator part of the string; without an explicit
  // length it would be dropped and the option would be valid.
  const CopyMoveFault cases[] = {
      {"no types, type mode", nullptr, 0, u"", 2, kNoTypes},
      {"no types, object mode", nullptr, 1, u"OnlyObjectIndex", 2, kNoTypes},
      {"no types comes before the option", nullptr, 0, u"onlytypeindex", 2, kNoTypes},
      {"option in other letter case", u"AB|C", 0, u"onlytypeindex", 14, kBadOption},
      {"option with a leading blank", u"AB|C", 0, u" OnlyTypeIndex", 14, kBadOption},
      {"option with a trailing blank", u"AB|C", 0, u"OnlyObjectIndex ", 14, kBadOption},
      {"option with a trailing NUL", u"AB|C", 0, std::u16string(u"OnlyObjectIndex\0", 16), 14,
       kBadOption},
      {"another word", u"AB|C", 0, u"Up", 14, kBadOption},
      {"object mode on an empty type", u"AB||C", 2, u"OnlyObjectIndex", 11, kTypeIsEmpty},
      {"object mode, last type empty", u"AB|C|", -1, u"OnlyObjectIndex", 11, kTypeIsEmpty},
  };
  for (const CopyMoveFault& c : cases) {
    // The table supplies just the source type and the option; the other positions are fixed at
    // values that would be valid in AB.
    ExpectCopyMoveFault(c, [](clsKestrum& s, int16_t type, const std::u16string& option) {
      return s.Move(type, 1, 1, 2, option);
    });
  }
}

// ErrorCode keeps the code of the latest fault; a later successful move does not set it back to 0.
TEST(MoveFaults, ASuccessKeepsTheLatestCode) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = BuildLayout(u"AB|C");
  // The trailing blank makes the option invalid, which sets code 14.
  EXPECT_FALSE(store->Move(0, 0, 0, 0, u"OnlyTypeIndex "));
  EXPECT_EQ(store->ErrorCode(), 14);
  EXPECT_TRUE(store->Move(1, 0, 2, 0, u""));
  EXPECT_TRUE(store->Move(1, 1, 0, 2, u"OnlyObjectIndex"));
  EXPECT_EQ(store->ErrorCode(), 14);
  // Answering the box with Cancel makes no difference to the result: the move is still refused
  // with 14.
  boxes.set_answer(IDCANCEL);
  EXPECT_FALSE(store->Move(0, 0, 0, 0, u"bad"));
  EXPECT_EQ(store->ErrorCode(), 14);
}

// A move changes no count, so a full list moves like any other: also its
// last element, and to its last place.
TEST(MoveBounds, AFullListOfTypesMoves) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = clsKestrum::Create();
  for (int t = 0; t < kMaxCount; ++t) ASSERT_TRUE(store->AddNew(0, 0));
  // This puts one object into type 1. Without it the cursor checks below would see an empty type,
  // with object count and index 0.
  ASSERT_TRUE(store->AddNew(1, 1));  // marks the first type
  // Addresses serve as identity here, since the indexes change with each move.
  const ObjectType* first = &store->types().Item(1);
  const ObjectType* last = &store->types().Item(kMaxCount);

  // Target 0 means the last place. The others close up by one, so the former last type ends at
  // kMaxCount - 1.
  ASSERT_TRUE(store->Move(1, 0, 0, 0, u""));  // first to the last place
  EXPECT_EQ(&store->types().Item(kMaxCount), first);
  EXPECT_EQ(&store->types().Item(kMaxCount - 1), last);
  EXPECT_EQ(CursorOf(*store), (Cursor{kMaxCount, 1, kMaxCount, 1}));

  ASSERT_TRUE(store->Move(kMaxCount, 0, 1, 0, u""));  // the last back to the front
  EXPECT_EQ(&store->types().Item(1), first);
  EXPECT_EQ(&store->types().Item(kMaxCount), last);
  EXPECT_EQ(CursorOf(*store), (Cursor{kMaxCount, 1, 1, 1}));

  // Moves the last type to place 2, this time with the mode spelled out instead of left empty.
  ASSERT_TRUE(store->Move(kMaxCount, 0, 2, 0, u"OnlyTypeIndex"));
  EXPECT_EQ(&store->types().Item(2), last);
  EXPECT_EQ(store->types().Count(), kMaxCount);
  EXPECT_EQ(store->ErrorCode(), 0);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(MoveBounds, AFullTypeOfObjectsMoves) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = clsKestrum::Create();
  ASSERT_TRUE(store->AddNew(0, 0));
  // Each call adds one object to the only type, which starts empty; the count check at the end
  // relies on that.
  for (int o = 0; o < kMaxCount; ++o) ASSERT_TRUE(store->AddNew(0, -1));
  // The reference stays usable through the moves below, because they reorder this list in place
  // and leave its type where it is.
  const auto& objects = store->types().Item(1).objects();
  const StoredObject* first = &objects.Item(1);
  const StoredObject* last = &objects.Item(kMaxCount);

  ASSERT_TRUE(store->Move(1, 1, 0, 0, u"OnlyObjectIndex"));
  EXPECT_EQ(&objects.Item(kMaxCount), first);
  EXPECT_EQ(&objects.Item(kMaxCount - 1), last);
  EXPECT_EQ(CursorOf(*store), (Cursor{1, kMaxCount, 1, kMaxCount}));
  EXPECT_EQ(store->clsObject().get(), first);

  // Source object 0 means the last, which is now the former first, so this restores the starting
  // order.
  ASSERT_TRUE(store->Move(1, 0, 0, 1, u"OnlyObjectIndex"));  // the last to the front
  EXPECT_EQ(&objects.Item(1), first);
  EXPECT_EQ(&objects.Item(kMaxCount), last);
  EXPECT_EQ(CursorOf(*store), (Cursor{1, kMaxCount, 1, 1}));

  // The shortest move at the far end: the last two objects change places.
  ASSERT_TRUE(store->Move(1, kMaxCount, 0, kMaxCount - 1, u"OnlyObjectIndex"));
  EXPECT_EQ(&objects.Item(kMaxCount - 1), last);
  EXPECT_EQ(objects.Count(), kMaxCount);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace tavelind

/*
 * Checks the store's AddNew, Choose and Delete against tables of positions, faults and size
 * limits. Most tests run through one fixture: Build fills the store, the call under test runs, and
 * then the content (as tags), the cursor, the error code and the recorded boxes are compared with
 * the expected ones. Objects are compared by address where identity matters, because the cursor
 * has to stand on the very object that a type's list holds. Boxes collect in one recorder for a
 * whole test, so they must be taken before the next call is checked.
 */
#include "tavelind/store.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "content_access.h"
#include "tavelind/errors.h"

namespace tavelind {
namespace {

// Box texts, compared character for character. The first six belong to store faults, which record
// a code when the box is answered with OK; the last two come from faults of an object, which leave
// the store's code alone.
constexpr char16_t kAddTypeFirst[] = u"请先添加对象类别！";
constexpr char16_t kNoTypes[] = u"没有任何对象类别！";
constexpr char16_t kNoObjectToDelete[] = u"没有可删除的对象！";
constexpr char16_t kNoTypeToDelete[] = u"没有可删除的对象类别！";
constexpr char16_t kBadPointToNothing[] = u"非法的参数，该参数值仅能缺省或为NULL！";
constexpr char16_t kTypeIsEmpty[] = u"该类别没有任何对象，请先添加对象！";
constexpr char16_t kCountNotPositive[] = u"属性参数个数应大于0！";
constexpr char16_t kNoProperties[] = u"属性参数个数应大于0或没有指定属性参数个数！";

// The four cursor fields, in the order TypeCount, CurrentTypeIndex,
// CurrentObjectIndex, CurrentTypeObjectsCount.
struct Cursor {
  // Positions count from 1 and 0 means none: {3, 2, 0, 0}, the result of AddNew(2, 0) on two
  // types, says that there are three types and the cursor is on type 2 with no position in its
  // list.
  int16_t types, type, object, objects;
  friend bool operator==(const Cursor&, const Cursor&) = default;
  // GoogleTest prints a failed comparison with this operator; without it the fields would come out
  // as raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const Cursor& c) {
    return os << "{TypeCount " << c.types << ", type " << c.type << ", object " << c.object
              << ", objects " << c.objects << "}";
  }
};

Cursor CursorOf(const clsKestrum& store) {
  return {store.TypeCount(), store.CurrentTypeIndex(), store.CurrentObjectIndex(),
          store.CurrentTypeObjectsCount()};
}

// Each object is tagged by the name of its first property; "?" marks an
// object that was never tagged.
using Layout = std::vector<std::vector<std::u16string>>;

// Property access on an object without properties can raise a box, as ObjectFaultsRecordNoCode
// shows, so the count is tested first.
std::u16string TagOf(const clsObject& object) {
  return object.CurrentObjectPropertyCount() > 0 ? object.GetPropertyName(1) : u"?";
}

void Tag(clsObject& object, std::u16string_view tag) {
  // The count has to be set before the name: SetPropertyName on an object without properties
  // reports a fault instead of storing.
  object.CurrentObjectPropertyCount(1);
  object.SetPropertyName(tag, 1);
}

// Walks the lists instead of using Choose, so the cursor stays where it is and can be checked
// after the layout.
Layout LayoutOf(const clsKestrum& store) {
  Layout layout;
  const auto& types = store.types();
  for (int t = 1; t <= types.Count(); ++t) {
    // Added before the objects are read, so that an empty type still shows: Layout{{}} is a store
    // with one empty type, Layout{} a store with none.
    layout.emplace_back();
    const auto& objects = types.Item(t).objects();
    for (int o = 1; o <= objects.Count(); ++o) layout.back().push_back(TagOf(objects.Item(o)));
  }
  return layout;
}

// Gives back a bare pointer, which keeps nothing alive. To hold the object beyond its stay in the
// store, wrap the result in a Ref, as CallersReferencesSurviveTheStore does.
clsObject* ObjectAt(const clsKestrum& store, int type, int object) {
  return internal::ContentAccess::Object(store, type, object).get();
}

// True when no type of the store holds the object.
bool InNoType(const clsKestrum& store, const clsObject* object) {
  // Compares addresses, not content, so a null pointer counts as being in no type and no method of
  // the object is called.
  const auto& types = store.types();
  for (int t = 1; t <= types.Count(); ++t) {
    const auto& objects = types.Item(t).objects();
    for (int o = 1; o <= objects.Count(); ++o)
      if (&objects.Item(o) == object) return false;
  }
  return true;
}

class StoreTest : public ::testing::Test {
 protected:
  // Builds the given types and tagged objects by appending.
  void Build(const Layout& layout) {
    // An object position of 0 asks for a new type, so objects are appended with -1. The type
    // position 0 then means the last type, which is the one just added.
    for (const auto& type : layout) {
      ASSERT_TRUE(store_->AddNew(0, 0));
      for (const auto& tag : type) {
        ASSERT_TRUE(store_->AddNew(0, -1));
        // AddNew has made the new object current, so the tag lands on the stored object.
        Tag(*store_->clsObject(), tag);
      }
    }
    // Compares the whole store, so Build needs one that has no types yet. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(LayoutOf(*store_), layout);
  }

  // The cursor as a reset leaves it: a fresh detached object and no position.
  void ExpectReset(int16_t types, const clsObject* before) {
    EXPECT_EQ(CursorOf(*store_), (Cursor{types, 0, 0, 0}));
    const Ref<clsObject> current = store_->clsObject();
    ASSERT_TRUE(current);
    // The address comparison means something only while the old object is alive, since a freed
    // address can be used again. Callers therefore hold the old object in a Ref, or pass null,
    // which makes this check hold for any current object.
    EXPECT_NE(current.get(), before) << "a reset leaves a new detached object";
    EXPECT_EQ(current->CurrentObjectPropertyCount(), 0);
    EXPECT_TRUE(InNoType(*store_, current.get()));
  }

  void ExpectOneBox(std::u16string_view text) {
    // With a wrong number of boxes this returns before Take, so the boxes stay recorded and also
    // fail the next check in the same test.
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    const testing::Box& box = boxes_.boxes()[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, u"错误");
    EXPECT_EQ(box.style, 48u);
    boxes_.Take();
  }
  // Takes the boxes while comparing, so an unexpected one is reported once and doesn't count
  // against the next check.
  void ExpectNoBox() { EXPECT_EQ(boxes_.Take(), std::vector<std::u16string>{}); }

  // Declared before store_, so it is constructed first and destroyed last and covers the store's
  // whole life.
  testing::BoxRecorder boxes_;
  Ref<clsKestrum> store_ = clsKestrum::Create();
};

// --- State of a new store -------------------------------------------------

TEST_F(StoreTest, FreshStoreIsEmptyWithADetachedObject) {
  EXPECT_EQ(CursorOf(*store_), (Cursor{0, 0, 0, 0}));
  EXPECT_EQ(store_->ErrorCode(), 0);
  EXPECT_EQ(store_->types().Count(), 0);
  const Ref<clsObject> current = store_->clsObject();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->CurrentObjectPropertyCount(), 0);
  // Two stores must not share a detached object, or an edit made through one would show in the
  // other.
  EXPECT_NE(clsKestrum::Create()->clsObject().get(), current.get());
  ExpectNoBox();
}

TEST_F(StoreTest, ReadsChangeNothing) {
  Build({{u"a"}});
  const Cursor cursor = CursorOf(*store_);
  // The address is compared as well: a read that made a new object would lose an edit begun
  // through an earlier read.
  const clsObject* current = store_->clsObject().get();
  for (int i = 0; i < 2; ++i) {
    (void)store_->ErrorCode();
    (void)store_->clsObject();
    EXPECT_EQ(CursorOf(*store_), cursor);
    EXPECT_EQ(store_->clsObject().get(), current);
  }
}

// --- AddNew ---------------------------------------------------------------

TEST_F(StoreTest, AddNewTypeOnAFreshStoreCreatesTheFirstType) {
  // With no types, 1 is the one place there is, so 0, negative values and values past the end also
  // give type 1. The two extremes of int16_t are there to show that the clamping doesn't wrap
  // around.
  const int16_t positions[] = {1, 0, -1, 2, 32767, -32768};
  for (int16_t position : positions) {
    SCOPED_TRACE(position);
    store_ = clsKestrum::Create();
    const clsObject* before = store_->clsObject().get();
    EXPECT_TRUE(store_->AddNew(position, 0));
    EXPECT_EQ(CursorOf(*store_), (Cursor{1, 1, 0, 0}));
    EXPECT_EQ(LayoutOf(*store_), (Layout{{}}));
    EXPECT_NE(store_->clsObject().get(), before);
    EXPECT_EQ(store_->clsObject()->CurrentObjectPropertyCount(), 0);
  }
  ExpectNoBox();
}

TEST_F(StoreTest, AddNewTypePositions) {
  // Two types, told apart by their one object; the new type is empty.
  struct Case {
    // With n = 2 types, positions 1 to n + 1 = 3 are used as given and the type standing there
    // moves up; anything else, such as 0, -1 or 7, becomes 3 and appends.
    int16_t given;
    int16_t used;
    Layout after;
  };
  const Case cases[] = {
      {1, 1, {{}, {u"A"}, {u"B"}}},
      {2, 2, {{u"A"}, {}, {u"B"}}},
      {3, 3, {{u"A"}, {u"B"}, {}}},  // n + 1
      {0, 3, {{u"A"}, {u"B"}, {}}},
      {-1, 3, {{u"A"}, {u"B"}, {}}},
      {-32768, 3, {{u"A"}, {u"B"}, {}}},
      {4, 3, {{u"A"}, {u"B"}, {}}},  // n + 2
      {7, 3, {{u"A"}, {u"B"}, {}}},
      {32767, 3, {{u"A"}, {u"B"}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    store_ = clsKestrum::Create();
    Build({{u"A"}, {u"B"}});
    const clsObject* before = store_->clsObject().get();
    EXPECT_TRUE(store_->AddNew(c.given, 0));
    EXPECT_EQ(LayoutOf(*store_), c.after);
    // Build left the cursor on B at (2, 1), so the two zeros at the end show that adding a type
    // drops the object position.
    EXPECT_EQ(CursorOf(*store_), (Cursor{3, c.used, 0, 0}));
    const Ref<clsObject> current = store_->clsObject();
    EXPECT_NE(current.get(), before);
    EXPECT_EQ(current->CurrentObjectPropertyCount(), 0);
    EXPECT_TRUE(InNoType(*store_, current.get())) << "a new type leaves a detached object";
  }
  ExpectNoBox();
}

TEST_F(StoreTest, AddNewObjectPositions) {
  // Type 1 holds x; type 2 (the last) holds a, b, c.
  struct Case {
    int16_t type_given, object_given;
    int16_t type_used, object_used;
  };
  // A type position outside 1 to 2 means the last type; here n + 1 = 3 creates nothing. Within the
  // type, positions 1 to m + 1 are used as given and others append: (1, 3) has m = 1 and lands on
  // 2, while (2, -5) has m = 3 and lands on 4.
  const Case cases[] = {
      {1, 1, 1, 1},          {1, 2, 1, 2},           {1, 3, 1, 2},
      {1, -1, 1, 2},         {2, 1, 2, 1},           {2, 3, 2, 3},
      {2, 4, 2, 4},          {2, 5, 2, 4},           {9, 9, 2, 4},
      {2, -5, 2, 4},         {0, 1, 2, 1},           {-1, 2, 2, 2},
      {3, 1, 2, 1},          {32767, 32767, 2, 4},   {-32768, -32768, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "AddNew(" << c.type_given << ", " << c.object_given
                                      << ")");
    store_ = clsKestrum::Create();
    Build({{u"x"}, {u"a", u"b", u"c"}});
    Layout expected = LayoutOf(*store_);
    // Read before the insertion below, so that m + 1 is the count the cursor must show. AddNew(2,
    // 3) turns a, b, c into a, b, ?, c: m is 3 and the new count 4.
    const auto m = static_cast<int16_t>(expected[static_cast<size_t>(c.type_used - 1)].size());
    auto& list = expected[static_cast<size_t>(c.type_used - 1)];
    list.insert(list.begin() + (c.object_used - 1), u"?");

    EXPECT_TRUE(store_->AddNew(c.type_given, c.object_given));
    EXPECT_EQ(LayoutOf(*store_), expected);
    EXPECT_EQ(CursorOf(*store_), (Cursor{2, c.type_used, c.object_used, int16_t(m + 1)}));
    EXPECT_EQ(store_->clsObject().get(), ObjectAt(*store_, c.type_used, c.object_used))
        << "the cursor is on the new object itself";
  }
  ExpectNoBox();
}

TEST_F(StoreTest, EditsThroughClsObjectReachTheStoredObject) {
  ASSERT_TRUE(store_->AddNew(1, 0));
  ASSERT_TRUE(store_->AddNew(1, 1));
  const Ref<clsObject> object = store_->clsObject();
  object->CurrentObjectPropertyCount(2);
  object->SetPropertyName(u"名", 1);
  object->SetPropertyValue(Variant(u"值"), 1);
  // The caller edits the stored object itself and not a copy, which is why no call is needed to
  // write the changes back.
  EXPECT_EQ(ObjectAt(*store_, 1, 1), object.get());

  ASSERT_TRUE(store_->AddNew(1, 0));  // the cursor moves away
  // The new type took position 1 and pushed the old one to 2, so the same object now stands at (2,
  // 1).
  ASSERT_TRUE(store_->Choose(2, 1));
  EXPECT_EQ(store_->clsObject(), object);
  EXPECT_EQ(store_->clsObject()->GetPropertyName(1), u"名");
  EXPECT_EQ(store_->clsObject()->GetPropertyValue(1).string(), u"值");
  ExpectNoBox();
}

// --- Choose ---------------------------------------------------------------

TEST_F(StoreTest, ChoosePositions) {
  // Type 1: a, b; type 2: empty; type 3 (the last): c, d, e.
  Build({{u"a", u"b"}, {}, {u"c", u"d", u"e"}});
  struct Case {
    int16_t type_given, object_given;
    int16_t type_used, object_used;
    const char16_t* tag;
  };
  // Choose falls back to the last existing element, where AddNew would go one further: (1, 3) with
  // m = 2 gives b, and (4, 1) with n = 3 gives c. An object position of 0 has no special meaning
  // here and also picks the last object.
  const Case cases[] = {
      {1, 1, 1, 1, u"a"},         {1, 2, 1, 2, u"b"},          {1, 3, 1, 2, u"b"},
      {1, 0, 1, 2, u"b"},         {1, -1, 1, 2, u"b"},         {0, 0, 3, 3, u"e"},
      {3, 0, 3, 3, u"e"},         {4, 1, 3, 1, u"c"},          {-1, 2, 3, 2, u"d"},
      {0, 1, 3, 1, u"c"},         {32767, 32767, 3, 3, u"e"},  {-32768, -32768, 3, 3, u"e"},
  };
  const Layout layout = LayoutOf(*store_);
  // The store is not rebuilt between rows, so each row starts from the cursor the previous one
  // left; the result must depend on the arguments alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Choose(" << c.type_given << ", " << c.object_given
                                      << ")");
    EXPECT_TRUE(store_->Choose(c.type_given, c.object_given));
    // The object count of the type used: two for type 1, three for type 3. No row leads to the
    // empty type 2, since choosing from it is a fault.
    const int16_t m = c.type_used == 1 ? 2 : 3;
    EXPECT_EQ(CursorOf(*store_), (Cursor{3, c.type_used, c.object_used, m}));
    EXPECT_EQ(store_->clsObject().get(), ObjectAt(*store_, c.type_used, c.object_used));
    EXPECT_EQ(TagOf(*store_->clsObject()), c.tag);
    EXPECT_EQ(LayoutOf(*store_), layout);
  }
  // An explicit Missing is the same as leaving it out.
  EXPECT_TRUE(store_->Choose(1, 1, Variant::Missing()));
  // The last row left the cursor on e, so reading a proves that this call moved it.
  EXPECT_EQ(TagOf(*store_->clsObject()), u"a");
  ExpectNoBox();
}

TEST_F(StoreTest, ChooseNullDropsTheCurrentObjectWithoutABox) {
  // Null succeeds even on a store without types, where Choose without that argument fails with
  // code 2.
  const std::function<void()> setups[] = {
      [] {},  // no type at all
      [this] {
        Build({{u"a"}, {}});
        ASSERT_TRUE(store_->Choose(1, 1));
      },
  };
  for (const auto& setup : setups) {
    store_ = clsKestrum::Create();
    setup();
    const Layout layout = LayoutOf(*store_);
    const Ref<clsObject> before = store_->clsObject();
    // The positions are not looked at.
    EXPECT_TRUE(store_->Choose(1, 1, Variant::Null()));
    ExpectReset(static_cast<int16_t>(layout.size()), before.get());
    EXPECT_EQ(store_->ErrorCode(), 0);
    EXPECT_EQ(LayoutOf(*store_), layout);
    ExpectNoBox();
  }
}

// --- Delete ---------------------------------------------------------------

TEST_F(StoreTest, DeletePositions) {
  // Type 1: a, b, c; type 2 (the last): d, e.
  struct Case {
    int16_t type_given, object_given;
    Layout after;
  };
  // An object position of 0 deletes the type; any other value outside 1 to m deletes the last
  // object instead of being refused, so (1, 4) with m = 3 removes c. Type positions outside 1 to 2
  // mean the last type in the same way, so (0, 1) removes d.
  const Case cases[] = {
      // One object; those behind it move down.
      {1, 1, {{u"b", u"c"}, {u"d", u"e"}}},
      {1, 2, {{u"a", u"c"}, {u"d", u"e"}}},
      {1, 3, {{u"a", u"b"}, {u"d", u"e"}}},
      {1, 4, {{u"a", u"b"}, {u"d", u"e"}}},
      {1, -1, {{u"a", u"b"}, {u"d", u"e"}}},
      {1, 32767, {{u"a", u"b"}, {u"d", u"e"}}},
      {1, -32768, {{u"a", u"b"}, {u"d", u"e"}}},
      {0, 1, {{u"a", u"b", u"c"}, {u"e"}}},
      {3, 1, {{u"a", u"b", u"c"}, {u"e"}}},
      {-1, 2, {{u"a", u"b", u"c"}, {u"d"}}},
      {32767, 1, {{u"a", u"b", u"c"}, {u"e"}}},
      // A whole type with its objects.
      {1, 0, {{u"d", u"e"}}},
      {2, 0, {{u"a", u"b", u"c"}}},
      {0, 0, {{u"a", u"b", u"c"}}},
      {3, 0, {{u"a", u"b", u"c"}}},
      {-1, 0, {{u"a", u"b", u"c"}}},
      {32767, 0, {{u"a", u"b", u"c"}}},
      {-32768, 0, {{u"a", u"b", u"c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Delete(" << c.type_given << ", " << c.object_given
                                      << ")");
    store_ = clsKestrum::Create();
    Build({{u"a", u"b", u"c"}, {u"d", u"e"}});
    // Puts the cursor on a, although most rows delete something else: the reset has to follow each
    // deletion, not just that of the current object.
    ASSERT_TRUE(store_->Choose(1, 1));
    const Ref<clsObject> before = store_->clsObject();
    EXPECT_TRUE(store_->Delete(c.type_given, c.object_given));
    EXPECT_EQ(LayoutOf(*store_), c.after);
    ExpectReset(static_cast<int16_t>(c.after.size()), before.get());
  }
  ExpectNoBox();
}

TEST_F(StoreTest, DeletingTheLastTypeLeavesAnEmptyStore) {
  Build({{u"a"}});
  EXPECT_TRUE(store_->Delete(0, 0));
  EXPECT_EQ(LayoutOf(*store_), Layout{});
  // Null because no old object was kept to compare with; the other checks of the reset still
  // apply.
  ExpectReset(0, nullptr);
  EXPECT_FALSE(store_->Delete(0, 0));
  ExpectOneBox(kNoTypeToDelete);
}

// --- Faults ---------------------------------------------------------------

struct Fault {
  const char* name;
  // Built before the call. If its first type has an object, the cursor is put on (1, 1), so that
  // there is a position to reset.
  Layout layout;
  std::function<bool(clsKestrum&)> call;
  const char16_t* text;
  uint8_t code;
  // Only the type count survives a fault, so the other three fields are 0 in each row.
  Cursor after;
};

// Where two faults apply at once, the rows fix which one is reported. Choose with Empty on a store
// without types reports the argument (10) and not the missing type (2). Delete(0, 1) without types
// reports the missing object (3), while Delete(0, 0) reports the missing type (4).
const Fault kFaults[] = {
    {"AddNew object, no type", {}, [](clsKestrum& s) { return s.AddNew(0, 1); },
     kAddTypeFirst, 1, {0, 0, 0, 0}},
    {"AddNew object at odd positions, no type", {},
     [](clsKestrum& s) { return s.AddNew(5, -3); }, kAddTypeFirst, 1, {0, 0, 0, 0}},
    {"Choose, no type", {}, [](clsKestrum& s) { return s.Choose(0, 0); }, kNoTypes, 2,
     {0, 0, 0, 0}},
    {"Choose, chosen type empty", {{u"a"}, {}}, [](clsKestrum& s) { return s.Choose(2, 1); },
     kTypeIsEmpty, 11, {2, 0, 0, 0}},
    {"Choose, last type empty", {{u"a"}, {}}, [](clsKestrum& s) { return s.Choose(0, 0); },
     kTypeIsEmpty, 11, {2, 0, 0, 0}},
    {"Choose with Empty", {{u"a"}},
     [](clsKestrum& s) { return s.Choose(1, 1, Variant()); }, kBadPointToNothing, 10,
     {1, 0, 0, 0}},
    {"Choose with a string", {{u"a"}},
     [](clsKestrum& s) { return s.Choose(1, 1, Variant(u"Null")); }, kBadPointToNothing, 10,
     {1, 0, 0, 0}},
    {"Choose with another error value", {{u"a"}},
     [](clsKestrum& s) { return s.Choose(1, 1, Variant::Error(static_cast<SCODE>(0x80020005))); },
     kBadPointToNothing, 10, {1, 0, 0, 0}},
    {"Choose with a number", {{u"a"}},
     [](clsKestrum& s) { return s.Choose(1, 1, Variant(int32_t{0})); }, kBadPointToNothing, 10,
     {1, 0, 0, 0}},
    {"Choose with Empty, no type", {},
     [](clsKestrum& s) { return s.Choose(0, 0, Variant()); }, kBadPointToNothing, 10,
     {0, 0, 0, 0}},
    {"Delete object, no type", {}, [](clsKestrum& s) { return s.Delete(0, 1); },
     kNoObjectToDelete, 3, {0, 0, 0, 0}},
    {"Delete object, chosen type empty", {{u"a"}, {}},
     [](clsKestrum& s) { return s.Delete(2, 1); }, kNoObjectToDelete, 3, {2, 0, 0, 0}},
    {"Delete object, last type empty", {{u"a"}, {}},
     [](clsKestrum& s) { return s.Delete(0, -1); }, kNoObjectToDelete, 3, {2, 0, 0, 0}},
    {"Delete type, no type", {}, [](clsKestrum& s) { return s.Delete(0, 0); },
     kNoTypeToDelete, 4, {0, 0, 0, 0}},
    {"Delete type at a position, no type", {}, [](clsKestrum& s) { return s.Delete(1, 0); },
     kNoTypeToDelete, 4, {0, 0, 0, 0}},
};

// Every fault: its box, its failure result, the cursor of the outcome table,
// the content untouched, and the code kept only when the box yields OK.
TEST_F(StoreTest, EveryFaultReportsAndResetsAsTabled) {
  const int answers[] = {IDOK, IDCANCEL, 0 /* the box could not be shown */};
  for (const Fault& f : kFaults) {
    for (int answer : answers) {
      SCOPED_TRACE(::testing::Message() << f.name << ", box answered " << answer);
      store_ = clsKestrum::Create();
      // An earlier fault leaves a different code, so that a code not recorded shows.
      const uint8_t earlier = f.code == 10 ? 2 : 10;
      // The store has no types yet, so a plain Choose leaves code 2 and one with an Empty argument
      // code 10.
      EXPECT_FALSE(earlier == 2 ? store_->Choose(0, 0) : store_->Choose(0, 0, Variant()));
      ASSERT_EQ(store_->ErrorCode(), earlier);
      // Drops the box of the earlier fault, so that ExpectOneBox below counts only that of the
      // call under test.
      boxes_.Take();
      Build(f.layout);
      const bool has_object = !f.layout.empty() && !f.layout[0].empty();
      if (has_object) {
        ASSERT_TRUE(store_->Choose(1, 1));
      }
      const Ref<clsObject> before = store_->clsObject();
      const Cursor before_cursor = CursorOf(*store_);

      boxes_.set_answer(answer);
      EXPECT_FALSE(f.call(*store_));
      // Back to OK for the next round, whose earlier fault gets its code recorded only with that
      // answer.
      boxes_.set_answer(IDOK);
      ExpectOneBox(f.text);
      EXPECT_EQ(store_->ErrorCode(), answer == IDOK ? f.code : earlier);
      ExpectReset(f.after.types, before.get());
      EXPECT_EQ(CursorOf(*store_), f.after) << "was " << before_cursor;
      EXPECT_EQ(LayoutOf(*store_), f.layout);
      // The object that was current is left as it was.
      if (has_object) {
        // The reset swaps the store's reference for a new object; it must not clear the old one,
        // which still stands in its type and may be in a caller's hands.
        EXPECT_EQ(TagOf(*before), u"a");
      }
    }
  }
}

// AddNew and Choose reset the cursor before their box, Delete after it.
TEST_F(StoreTest, CursorAtTheMomentTheBoxShows) {
  struct Seen {
    Cursor cursor;
    // Only compared, never dereferenced, since the object may have been released by the time the
    // test looks at it.
    const clsObject* current;
  };
  struct Presenter {
    // Runs while the store's method is still waiting for the box, which is how the test sees the
    // state halfway through a fault. It is static because the hook takes a plain function and a
    // context pointer; the context is the Presenter itself.
    static int Present(void* context, const OLECHAR*, const OLECHAR*, UINT) {
      auto* self = static_cast<Presenter*>(context);
      self->seen.push_back({CursorOf(*self->store), self->store->clsObject().get()});
      return IDOK;
    }
    clsKestrum* store;
    std::vector<Seen> seen;
  };
  struct Case {
    const char* name;
    std::function<bool(clsKestrum&)> call;
    bool with_types;
    bool reset_before_box;
  };
  const Case cases[] = {
      {"AddNew", [](clsKestrum& s) { return s.AddNew(0, 1); }, false, true},
      {"Choose empty type", [](clsKestrum& s) { return s.Choose(2, 1); }, true, true},
      {"Choose bad argument", [](clsKestrum& s) { return s.Choose(1, 1, Variant()); }, true, true},
      {"Delete object", [](clsKestrum& s) { return s.Delete(2, 1); }, true, false},
      {"Delete type", [](clsKestrum& s) { return s.Delete(0, 0); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_ = clsKestrum::Create();
    if (c.with_types) {
      Build({{u"a"}, {}});
      ASSERT_TRUE(store_->Choose(1, 1));
    }
    const Cursor before = CursorOf(*store_);
    // On a store without types the cursor reads {0, 0, 0, 0} before and after a reset, so the rows
    // "AddNew" and "Delete type" tell the order by this address alone.
    const clsObject* current = store_->clsObject().get();

    Presenter presenter{store_.get(), {}};
    void* previous_context = nullptr;
    // Replaces the presenter in place and keeps it together with its context, so that both can be
    // put back.
    const AutomationMessageBoxPresenter previous =
        AutomationSetMessageBoxPresenter(&Presenter::Present, &presenter, &previous_context);
    EXPECT_FALSE(c.call(*store_));
    // Restored before the assertions, because a failed ASSERT returns at once and would leave the
    // hook pointing at a local object that no longer exists.
    AutomationSetMessageBoxPresenter(previous, previous_context, nullptr);

    ASSERT_EQ(presenter.seen.size(), 1u);
    const Seen& seen = presenter.seen[0];
    if (c.reset_before_box) {
      EXPECT_EQ(seen.cursor, (Cursor{before.types, 0, 0, 0}));
      EXPECT_NE(seen.current, current);
    } else {
      EXPECT_EQ(seen.cursor, before);
      EXPECT_EQ(seen.current, current);
    }
    EXPECT_EQ(CursorOf(*store_), (Cursor{before.types, 0, 0, 0}));
  }
}

TEST_F(StoreTest, ErrorCodeIsKeptBySuccessesAndReplacedByTheNextFault) {
  EXPECT_FALSE(store_->AddNew(0, 1));
  ExpectOneBox(kAddTypeFirst);
  EXPECT_EQ(store_->ErrorCode(), 1);

  // Successes of every kind leave the code in place.
  EXPECT_TRUE(store_->AddNew(0, 0));
  EXPECT_TRUE(store_->AddNew(0, 1));
  EXPECT_TRUE(store_->Choose(1, 1));
  EXPECT_TRUE(store_->Choose(0, 0, Variant::Null()));
  EXPECT_TRUE(store_->Delete(1, 1));
  ExpectNoBox();
  EXPECT_EQ(store_->ErrorCode(), 1);

  // The successful Delete above took the type's one object, so the same call now finds none and
  // fails with code 3.
  EXPECT_FALSE(store_->Delete(1, 1));
  ExpectOneBox(kNoObjectToDelete);
  EXPECT_EQ(store_->ErrorCode(), 3);

  // A fault closed with Cancel leaves the latest code recorded with OK.
  boxes_.set_answer(IDCANCEL);
  // The empty type would give code 11; answered with Cancel, it must leave the 3.
  EXPECT_FALSE(store_->Choose(1, 1));
  ExpectOneBox(kTypeIsEmpty);
  EXPECT_EQ(store_->ErrorCode(), 3);

  boxes_.set_answer(IDOK);
  // Removes the last type, so that repeating the call fails with code 4.
  EXPECT_TRUE(store_->Delete(0, 0));
  EXPECT_FALSE(store_->Delete(0, 0));
  ExpectOneBox(kNoTypeToDelete);
  EXPECT_EQ(store_->ErrorCode(), 4);
}

TEST_F(StoreTest, ObjectFaultsRecordNoCode) {
  EXPECT_FALSE(store_->Choose(0, 0));  // code 2 to start from
  ExpectOneBox(kNoTypes);
  Build({{u"a"}});
  ASSERT_TRUE(store_->Choose(1, 1));
  const Ref<clsKestrum> other = clsKestrum::Create();
  const Cursor cursor = CursorOf(*store_);

  // Through the current object of the store, and through a detached one.
  const Ref<clsObject> current = store_->clsObject();
  current->CurrentObjectPropertyCount(0);
  ExpectOneBox(kCountNotPositive);
  // The object had one property from Build, yet after the refused count of 0 this read reports
  // that it has none and yields a null value.
  EXPECT_TRUE(current->GetPropertyValue(1).is_null());
  ExpectOneBox(kNoProperties);
  other->clsObject()->SetPropertyName(u"n");
  ExpectOneBox(kNoProperties);

  EXPECT_EQ(store_->ErrorCode(), 2);
  EXPECT_EQ(other->ErrorCode(), 0);
  // Unlike a store fault, an object fault doesn't reset: the cursor and the current object stay as
  // they were.
  EXPECT_EQ(CursorOf(*store_), cursor);
  EXPECT_EQ(store_->clsObject(), current);
}

// --- References -----------------------------------------------------------

TEST_F(StoreTest, CallersReferenceSurvivesDelete) {
  struct Case {
    const char* name;
    int16_t type, object;
  };
  // Position (1, 2) deletes b on its own, (1, 0) deletes it along with its type; both ways have to
  // release it alike.
  const Case cases[] = {{"the object", 1, 2}, {"its type", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_ = clsKestrum::Create();
    Build({{u"a", u"b"}});
    ASSERT_TRUE(store_->Choose(1, 2));
    const Ref<clsObject> kept = store_->clsObject();
    EXPECT_EQ(kept->ref_count(), 3u);  // the type, the cursor and this test

    EXPECT_TRUE(store_->Delete(c.type, c.object));
    // The list and the reset cursor have each given up one reference, 3 down to 1. A count of 2
    // would mean that one of them still held the deleted object.
    EXPECT_EQ(kept->ref_count(), 1u) << "the store no longer holds it";
    EXPECT_TRUE(InNoType(*store_, kept.get()));
    EXPECT_EQ(TagOf(*kept), u"b");
    kept->SetPropertyValue(Variant(u"still usable"));
    EXPECT_EQ(kept->GetPropertyValue().string(), u"still usable");
  }
  ExpectNoBox();
}

TEST_F(StoreTest, EachResetLeavesADifferentDetachedObject) {
  Build({{u"a"}});
  // Holding the earlier objects keeps their addresses in use, so a new detached object can't take
  // one over and look like the same object.
  std::vector<Ref<clsObject>> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(store_->Choose(0, 0, Variant::Null()));
    const Ref<clsObject> current = store_->clsObject();
    for (const auto& earlier : seen) EXPECT_NE(current, earlier);
    Tag(*current, u"edited");  // the caller's edit stays with that object
    seen.push_back(current);
  }
  // The third object is still the store's current one after the loop; one more reset is needed
  // before its count can fall to 1.
  ASSERT_TRUE(store_->Choose(0, 0, Variant::Null()));
  for (const auto& earlier : seen) {
    EXPECT_EQ(earlier->ref_count(), 1u) << "the store let go of it";
    EXPECT_EQ(TagOf(*earlier), u"edited");
  }
  EXPECT_EQ(LayoutOf(*store_), (Layout{{u"a"}}));
}

TEST_F(StoreTest, CallersReferencesSurviveTheStore) {
  Build({{u"a", u"b"}, {u"c"}});
  ASSERT_TRUE(store_->Choose(1, 1));
  const Ref<clsObject> chosen = store_->clsObject();
  // Wrapping the bare pointer in a Ref adds the reference that keeps the object alive once the
  // store is gone.
  const Ref<clsObject> other(ObjectAt(*store_, 2, 1));
  ASSERT_TRUE(store_->Choose(0, 0, Variant::Null()));
  const Ref<clsObject> detached = store_->clsObject();

  store_ = nullptr;  // the last reference to the store

  // The store held these in different ways: one was chosen, one was reached through its list, one
  // was detached. What remains for each is this test's own reference.
  for (const Ref<clsObject>* kept : {&chosen, &other, &detached})
    EXPECT_EQ((*kept)->ref_count(), 1u);
  EXPECT_EQ(TagOf(*chosen), u"a");
  EXPECT_EQ(TagOf(*other), u"c");
  EXPECT_EQ(detached->CurrentObjectPropertyCount(), 0);
  ExpectNoBox();
}

// An object implemented outside the store's own code; it counts the calls
// that reach it.
class ForeignObject : public clsObject {
 public:
  static Ref<ForeignObject> Make() { return Ref<ForeignObject>(new ForeignObject()); }
  // The comma operator counts the call and then yields the result, here 0 properties.
  int16_t CurrentObjectPropertyCount() const override { return ++calls, 0; }
  void CurrentObjectPropertyCount(int16_t) override { ++calls; }
  void SetPropertyValue(Variant, int16_t) override { ++calls; }
  Variant GetPropertyValue(int16_t) const override { return ++calls, Variant(); }
  void SetPropertyName(std::u16string_view, int16_t) override { ++calls; }
  std::u16string GetPropertyName(int16_t) const override { return ++calls, u""; }
  // Mutable so that the const getters can count too.
  mutable int calls = 0;
};

TEST_F(StoreTest, WritingClsObjectReplacesOnlyTheReference) {
  const Ref<clsKestrum> other_store = clsKestrum::Create();
  ASSERT_TRUE(other_store->AddNew(0, 0));
  ASSERT_TRUE(other_store->AddNew(0, 1));
  struct Case {
    const char* name;
    Ref<clsObject> object;
  };
  const Case cases[] = {
      {"caller's own", clsObject::Create()},
      {"foreign", ForeignObject::Make()},
      {"another store's", other_store->clsObject()},
      {"none", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_ = clsKestrum::Create();
    Build({{u"a", u"b"}, {u"c"}});
    ASSERT_TRUE(store_->Choose(1, 2));
    const Cursor cursor = CursorOf(*store_);
    const Layout layout = LayoutOf(*store_);
    const Ref<clsObject> previous = store_->clsObject();

    store_->clsObject(c.object);
    EXPECT_EQ(store_->clsObject(), c.object) << "reading returns that very reference";
    EXPECT_EQ(CursorOf(*store_), cursor);
    EXPECT_EQ(LayoutOf(*store_), layout);
    // Works on the address alone. TagOf would call into the object, which fails for null and would
    // spoil the count checked at the end for the foreign one.
    EXPECT_TRUE(InNoType(*store_, c.object.get()));
    EXPECT_EQ(store_->ErrorCode(), 0);
    EXPECT_EQ(previous->ref_count(), 2u) << "the type and this test";

    // The store keeps working and moves on from it without touching it.
    EXPECT_TRUE(store_->Choose(2, 1));
    EXPECT_EQ(TagOf(*store_->clsObject()), u"c");
    // Written again because Choose moved the cursor off it; this time Delete has to reset while
    // the written object is current.
    store_->clsObject(c.object);
    EXPECT_TRUE(store_->Delete(1, 1));
    EXPECT_TRUE(store_->AddNew(0, 0));
    EXPECT_FALSE(store_->Choose(3, 1));
    ExpectOneBox(kTypeIsEmpty);
    // Delete(1, 1) took a, and AddNew(0, 0) appended the empty third type on which Choose has just
    // failed.
    EXPECT_EQ(LayoutOf(*store_), (Layout{{u"b"}, {u"c"}, {}}));
  }
  // Edits through one store's clsObject show in the other store: one object.
  store_->clsObject(other_store->clsObject());
  Tag(*store_->clsObject(), u"shared");
  EXPECT_EQ(TagOf(*ObjectAt(*other_store, 1, 1)), u"shared");
  // The cast relies on the table's order: index 1 must remain the foreign object.
  EXPECT_EQ(static_cast<ForeignObject&>(*cases[1].object).calls, 0)
      << "the store calls nothing on an object written to it";
}

// --- 32 767 elements ------------------------------------------------------

// What an overflow must leave exactly as it was.
struct Snapshot {
  Cursor cursor;
  uint8_t code;
  const clsObject* current;
  std::vector<int> counts;          // of types, then of the first and last type's objects
  // Addresses at both ends, together with the counts, reveal an insertion or a shift without
  // comparing thousands of elements for each position tried.
  std::vector<const void*> ends;    // the first and last type and their first and last objects
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot SnapshotOf(const clsKestrum& store) {
  Snapshot s{CursorOf(store), store.ErrorCode(), store.clsObject().get(), {}, {}};
  const auto& types = store.types();
  s.counts.push_back(types.Count());
  if (types.Count() == 0) return s;
  // With a single type the loop visits it twice, which does no harm because two snapshots of the
  // same store repeat it alike.
  for (int t : {1, types.Count()}) {
    const auto& objects = types.Item(t).objects();
    s.ends.push_back(&types.Item(t));
    s.counts.push_back(objects.Count());
    if (objects.Count() > 0) {
      s.ends.push_back(&objects.Item(1));
      s.ends.push_back(&objects.Item(objects.Count()));
    }
  }
  return s;
}

TEST_F(StoreTest, StoreOf32767TypesBuildsAndThe32768thOverflows) {
  EXPECT_FALSE(store_->Choose(0, 0));  // a code that must survive
  boxes_.Take();
  for (int t = 1; t < 32767; ++t) ASSERT_TRUE(store_->AddNew(0, 0));
  // The largest position, as n + 1.
  ASSERT_TRUE(store_->AddNew(32767, 0));
  EXPECT_EQ(CursorOf(*store_), (Cursor{32767, 32767, 0, 0}));
  // Gives a middle type and the last type one object each. The one in the last type is needed for
  // the Choose below, which fails on an empty type.
  ASSERT_TRUE(store_->AddNew(16000, 1));
  ASSERT_TRUE(store_->AddNew(32767, 1));
  ASSERT_TRUE(store_->Choose(32767, 1));
  const Snapshot before = SnapshotOf(*store_);

  // With 32767 types, 0 and -1 would append at 32768, which int16_t can't hold, while 1, 16000 and
  // 32767 would insert before an existing type. Both ways must fail on the count.
  const int16_t positions[] = {0, 1, 16000, 32767, -1};
  for (int16_t position : positions) {
    SCOPED_TRACE(position);
    // An overflow is thrown and not reported as a fault: there is no box, no new code and no
    // cursor reset, and the lists must be untouched.
    EXPECT_THROW(store_->AddNew(position, 0), OverflowError);
    EXPECT_EQ(SnapshotOf(*store_), before);
    EXPECT_EQ(store_->ErrorCode(), 2);
    ExpectNoBox();
  }

  // Still usable, and its walks reach the far end.
  EXPECT_TRUE(store_->Choose(0, 0));
  EXPECT_EQ(CursorOf(*store_), (Cursor{32767, 32767, 1, 1}));
  EXPECT_TRUE(store_->Delete(16000, 0));
  EXPECT_EQ(store_->TypeCount(), 32766);
  EXPECT_TRUE(store_->AddNew(1, 0));
  EXPECT_EQ(CursorOf(*store_), (Cursor{32767, 1, 0, 0}));
  EXPECT_TRUE(store_->Choose(-1, 0));
  // The last type fell to 32766 with the deletion and returned to 32767 when a type was inserted
  // at the front, its object still in it.
  EXPECT_EQ(CursorOf(*store_), (Cursor{32767, 32767, 1, 1}));
  ExpectNoBox();
}

TEST_F(StoreTest, TypeOf32767ObjectsBuildsAndThe32768thOverflows) {
  ASSERT_TRUE(store_->AddNew(0, 0));
  ASSERT_TRUE(store_->AddNew(0, 0));
  for (int o = 1; o < 32767; ++o) ASSERT_TRUE(store_->AddNew(2, -1));
  // The largest position, as m + 1.
  ASSERT_TRUE(store_->AddNew(2, 32767));
  EXPECT_EQ(CursorOf(*store_), (Cursor{2, 2, 32767, 32767}));
  Tag(*store_->clsObject(), u"last");
  // Puts the cursor away from both ends, so that a reset or a move caused by a failed insertion
  // would show in the snapshot.
  ASSERT_TRUE(store_->Choose(2, 5));
  const Snapshot before = SnapshotOf(*store_);

  // 0 is left out because as an object position it would add a type, and with two types that
  // succeeds.
  const int16_t positions[] = {-1, 1, 16000, 32767};
  for (int16_t position : positions) {
    SCOPED_TRACE(position);
    EXPECT_THROW(store_->AddNew(2, position), OverflowError);
    // Type position 0 means the last type, so this reaches the same full type by the fallback.
    EXPECT_THROW(store_->AddNew(0, position), OverflowError);
    EXPECT_EQ(SnapshotOf(*store_), before);
    EXPECT_EQ(store_->ErrorCode(), 0);
    ExpectNoBox();
  }

  EXPECT_TRUE(store_->Choose(2, 0));
  EXPECT_EQ(CursorOf(*store_), (Cursor{2, 2, 32767, 32767}));
  // The tagged object is still the last one, so none of the failed insertions pushed it along.
  EXPECT_EQ(TagOf(*store_->clsObject()), u"last");
  EXPECT_TRUE(store_->Delete(2, 32767));
  EXPECT_TRUE(store_->AddNew(2, 1));
  // Deleting the last object made room for one at the front: the count is back at 32767 and the
  // cursor on position 1.
  EXPECT_EQ(CursorOf(*store_), (Cursor{2, 2, 1, 32767}));
  EXPECT_TRUE(store_->AddNew(1, 1));  // the other type is not full
  EXPECT_EQ(CursorOf(*store_), (Cursor{2, 1, 1, 1}));
  // Removes the full type with its 32767 objects in one call; type 1 stays.
  EXPECT_TRUE(store_->Delete(2, 0));
  EXPECT_EQ(store_->TypeCount(), 1);
  ExpectNoBox();
}

}  // namespace
}  // namespace tavelind

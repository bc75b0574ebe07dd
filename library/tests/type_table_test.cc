// Whole types in one call from C++: the tables' shape and cells, the writes
// clipped to each object's count, and the refusals that change nothing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "array_limit_cases.h"
#include "box_recorder.h"
#include "fake_object.h"
#include "store_content.h"
#include "tavelind/tavelind.h"
#include "tavelind/variant_equality.h"

namespace tavelind {
namespace {

using testing::BuildStore;
using testing::Cursor;
using testing::CursorOf;
using testing::Dump;

Variant S(const char16_t* text) { return Variant(text); }

// Type 2: objects of 2, 0 and 3 properties; the cursor on type 1's object.
Ref<clsKestrum> Shaped() {
  Ref<clsKestrum> store = BuildStore(
      {{{{u"x", S(u"only")}}},
       {{{u"a", S(u"a1")}, {u"b", Variant(int16_t{2})}},
        {},
        {{u"a", S(u"c1")}, {u"", Variant::Null()}, {u"c", Variant(1.5)}}}});
  EXPECT_TRUE(store->Choose(1, 1));
  return store;
}

TEST(TypeTableTest, ReadsEveryObjectsValuesAndNamesWithEmptyCellsPastEachCount) {
  testing::BoxRecorder boxes;
  Ref<clsKestrum> store = Shaped();
  const Cursor cursor = CursorOf(*store);
  const TypeTable<Variant> values = store->TypeValues(2);
  const TypeTable<std::u16string> names = store->TypeNames(2);
  for (const auto* shape : {&values.objects, &names.objects}) EXPECT_EQ(*shape, 3);
  EXPECT_EQ(values.positions, 3);
  EXPECT_EQ(names.positions, 3);
  ASSERT_EQ(values.cells.size(), 9u);
  struct Cell {
    int16_t o, p;
    VARTYPE vt;
    const char16_t* text;  // the string value, if any
    const char16_t* name;
  };
  const Cell cells[] = {
      {1, 1, VT_BSTR, u"a1", u"a"}, {1, 2, VT_I2, nullptr, u"b"}, {1, 3, VT_EMPTY, nullptr, u""},
      {2, 1, VT_EMPTY, nullptr, u""}, {2, 2, VT_EMPTY, nullptr, u""}, {2, 3, VT_EMPTY, nullptr, u""},
      {3, 1, VT_BSTR, u"c1", u"a"}, {3, 2, VT_NULL, nullptr, u""}, {3, 3, VT_R8, nullptr, u"c"},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(std::to_string(c.o) + "," + std::to_string(c.p));
    EXPECT_EQ(values.at(c.o, c.p).vt(), c.vt);
    if (c.text != nullptr) { EXPECT_EQ(values.at(c.o, c.p).string(), c.text); }
    EXPECT_EQ(names.at(c.o, c.p), c.name);
    // The objects vary fastest.
    EXPECT_EQ(&values.at(c.o, c.p), &values.cells[size_t(c.o - 1) + size_t(c.p - 1) * 3]);
  }
  EXPECT_EQ(values.at(1, 2).raw().iVal, 2);
  EXPECT_EQ(CursorOf(*store), cursor);
  EXPECT_EQ(store->ErrorCode(), 0);
  EXPECT_TRUE(boxes.Take().empty());
  const TypeTable<Variant> one = store->TypeValues(1);
  EXPECT_EQ(one.objects, 1);
  EXPECT_EQ(one.positions, 1);
  store->AddNew(0, 0);  // a type of no objects: an empty table
  const TypeTable<Variant> none = store->TypeValues(3);
  EXPECT_EQ(none.objects, 0);
  EXPECT_TRUE(none.cells.empty());
}

TEST(TypeTableTest, WritesEachObjectUpToItsCountAndReadsBackWhatItWrote) {
  testing::BoxRecorder boxes;
  Ref<clsKestrum> store = Shaped();
  TypeTable<Variant> table = store->TypeValues(2);
  for (int16_t o = 1; o <= 3; ++o)
    for (int16_t p = 1; p <= 3; ++p) table.at(o, p) = Variant(int16_t(o * 10 + p));
  automation_testing::FakeUnknown object;
  table.at(3, 2) = Variant::Object(&object);
  const Cursor cursor = CursorOf(*store);
  store->SetTypeValues(2, table);
  TypeTable<Variant> back = store->TypeValues(2);
  struct Expected {
    int16_t o, p;
    VARTYPE vt;
    int16_t value;
  };
  for (const Expected& e : {Expected{1, 1, VT_I2, 11}, Expected{1, 2, VT_I2, 12},
                            Expected{1, 3, VT_EMPTY, 0}, Expected{2, 1, VT_EMPTY, 0},
                            Expected{3, 1, VT_I2, 31}, Expected{3, 2, VT_UNKNOWN, 0},
                            Expected{3, 3, VT_I2, 33}}) {
    SCOPED_TRACE(std::to_string(e.o) + "," + std::to_string(e.p));
    EXPECT_EQ(back.at(e.o, e.p).vt(), e.vt);
    if (e.vt == VT_I2) { EXPECT_EQ(back.at(e.o, e.p).raw().iVal, e.value); }
  }
  // Past its count nothing was added to an object; the names stay.
  EXPECT_EQ(store->types().Item(2).objects().Item(1).CurrentObjectPropertyCount(), 2);
  EXPECT_EQ(store->types().Item(2).objects().Item(2).CurrentObjectPropertyCount(), 0);
  EXPECT_EQ(store->TypeNames(2).at(3, 3), u"c");
  EXPECT_EQ(CursorOf(*store), cursor);
  EXPECT_TRUE(boxes.Take().empty());
  // A narrower table leaves the positions past it as they were.
  TypeTable<Variant> narrow{3, 1, {S(u"n1"), S(u"n2"), S(u"n3")}};
  store->SetTypeValues(2, std::move(narrow));
  EXPECT_EQ(store->TypeValues(2).at(3, 1).string(), u"n3");
  EXPECT_EQ(store->TypeValues(2).at(3, 3).raw().iVal, 33);
  // The store, the table written and the one read each held the object once.
  EXPECT_EQ(object.refs, 4u);
  store = nullptr;
  table.cells.clear();
  back.cells.clear();
  EXPECT_EQ(object.refs, 1u);
}

TEST(TypeTableTest, RefusalsChangeNothing) {
  testing::BoxRecorder boxes;
  Ref<clsKestrum> store = Shaped();
  const std::string before = Dump(*store);
  const Cursor cursor = CursorOf(*store);
  for (const int16_t type : {int16_t{0}, int16_t{-1}, int16_t{3}, int16_t{32767}}) {
    SCOPED_TRACE(type);
    EXPECT_THROW(store->TypeValues(type), std::out_of_range);
    EXPECT_THROW(store->TypeNames(type), std::out_of_range);
    EXPECT_THROW(store->SetTypeValues(type, TypeTable<Variant>{}), std::out_of_range);
  }
  struct Case {
    const char* label;
    TypeTable<Variant> table;
  } cases[] = {
      {"a row too few", {2, 1, {S(u"x"), S(u"y")}}},
      {"a row too many", {4, 1, {S(u"x"), S(u"y"), S(u"z"), S(u"w")}}},
      {"cells not rows times positions", {3, 2, {S(u"x"), S(u"y"), S(u"z")}}},
  };
  for (Case& c : cases) {
    EXPECT_THROW(store->SetTypeValues(2, std::move(c.table)), std::invalid_argument) << c.label;
  }
  // The last cell holds arrays nested deeper than a file keeps: the cells
  // before it are not written either.
  VARIANT nested = testing::Nested(17);
  Variant deep = Variant::Adopt(nested);
  EXPECT_THROW(store->SetTypeValues(2, {3, 1, {S(u"x"), S(u"y"), std::move(deep)}}),
               UnstorableValueError);
  EXPECT_EQ(Dump(*store), before);
  EXPECT_EQ(CursorOf(*store), cursor);
  EXPECT_EQ(store->ErrorCode(), 0);
  EXPECT_TRUE(boxes.Take().empty());
}

// The longest lists there are: a type of kMaxCount objects, and an object of
// kMaxCount properties. Each whole-type call ends and touches every cell.
TEST(TypeTableTest, ListsOfTheLongestCountEnd) {
  struct Case {
    const char* name;
    int objects, properties;
  };
  const Case cases[] = {{"objects", kMaxCount, 1}, {"properties", 2, kMaxCount}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<clsKestrum> store = clsKestrum::Create();
    ASSERT_TRUE(store->AddNew(1, 0));
    for (int o = 1; o <= c.objects; ++o) {
      ASSERT_TRUE(store->AddNew(1, -1));
      const Ref<clsObject> object = store->clsObject();
      object->CurrentObjectPropertyCount(static_cast<int16_t>(c.properties));
      object->SetPropertyName(u"last", static_cast<int16_t>(c.properties));
    }
    const auto cells = static_cast<size_t>(c.objects) * static_cast<size_t>(c.properties);
    TypeTable<Variant> values = store->TypeValues(1);
    ASSERT_EQ(values.cells.size(), cells);
    const TypeTable<std::u16string> names = store->TypeNames(1);
    ASSERT_EQ(names.cells.size(), cells);
    EXPECT_EQ(names.at(static_cast<int16_t>(c.objects), static_cast<int16_t>(c.properties)),
              u"last");
    for (Variant& cell : values.cells) cell = Variant(int16_t{7});
    store->SetTypeValues(1, std::move(values));
    const StoredObject& last = store->types().Item(1).objects().Item(c.objects);
    EXPECT_TRUE(VariantEquals(last.PropertyValueAt(static_cast<int16_t>(c.properties)),
                              Variant(int16_t{7})));
    // A name no property has is looked for to the end of the list.
    EXPECT_EQ(last.PositionOf(u"absent"), 0);
    EXPECT_EQ(last.PositionOf(u"last"), c.properties);
  }
}

}  // namespace
}  // namespace tavelind

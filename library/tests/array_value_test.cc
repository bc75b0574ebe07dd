// Array values in the store: held and handed out as deep copies, duplicated
// by Copy, refused by Choose as a PointToNothing, and uncomparable in Search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "array_limit_cases.h"
#include "array_values.h"
#include "box_recorder.h"
#include "fake_object.h"
#include "store_content.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

using testing::BoxRecorder;
using testing::BuildStore;
using testing::Cursor;
using testing::CursorOf;
using testing::DescribeValue;
using testing::Dump;
using testing::IsDetached;
using testing::MakeArray;
using testing::MakeVector;
using testing::SharesStorage;

// The text expected in the single box that Choose shows when it is given an array as its third
// argument; it is compared whole, so it has to match character for character.
constexpr char16_t kBadPointToNothing[] = u"非法的参数，该参数值仅能缺省或为NULL！";

// Takes over what the raw value owns. Adopt empties only this function's parameter, so the
// caller's own VARIANT still holds the same pointers and must not be cleared as well; passing the
// result of MakeArray or MakeVector directly leaves no such second holder.
Variant Adopted(VARIANT raw) { return Variant::Adopt(raw); }

using automation_testing::FakeUnknown;

// The value is mantissa / 10^scale, so 12345 with scale 2 is 123.45. Zeroing the structure first
// leaves the sign positive and the high 32 bits at 0.
DECIMAL Decimal(uint64_t mantissa, uint8_t scale) {
  DECIMAL d{};
  d.Lo64 = mantissa;
  d.scale = scale;
  return d;
}

// Arrays of every shape a caller builds: each element kind that needs a deep
// copy, several dimensions, bounds below zero, no element at all.
struct Shape {
  const char* label;
  Variant value;
};
// Builds fresh arrays on each call. The order matters: the Copy test takes the two-dimensional
// doubles by index 3 and the nested arrays as the last entry, so new shapes must not shift either.
std::vector<Shape> Shapes() {
  std::vector<Shape> out;
  out.push_back({"a script's Array(1, \"two\", Empty, Null)",
                 Adopted(MakeVector<Variant>(VT_VARIANT, {Variant(int16_t{1}), Variant(u"two"), Variant(),
                                                          Variant::Null()}))});
  out.push_back({"a split line, strings from 1",
                 Adopted(MakeVector<Variant>(VT_BSTR, {Variant(u"a"), Variant(u""), Variant(u"长的文字")}, 1))});
  out.push_back({"Array() with no element", Adopted(MakeVector<Variant>(VT_VARIANT, {}))});
  // Each bound is {count, lowest index}: the dimensions run -1..0 and -5..-3, which makes 2 * 3 =
  // 6 cells. The first index varies fastest, so 1.0 and 2.0 differ only in the first index.
  out.push_back({"two dimensions of doubles, bounds below zero",
                 Adopted(MakeArray<Variant>(VT_R8, {{2, -1}, {3, -5}},
                                            {Variant(1.0), Variant(2.0), Variant(3.0), Variant(4.0),
                                             Variant(5.0), Variant(6.0)}))});
  out.push_back({"three dimensions of Booleans",
                 Adopted(MakeArray<Variant>(VT_BOOL, {{1, 0}, {2, 0}, {1, 7}},
                                            {Variant::Boolean(true), Variant::Boolean(false)}))});
  out.push_back({"bytes", Adopted(MakeVector<Variant>(VT_UI1, {Variant(uint8_t{0}), Variant(uint8_t{255})}))});
  out.push_back({"decimals", Adopted(MakeVector<Variant>(VT_DECIMAL, {Variant::Decimal(Decimal(12345, 2))}))});
  {
    // Arrays inside an array of variants.
    const Variant inner = Adopted(MakeVector<Variant>(VT_BSTR, {Variant(u"deep")}));
    // The inner array is deep-copied into its cell, so the local `inner` still owns and frees its
    // own.
    out.push_back({"arrays nested in variants",
                   Adopted(MakeVector<Variant>(VT_VARIANT, {inner, Variant(u"beside")}))});
  }
  return out;
}

// Checks both directions of copying: the caller's array is replaced after storing, then the value
// read back is cleared, and the stored text must survive each. Equal text alone would not reveal a
// shared array, hence the separate SharesStorage checks.
TEST(ArrayValues, StoredAndReadBackAsDeepCopiesOfEveryShape) {
  BoxRecorder boxes;
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.label);
    Ref<StoredObject> object = StoredObject::Create();
    object->CurrentObjectPropertyCount(1);
    Variant given = shape.value;
    object->SetPropertyValue(given, 1);
    const std::string stored = DescribeValue(object->PropertyValueAt(1).raw());
    EXPECT_EQ(stored, DescribeValue(shape.value.raw()));
    EXPECT_FALSE(SharesStorage(object->PropertyValueAt(1).raw(), given.raw()));

    // The caller's array changes afterwards; the stored one does not.
    given = Variant(u"gone");
    Variant read = object->GetPropertyValue(1);
    EXPECT_EQ(DescribeValue(read.raw()), stored);
    EXPECT_FALSE(SharesStorage(read.raw(), object->PropertyValueAt(1).raw()));
    read = Variant();
    EXPECT_EQ(DescribeValue(object->PropertyValueAt(1).raw()), stored);
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(ArrayValues, ObjectElementsAreReferencedWhileHeld) {
  FakeUnknown element;
  {
    const Variant cells[] = {Variant::Object(static_cast<IUnknown*>(&element))};
    Ref<clsObject> object = clsObject::Create();
    object->CurrentObjectPropertyCount(1);
    // The vector of cells is a temporary that drops its reference at the end of this statement, so
    // the count below sees only the fake's own reference, the one in `cells` and the one in the
    // stored array.
    object->SetPropertyValue(Adopted(MakeVector<Variant>(VT_UNKNOWN, {cells[0]})), 1);
    EXPECT_EQ(element.refs, 3u);  // the cell above and the stored array
    {
      // Reading copies the array and so adds a reference for its element, 3 to 4, which goes again
      // when `read` leaves its block.
      Variant read = object->GetPropertyValue(1);
      EXPECT_EQ(element.refs, 4u);
    }
    object->CurrentObjectPropertyCount(1);  // rebuilt: the old value goes
    EXPECT_EQ(element.refs, 2u);
  }
  EXPECT_EQ(element.refs, 1u);
}

TEST(ArrayValues, CopyDuplicatesArraysOfObjectsAndTypes) {
  BoxRecorder boxes;
  const Variant array = Shapes()[3].value;
  const Variant nested = Shapes().back().value;
  Ref<clsKestrum> store = BuildStore({{{{u"m", array}, {u"n", nested}}}});
  // The object is duplicated before the type, so the copied type carries two objects. That gives
  // the three copies checked below: the second object of type 1 and both objects of type 2.
  ASSERT_TRUE(store->Copy(1, 1, 1, 0, u"OnlyObjectIndex"));
  ASSERT_TRUE(store->Copy(1, 0, 0, 0, u"OnlyTypeIndex"));
  const StoredObject& source = store->types().Item(1).objects().Item(1);
  for (const StoredObject* copy : {&store->types().Item(1).objects().Item(2),
                                &store->types().Item(2).objects().Item(1),
                                &store->types().Item(2).objects().Item(2)}) {
    for (int16_t p = 1; p <= 2; ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(DescribeValue(copy->PropertyValueAt(p).raw()), DescribeValue(source.PropertyValueAt(p).raw()));
      EXPECT_FALSE(SharesStorage(copy->PropertyValueAt(p).raw(), source.PropertyValueAt(p).raw()));
    }
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// Neither Missing nor Null: any other value, box 10.
TEST(ArrayValues, ChooseTakesAnArrayForAnyOtherPointToNothing) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.label);
    BoxRecorder boxes;
    Ref<clsKestrum> store = BuildStore({{{{u"a", Variant(u"a")}}}});
    ASSERT_TRUE(store->Choose(1, 1));
    const std::string before = Dump(*store);
    // The refused call still affects the position: the cursor must read {1, 0, 0, 0} and the store
    // must be detached, while the dump of its content stays as it was.
    EXPECT_FALSE(store->Choose(1, 1, shape.value));
    EXPECT_EQ(boxes.Take(), std::vector<std::u16string>{kBadPointToNothing});
    EXPECT_EQ(store->ErrorCode(), 10);
    EXPECT_EQ(CursorOf(*store), (Cursor{1, 0, 0, 0}));
    EXPECT_TRUE(IsDetached(*store));
    EXPECT_EQ(Dump(*store), before);
  }
}

// The store takes only arrays a store file keeps: past a limit, or of a kind
// that is not the array's own, SetPropertyValue throws and nothing changes,
// whether the value is moved in or copied in first.
TEST(ArrayLimits, TheStoreRefusesWhatAFileCannotKeepAndKeepsWhatItHad) {
  // A copy of the shared list, so the cases added here do not reach other users of PastTheLimits.
  std::vector<testing::ArrayLimitCase> cases = testing::PastTheLimits();
  // Static because the makers are plain function pointers: their lambdas can capture nothing, yet
  // need an address that stays valid after they return.
  static LONG number = 5;
  cases.push_back({"a reference", [] {
                     VARIANT v;
                     VariantInit(&v);
                     v.vt = VT_BYREF | VT_I4;
                     v.plVal = &number;
                     return v;
                   }});
  cases.push_back({"a reference inside an array of variants", [] {
                     VARIANT v = MakeVector<Variant>(VT_VARIANT, {Variant(int16_t{1})});
                     // Overwriting the cell in place leaks nothing, since the 16-bit integer it
                     // held owns no memory.
                     auto* element = static_cast<VARIANT*>(v.parray->pvData);
                     element->vt = VT_BYREF | VT_I4;
                     element->plVal = &number;
                     return v;
                   }});
  cases.push_back({"an element of a kind no file keeps", [] {
                     VARIANT v = MakeVector<Variant>(VT_VARIANT, {Variant(int16_t{1})});
                     static_cast<VARIANT*>(v.parray->pvData)->vt = 15;
                     return v;
                   }});
  BoxRecorder boxes;
  for (const testing::ArrayLimitCase& c : cases) {
    // Moving hands the value over as made, whereas copying first runs Variant's copy constructor,
    // which can throw a plain AutomationError of its own. That is why the exact exception type is
    // checked only for the move.
    for (const bool moved : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (moved ? ", moved in" : ", copied in"));
      Ref<StoredObject> object = StoredObject::Create();
      object->CurrentObjectPropertyCount(1);
      object->SetPropertyValue(Variant(u"before"), 1);
      // Made anew for each pass, because the moving pass may leave its value empty.
      Variant value = Adopted(c.make());
      try {
        if (moved) object->SetPropertyValue(std::move(value), 1);
        else object->SetPropertyValue(value, 1);
        ADD_FAILURE() << "stored";
      } catch (const AutomationError& e) {
        // A kind no variant has already fails the copy made for the call.
        if (moved) { EXPECT_NE(dynamic_cast<const UnstorableValueError*>(&e), nullptr); }
        EXPECT_EQ(e.code(), kBadVariableTypeStatus);
        EXPECT_STRNE(e.what(), "");
      }
      // The earlier string must still be there, which shows that the refusal came before the old
      // value was released.
      EXPECT_EQ(object->PropertyValueAt(1).string(), u"before");
      EXPECT_EQ(object->CurrentObjectPropertyCount(), 1);
    }
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// These cases sit just inside the refused ones. Leaving out the zero dimension, 65536 * 32768 =
// 2147483648 is kept and 65536 * 32769 = 2147549184 is refused; one element at index 2147483647 is
// kept, while two starting there would end at 2147483648.
TEST(ArrayLimits, TheStoreKeepsEachArrayAtALimit) {
  BoxRecorder boxes;
  for (const testing::ArrayLimitCase& c : testing::AtTheLimits()) {
    SCOPED_TRACE(c.label);
    const Variant value = Adopted(c.make());
    Ref<StoredObject> object = StoredObject::Create();
    object->CurrentObjectPropertyCount(1);
    object->SetPropertyValue(value, 1);
    EXPECT_EQ(DescribeValue(object->GetPropertyValue(1).raw()), DescribeValue(value.raw()));
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace tavelind

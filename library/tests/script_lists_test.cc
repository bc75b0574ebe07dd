// The script callers' lists against the C++ list views: a store built and
// edited at random in C++ and through its interface, then read both ways.
// The automation layer is linked in, so that the test holds the store
// behind the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "automation/owners.h"
#include "box_recorder.h"
#include "kestrum_face.h"
#include "object_face.h"
#include "tavelind/tavelind.h"
#include "tavelind/variant_equality.h"

namespace tavelind {
namespace {

using ::automation::ComPtr;
using ::automation::UniqueBstr;
using ::automation::UniqueVariant;
using automation::KestrumFace;
using automation::ObjectFace;

// One value for what a reader of the lists must not disturb, so that a snapshot taken before the
// reads can be compared whole with one taken after. `current` is compared by address and holds no
// reference.
struct Cursor {
  int16_t type, object, count;
  uint8_t code;
  const clsObject* current;
  bool operator==(const Cursor&) const = default;
};
Cursor CursorOf(const clsKestrum& s) {
  return {s.CurrentTypeIndex(), s.CurrentObjectIndex(), s.CurrentTypeObjectsCount(),
          s.ErrorCode(), s.clsObject().get()};
}

// The stored object an item of a type's list is the face of; null for another item.
const clsObject* StoredBehind(const VARIANT& item) {
  // VT_DISPATCH may carry a null pointer, so both are tested before the QueryInterface call.
  if (item.vt != VT_DISPATCH || item.pdispVal == nullptr) return nullptr;
  ComPtr<_clsObject2> object;
  if (FAILED(item.pdispVal->QueryInterface(IID__clsObject2, object.put_void()))) return nullptr;
  // OwnFace leads from the interface pointer back to the face, and the face to its object. The
  // local reference ends on return, so the result is for comparing addresses with objects the
  // store still holds.
  const ObjectFace* face = ObjectFace::OwnFace(object.get());
  return face != nullptr ? &face->object() : nullptr;
}

// Gives the list with a reference of its own, or an empty pointer when the item is no object or
// lacks the interface. The HRESULT is dropped because the pointer already tells the two apart.
ComPtr<_clsCollection> ListIn(const VARIANT& item) {
  ComPtr<_clsCollection> list;
  if (item.vt == VT_DISPATCH && item.pdispVal != nullptr)
    item.pdispVal->QueryInterface(IID__clsCollection, list.put_void());
  return list;
}

// A cell of a whole-type table, (object, position) from 1.
Variant Cell(const VARIANT& table, LONG object, LONG position) {
  VARIANT cell;
  LONG at[2] = {object, position};
  // The type is tested first, since `parray` means something only in an array variant. A table of
  // another type or a position outside the bounds yields an Error value instead of ending the test
  // here.
  if (table.vt != (VT_ARRAY | VT_VARIANT) || FAILED(SafeArrayGetElement(table.parray, at, &cell)))
    return Variant::Error(E_FAIL);
  // SafeArrayGetElement hands out a copy that the caller must free, so the cell is given to an
  // owner.
  return Variant::Adopt(cell);
}
bool TableHasShape(const VARIANT& table, LONG objects, LONG positions) {
  // With bounds that start at 1 the upper bound is the count: two objects of four positions give 2
  // and 4. The -1 matches no count should a bound not be read.
  LONG upper[2] = {-1, -1};
  return table.vt == (VT_ARRAY | VT_VARIANT) && SafeArrayGetDim(table.parray) == 2 &&
         SUCCEEDED(SafeArrayGetUBound(table.parray, 1, &upper[0])) &&
         SUCCEEDED(SafeArrayGetUBound(table.parray, 2, &upper[1])) && upper[0] == objects &&
         upper[1] == positions;
}

// The objects an enumerator walks, several at a time.
std::vector<const clsObject*> Walked(_clsCollection* list) {
  std::vector<const clsObject*> walked;
  ComPtr<IUnknown> unknown;
  ComPtr<IEnumVARIANT> walk;
  if (FAILED(list->get__NewEnum(unknown.put())) ||
      FAILED(unknown->QueryInterface(IID_IEnumVARIANT, walk.put_void())))
    return walked;
  for (;;) {
    // Declared inside the loop so that each batch is released before the next call fills fresh,
    // empty variants.
    UniqueVariant items[3];
    ULONG fetched = 0;
    const HRESULT status = walk->Next(3, items, &fetched);
    // Items are collected before the status is looked at, because a short last batch comes with
    // S_FALSE. Five objects arrive as 3 with S_OK, then 2 with S_FALSE; six need a third call that
    // fetches 0.
    for (ULONG i = 0; i < fetched; ++i) walked.push_back(StoredBehind(items[i]));
    if (status != S_OK) break;
  }
  return walked;
}

// Every list of the store, through the interface, against the list views.
void ExpectListsAgree(const clsKestrum& store, _clsKestrum3* face) {
  const auto types = store.types();
  ComPtr<_clsCollection> listed;
  ASSERT_EQ(face->get_Types(listed.put()), S_OK);
  // Starts at a value no list can count, so a getter that returned S_OK without writing would
  // show.
  SHORT count = -1;
  ASSERT_EQ(listed->get_Count(&count), S_OK);
  ASSERT_EQ(count, types.Count());
  for (SHORT t = 1; t <= count; ++t) {
    SCOPED_TRACE(::testing::Message() << "type " << t);
    const auto objects = types.Item(t).objects();
    UniqueVariant type_item;
    ASSERT_EQ(listed->get_Item(t, type_item.put()), S_OK);
    const ComPtr<_clsCollection> type = ListIn(type_item);
    ASSERT_TRUE(type);
    SHORT object_count = -1;
    ASSERT_EQ(type->get_Count(&object_count), S_OK);
    ASSERT_EQ(object_count, objects.Count());

    std::vector<const clsObject*> expected;
    for (SHORT o = 1; o <= object_count; ++o) {
      SCOPED_TRACE(::testing::Message() << "object " << o);
      const StoredObject& stored = objects.Item(o);
      expected.push_back(&stored);
      UniqueVariant object_item;
      ASSERT_EQ(type->get_Item(o, object_item.put()), S_OK);
      // Compares addresses, not contents: the item must stand for the stored object itself, and a
      // copy with equal properties would fail.
      ASSERT_EQ(StoredBehind(object_item), &stored);

      ComPtr<_clsObject2> object;
      ASSERT_EQ(object_item.pdispVal->QueryInterface(IID__clsObject2, object.put_void()), S_OK);
      ComPtr<_clsCollection> properties;
      ASSERT_EQ(object->get_Properties(properties.put()), S_OK);
      SHORT property_count = -1;
      ASSERT_EQ(properties->get_Count(&property_count), S_OK);
      const int16_t k = stored.CurrentObjectPropertyCount();
      // A stored count of 0 or below must read as an empty list, so -1 is expected as 0.
      ASSERT_EQ(property_count, k > 0 ? k : 0);
      for (SHORT p = 1; p <= property_count; ++p) {
        UniqueVariant value;
        ASSERT_EQ(properties->get_Item(p, value.put()), S_OK);
        EXPECT_TRUE(VariantEquals(Variant::FromRaw(value), stored.PropertyValueAt(p)))
            << "property " << p;
        // A property found by its name is the first of that name.
        const std::u16string_view name = stored.PropertyNameAt(p);
        if (name.empty()) continue;
        SHORT first = 0;
        // Ends at p at the latest, since that property has the name. With names a, b, a, the
        // look-up made for p = 3 must give 1.
        for (SHORT q = 1; q <= p && first == 0; ++q)
          if (stored.PropertyNameAt(q) == name) first = q;
        const UniqueBstr asked(name);
        SHORT at = -1;
        ASSERT_EQ(object->PropertyIndexOf(asked.get(), &at), S_OK);
        EXPECT_EQ(at, first) << "property " << p;
      }
    }
    // The enumerator must meet the same objects in the same order as the look-ups by position
    // above.
    EXPECT_EQ(Walked(type.get()), expected);

    // The whole-type tables hold the same, Empty and "" past an object's count.
    UniqueVariant values, names;
    ASSERT_EQ(face->GetValues(t, values.put()), S_OK);
    ASSERT_EQ(face->GetNames(t, names.put()), S_OK);
    // Starting from 0 keeps a negative property count from becoming the expected width.
    LONG widest = 0;
    for (int o = 1; o <= objects.Count(); ++o)
      widest = std::max<LONG>(widest, objects.Item(o).CurrentObjectPropertyCount());
    // For a type without objects the two calls need only succeed; the shape of their result is not
    // looked at.
    if (objects.Count() == 0) continue;
    ASSERT_TRUE(TableHasShape(values, objects.Count(), widest));
    ASSERT_TRUE(TableHasShape(names, objects.Count(), widest));
    for (int o = 1; o <= objects.Count(); ++o) {
      const StoredObject& stored = objects.Item(o);
      for (LONG p = 1; p <= widest; ++p) {
        // In a type whose objects have 2 and 4 properties, both rows are 4 wide, and positions 3
        // and 4 of the first must be Empty with the name "".
        const bool held = p <= stored.CurrentObjectPropertyCount();
        const auto position = static_cast<int16_t>(p);
        EXPECT_TRUE(VariantEquals(Cell(values, o, p),
                                  held ? stored.PropertyValueAt(position) : Variant()))
            << "value " << o << ", " << p;
        EXPECT_TRUE(VariantEquals(
            Cell(names, o, p), Variant(held ? stored.PropertyNameAt(position) : u"")))
            << "name " << o << ", " << p;
      }
    }
  }
}

// Random edits, some in C++, some through the interface; after each one the
// lists read what the list views read, with the cursor, ErrorCode and
// current object left as they were and no box shown.
TEST(ScriptListsTest, AgreeWithTheListViewsAfterRandomEdits) {
  testing::BoxRecorder boxes;
  for (const unsigned seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const Ref<clsKestrum> store = clsKestrum::Create();
    _clsKestrum3* face = KestrumFace::Of(*store);
    // Two types of two objects of two properties to start from.
    for (int16_t t = 1; t <= 2; ++t) {
      store->AddNew(t, 0);
      for (int16_t o = 1; o <= 2; ++o) {
        store->AddNew(t, o);
        const Ref<clsObject> object = store->clsObject();
        object->CurrentObjectPropertyCount(2);
        object->SetPropertyName(u"a", 1);
        // The values come out as 11, 12, 21 and 22, so a mix-up of types or objects shows.
        object->SetPropertyValue(Variant(static_cast<int16_t>(t * 10 + o)), 2);
      }
    }
    // Draws a position from 1 to n, or 0 when there is nothing to choose from. For n = 3 a
    // remainder of 2 gives 3.
    const auto pick = [&](int n) { return static_cast<int16_t>(n > 0 ? 1 + random() % n : 0); };
    for (int round = 0; round < 80; ++round) {
      // The counts are read anew each round because the edit before may have changed them. Where
      // an edit draws from n + 1 or m + 1, the position just past the end is included.
      const int16_t n = store->TypeCount();
      const int16_t t = pick(n);
      const int16_t m = t > 0 ? static_cast<int16_t>(store->types().Item(t).objects().Count()) : 0;
      // Just three names, so that objects often hold the same one twice and the first-of-that-name
      // rule is put to work.
      const auto name = [&] { return std::u16string(1, static_cast<char16_t>(u'a' + random() % 3)); };
      switch (random() % 9) {
        case 0: store->AddNew(pick(n + 1), 0); break;
        case 1:
        case 2: store->AddNew(t, pick(m + 1)); break;
        // In an empty type pick gives 0, and Delete with object 0 is aimed at the type itself.
        case 3: store->Delete(t, pick(m)); break;
        case 4: store->Copy(t, pick(m), t, pick(m + 1), u"OnlyObjectIndex"); break;
        case 5: store->Move(t, pick(m), pick(n), 0, random() % 2 ? u"OnlyObjectIndex" : u""); break;
        case 6:  // the current object, in C++
          if (store->Choose(t, pick(m))) {
            const Ref<clsObject> object = store->clsObject();
            object->CurrentObjectPropertyCount(pick(4));
            // The count is read back so that the positions drawn next fit what the object now
            // holds. Name and value are drawn apart and may land on different properties.
            const int16_t k = object->CurrentObjectPropertyCount();
            if (k > 0) {
              object->SetPropertyName(name(), pick(k));
              object->SetPropertyValue(Variant(static_cast<int32_t>(random() % 100)), pick(k));
            }
          }
          break;
        case 7:  // by name, through the object's interface
          if (m > 0) {
            UniqueVariant item;
            ComPtr<_clsCollection> types, objects;
            ASSERT_EQ(face->get_Types(types.put()), S_OK);
            ASSERT_EQ(types->get_Item(t, item.put()), S_OK);
            // The list holds its own reference, so `item` can be filled again on the next line.
            objects = ListIn(item);
            ASSERT_EQ(objects->get_Item(pick(m), item.put()), S_OK);
            ComPtr<_clsObject2> object;
            ASSERT_EQ(item.pdispVal->QueryInterface(IID__clsObject2, object.put_void()), S_OK);
            const UniqueBstr key(name());
            UniqueVariant value = UniqueVariant::String(random() % 2 ? u"x" : u"y");
            EXPECT_EQ(object->SetPropertyByName(key.get(), value), S_OK);
          }
          break;
        case 8:  // a whole type, through the interface, as C++ reads it
          if (m > 0) {
            // Taking the table from the store gives the written array the type's present shape;
            // only the cells are replaced.
            TypeTable<Variant> table = store->TypeValues(t);
            for (Variant& cell : table.cells) cell = Variant(static_cast<int16_t>(random() % 50));
            UniqueVariant written;
            SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(table.objects), 1},
                                        {static_cast<ULONG>(table.positions), 1}};
            written.vt = VT_ARRAY | VT_VARIANT;
            // From here `written` owns the array and frees it when it goes out of scope.
            written.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
            ASSERT_NE(written.parray, nullptr);
            for (int16_t o = 1; o <= table.objects; ++o)
              for (int16_t p = 1; p <= table.positions; ++p) {
                LONG at[2] = {o, p};
                // A borrowed view: SafeArrayPutElement copies the variant, and the table keeps its
                // own value.
                VARIANT cell = table.at(o, p).raw();
                ASSERT_EQ(SafeArrayPutElement(written.parray, at, &cell), S_OK);
              }
            EXPECT_EQ(face->SetValues(t, written), S_OK);
          }
          break;
      }
      // Drops the boxes the edit itself brought up, so that the check after the reads sees only
      // theirs.
      boxes.Take();

      SCOPED_TRACE(::testing::Message() << "round " << round);
      // Taken after the edit, which may move the cursor, and before the reads, which may not.
      const Cursor before = CursorOf(*store);
      ExpectListsAgree(*store, face);
      EXPECT_EQ(CursorOf(*store), before);
      EXPECT_TRUE(boxes.Take().empty());
      // A failed ASSERT in ExpectListsAgree returns from that function only; without this test the
      // rounds would go on.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// A type of kMaxCount objects, and an object of kMaxCount properties: each
// list's walk and a look-up by a name no property has come to their end.
TEST(ScriptListsTest, ListsOfTheLongestCountEnd) {
  const Ref<clsKestrum> store = clsKestrum::Create();
  _clsKestrum3* face = KestrumFace::Of(*store);
  ASSERT_TRUE(store->AddNew(1, 0));
  // `o` is an int so that it can step past kMaxCount and end the loop. Position -1 appends, which
  // leaves the last object current for the next line.
  for (int o = 1; o <= kMaxCount; ++o) ASSERT_TRUE(store->AddNew(1, -1));
  store->clsObject()->CurrentObjectPropertyCount(kMaxCount);

  ComPtr<_clsCollection> types;
  ASSERT_EQ(face->get_Types(types.put()), S_OK);
  UniqueVariant item;
  ASSERT_EQ(types->get_Item(1, item.put()), S_OK);
  const ComPtr<_clsCollection> objects = ListIn(item);
  ASSERT_TRUE(objects);
  EXPECT_EQ(Walked(objects.get()).size(), size_t{kMaxCount});

  // Position kMaxCount is the object appended last, the one given kMaxCount properties above.
  ASSERT_EQ(objects->get_Item(kMaxCount, item.put()), S_OK);
  ComPtr<_clsObject2> last;
  ASSERT_EQ(item.pdispVal->QueryInterface(IID__clsObject2, last.put_void()), S_OK);
  ComPtr<_clsCollection> properties;
  ASSERT_EQ(last->get_Properties(properties.put()), S_OK);
  ComPtr<IUnknown> unknown;
  ComPtr<IEnumVARIANT> walk;
  ASSERT_EQ(properties->get__NewEnum(unknown.put()), S_OK);
  ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, walk.put_void()), S_OK);
  // Skip gives S_OK only if it could pass over that many, so the walk now stands exactly at the
  // end.
  ASSERT_EQ(walk->Skip(kMaxCount), S_OK);
  UniqueVariant past;
  // A value other than 0, so that the check below proves Next wrote the count.
  ULONG fetched = 9;
  EXPECT_EQ(walk->Next(1, &past, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  const UniqueBstr absent(u"absent");
  SHORT at = -1;
  EXPECT_EQ(last->PropertyIndexOf(absent.get(), &at), S_OK);
  // 0 means not found, while the -1 set above would mean that nothing was written.
  EXPECT_EQ(at, 0);
}

}  // namespace
}  // namespace tavelind

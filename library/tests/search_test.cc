/*
 * Checks what clsKestrum::Search returns and what it leaves behind, using Google Test. A test
 * builds a small store, describes a call in a Query, runs it through SearchWith and compares the
 * returned property position, with 0 standing for a miss. It then looks at the store's cursor, its
 * error code, a Dump taken before the call, or the message boxes caught by a BoxRecorder. The walk
 * tests cover start positions and direction, the settlement tests cover how up to three criteria
 * combine, and the value tests cover which stored values equal an item or cannot be compared with
 * it. Stores are normally rebuilt for each case, because a search moves the cursor that the next
 * check would read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocation hooks (its runtime exports them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));
#endif

#include "array_values.h"
#include "box_recorder.h"
#include "content_access.h"
#include "fake_object.h"
#include "store_content.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

using testing::BoxRecorder;
using testing::BuildStore;
using testing::Cursor;
using testing::CursorOf;
using testing::Dump;
using testing::IsDetached;
using testing::LabelOf;
using testing::ObjectSpec;

// Compared with the recorded box as a whole string, so any change to the wording or punctuation on
// either side fails the direction test.
constexpr char16_t kBadDirection[] = u"非法的参数，该参数值仅能缺省或者为Up或Down！";

// One Search call with every argument named; defaults as a caller leaves them out.
struct Query {
  // Only the item is required. With nothing else set, the query looks for that value in every
  // property, walking down from the first type.
  explicit Query(Variant first, std::u16string first_name = {})
      : item(std::move(first)), name(std::move(first_name)) {}
  Variant item;
  std::u16string name;
  // A start of 0 means the end at which the direction begins: the first position going down, the
  // last one going up. Negative starts behave the same way.
  int16_t start_type = 0;
  int16_t start_object = 0;
  int16_t start_property = 0;
  std::u16string direction;
  // Missing marks the criterion as left out, which differs from the two other valueless variants:
  // an Empty item is a real criterion that equals 0, False and "", and a Null item is never met.
  Variant second = Variant::Missing();
  std::u16string second_name;
  Variant third = Variant::Missing();
  std::u16string third_name;
};

// Spreads the fields over Search's positional arguments. Three neighbouring arguments are int16_t
// and could be swapped without a compile error, so keeping the order in one place protects the
// cases below.
int16_t SearchWith(clsKestrum& store, const Query& q) {
  return store.Search(q.item, q.name, q.start_type, q.start_object, q.start_property,
                      q.direction, q.second, q.second_name, q.third, q.third_name);
}

Variant S(const char16_t* text) { return Variant(text); }

// What a script's Array(1, "b") gives.
Variant ScriptArray() {
  // The elements are of mixed type, so the array is one of variants. The tests use it as a value
  // that cannot be compared: a search that has to compare it throws TypeMismatchError.
  VARIANT raw = testing::MakeVector<Variant>(VT_VARIANT, {Variant(int16_t{1}), S(u"b")});
  return Variant::Adopt(raw);
}

// The label of the current object after a hit, "-" after a miss.
std::string Found(const clsKestrum& store) {
  // A miss resets the type index to 0 and leaves the cursor on no stored object, so the index has
  // to be checked before the object is read.
  if (store.CurrentTypeIndex() == 0) return "-";
  return LabelOf(*store.clsObject()->AsStored());
}

// Types of objects, each labelled by its first property "id"; a "k"
// property holding "m" marks the objects that match.
//   type 1: A B      (both match)
//   type 2: C        (matches)
//   type 3: D E F G H (all match)
//   type 4: empty
//   type 5: I        (no "m")
Ref<clsKestrum> WalkStore() {
  // The "m" sits in the second property, so a hit on one of these objects returns 2, and the label
  // in "id" can never be the match itself.
  auto matching = [](const char16_t* id) -> ObjectSpec {
    return {{u"id", S(id)}, {u"k", S(u"m")}};
  };
  // The braces nest as types, then objects, then name and value pairs. Positions in these lists
  // become the 1-based indexes the cases use: "E", for example, is type 3, object 2.
  return BuildStore({
      {matching(u"A"), matching(u"B")},
      {matching(u"C")},
      {matching(u"D"), matching(u"E"), matching(u"F"), matching(u"G"), matching(u"H")},
      {},
      {{{u"id", S(u"I")}}},
  });
}

// The start fields are passed to the search as they stand, including negative ones and ones above
// the counts. The property start is not part of a case and keeps its default.
struct WalkCase {
  const char* label;
  std::u16string direction;
  int16_t start_type;
  int16_t start_object;
  std::string found;  // "-" for a miss
};

// The two directions treat a start beyond the end differently: down finds nothing there, up begins
// at the last element. The start object applies again in each type. Down from type 2, object 2
// skips type 2, which has one object, and hits "E" in type 3; up from the same start falls back to
// type 2's only object, "C".
TEST(SearchWalk, StartRulesAndDirection) {
  const WalkCase cases[] = {
      {"down from the start", u"", 0, 0, "A"},
      {"\"Down\" is the same walk", u"Down", 0, 0, "A"},
      {"down, negative starts become 1", u"Down", -4, -9, "A"},
      {"down from type 2", u"", 2, 0, "C"},
      {"down from type 4 (empty) goes on to 5, which has no match", u"", 4, 0, "-"},
      {"down, start type above the count: nothing examined", u"", 6, 0, "-"},
      {"down, start object 2 skips the first object", u"", 0, 2, "B"},
      {"down, start object 2 in every type: type 2 contributes nothing", u"", 2, 2, "E"},
      {"down, start object above every count", u"", 0, 6, "-"},
      {"down, start object 5 reaches only the fifth", u"", 0, 5, "H"},
      {"up from the end: the last type without a match, then type 3", u"Up", 0, 0, "H"},
      {"up, start type above the count begins at the last type", u"Up", 9, 0, "H"},
      {"up, negative start type begins at the last type", u"Up", -1, 0, "H"},
      {"up from type 2", u"Up", 2, 0, "C"},
      {"up from type 1", u"Up", 1, 0, "B"},
      {"up, start object 2 in a type of five", u"Up", 3, 2, "E"},
      {"up, start object 2 in a type of one: its only object", u"Up", 2, 2, "C"},
      {"up, start object above a type's count begins at its last", u"Up", 3, 9, "H"},
      {"up, start object 1", u"Up", 0, 1, "D"},
  };
  for (const WalkCase& c : cases) {
    BoxRecorder boxes;
    // A new store for each case keeps the cursor of an earlier hit from passing as the result of
    // this one.
    Ref<clsKestrum> store = WalkStore();
    Query q{S(u"m")};
    q.direction = c.direction;
    q.start_type = c.start_type;
    q.start_object = c.start_object;
    const int16_t result = SearchWith(*store, q);
    EXPECT_EQ(Found(*store), c.found) << c.label;
    EXPECT_EQ(result, c.found == "-" ? 0 : 2) << c.label;
    // A miss is an ordinary outcome and shows no box; only a bad direction does.
    EXPECT_TRUE(boxes.boxes().empty()) << c.label;
  }
}

TEST(SearchWalk, HitLeavesTheCursorOnTheStoredObject) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = WalkStore();
  // The cursor is not part of this text: the dumps still match after the search has moved it, so a
  // difference would mean the stored content changed.
  const std::string before = Dump(*store);
  Query q{S(u"m")};
  q.start_type = 3;
  q.start_object = 4;
  ASSERT_EQ(SearchWith(*store, q), 2);
  // The four numbers are the count of types, the count of objects in the current type, and the
  // current type and object. Type 3 holds five objects, and the search started at its fourth,
  // which matches at once.
  EXPECT_EQ(CursorOf(*store), (Cursor{5, 5, 3, 4}));
  // Compares addresses, not values: a copy with equal content would fail here.
  EXPECT_EQ(store->clsObject().get(), &store->types().Item(3).objects().Item(4));
  EXPECT_EQ(Dump(*store), before);
  // The caller edits the stored object itself through the cursor.
  store->clsObject()->SetPropertyValue(S(u"changed"), 2);
  EXPECT_EQ(store->types().Item(3).objects().Item(4).GetPropertyValue(2).string(), u"changed");
}

TEST(SearchWalk, MissResetsTheCursorAndKeepsErrorCode) {
  for (const char16_t* direction : {u"", u"Up"}) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = WalkStore();
    // Leaves a known error code behind, so the check after the search can tell "kept" from
    // "cleared". The box this call raised is dropped by Take, so that the final check sees only
    // boxes from the search.
    store->Choose(4, 1);  // an empty type: code 11
    ASSERT_EQ(store->ErrorCode(), 11);
    boxes.Take();
    // Puts the cursor on a real object first; otherwise the reset after the miss could not be told
    // from a cursor that was never set.
    ASSERT_TRUE(store->Choose(3, 2));
    const std::string before = Dump(*store);
    Query q{S(u"nowhere")};
    q.direction = direction;
    EXPECT_EQ(SearchWith(*store, q), 0);
    // The five types are still counted, while the object count falls to 0 along with the indexes
    // because no type is current any more.
    EXPECT_EQ(CursorOf(*store), (Cursor{5, 0, 0, 0}));
    EXPECT_TRUE(IsDetached(*store));
    EXPECT_EQ(store->ErrorCode(), 11);
    EXPECT_EQ(Dump(*store), before);
    EXPECT_TRUE(boxes.boxes().empty());
  }
}

TEST(SearchWalk, EmptyStoreIsAMissWithoutWarning) {
  for (const char16_t* direction : {u"", u"Down", u"Up"}) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = clsKestrum::Create();
    // An Empty item equals a never-set value, so it would hit if the search read any property that
    // does not exist.
    Query q{Variant()};
    q.direction = direction;
    EXPECT_EQ(SearchWith(*store, q), 0);
    EXPECT_EQ(CursorOf(*store), (Cursor{0, 0, 0, 0}));
    EXPECT_TRUE(IsDetached(*store));
    EXPECT_EQ(store->ErrorCode(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
  }
}

TEST(SearchWalk, BadDirectionWarnsRecords13AndMisses) {
  // The direction must match exactly in letter case, blanks and length. The last entry gives its
  // length of 3 explicitly, because a string built from the bare literal would end at the NUL and
  // become a valid "Up".
  const std::u16string bad[] = {u"up", u"UP", u"down", u"DOWN", u"Up ", u" Down", u"Left",
                                std::u16string(u"Up\0", 3)};
  for (const std::u16string& direction : bad) {
    // The empty store shows that the direction is judged even when there is nothing to walk; with
    // a valid direction the same store gives a silent miss.
    for (const bool empty_store : {false, true}) {
      BoxRecorder boxes;
      Ref<clsKestrum> store = empty_store ? clsKestrum::Create() : WalkStore();
      if (!empty_store) {
        ASSERT_TRUE(store->Choose(1, 1));
      }
      const std::string before = Dump(*store);
      Query q{S(u"m")};
      q.direction = direction;
      EXPECT_EQ(SearchWith(*store, q), 0);
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].text, kBadDirection);
      EXPECT_EQ(boxes.boxes()[0].caption, u"错误");
      EXPECT_EQ(boxes.boxes()[0].style, MB_OK | MB_ICONEXCLAMATION);
      EXPECT_EQ(store->ErrorCode(), 13);
      // The cursor ends as after any miss, with only the type count left: 5 for the walk store, 0
      // for the empty one.
      EXPECT_EQ(CursorOf(*store), (Cursor{empty_store ? 0 : 5, 0, 0, 0}));
      EXPECT_TRUE(IsDetached(*store));
      EXPECT_EQ(Dump(*store), before);
    }
  }
}

TEST(SearchWalk, BadDirectionBoxNotClosedWithOkRecordsNothing) {
  // The recorder answers the box with Cancel here. The warning still appears and the search still
  // misses, but code 13 is recorded only once the box is answered with OK.
  BoxRecorder boxes(IDCANCEL);
  Ref<clsKestrum> store = WalkStore();
  Query q{S(u"m")};
  q.direction = u"down";
  EXPECT_EQ(SearchWith(*store, q), 0);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(store->ErrorCode(), 0);
  EXPECT_TRUE(IsDetached(*store));
}

// One type, objects with different property counts:
//   1: n1="m" n2="z"                 (two properties)
//   2: n1="z" n2="z" n3="m" n4="m"   (four)
Ref<clsKestrum> PropertyStore() {
  return BuildStore({{
      {{u"n1", S(u"m")}, {u"n2", S(u"z")}},
      {{u"n1", S(u"z")}, {u"n2", S(u"z")}, {u"n3", S(u"m")}, {u"n4", S(u"m")}},
  }});
}

// Both the object and the property position are expected, since a position alone does not tell
// which object was hit.
struct PropertyCase {
  const char* label;
  std::u16string direction;
  int16_t start_object;
  int16_t start_property;
  int expected_object;  // 0 for a miss
  int16_t expected_result;
};

// The start property applies anew in every object. Down from 2, object 1 has only "z" left, so
// object 2 is scanned from 2 and hits at 3. Up from 2, object 2 has "z" at 2 and 1, so the walk
// goes on to object 1 and hits at 1. Up clamps a start above the count to the last property; down
// then finds nothing in that object.
TEST(SearchWalk, PropertyStartAndScanDirection) {
  const PropertyCase cases[] = {
      {"down: the first match of the first object", u"", 0, 0, 1, 1},
      {"down, start property 2: object 1 has no match from 2 on", u"", 0, 2, 2, 3},
      {"down, start property 3: object 1 (two properties) cannot hit", u"", 1, 3, 2, 3},
      {"down, start property 4", u"", 0, 4, 2, 4},
      {"down, start property above every count", u"", 0, 5, 0, 0},
      {"down, negative start property becomes 1", u"", 0, -3, 1, 1},
      {"up: the scan runs down from the last property", u"Up", 0, 0, 2, 4},
      {"up, start property 3", u"Up", 0, 3, 2, 3},
      {"up, start property 2 in object 2: no match at 2 or 1", u"Up", 0, 2, 1, 1},
      {"up, start property above a count begins at the last", u"Up", 1, 3, 1, 1},
      {"up, start property above every count", u"Up", 0, 9, 2, 4},
  };
  for (const PropertyCase& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = PropertyStore();
    Query q{S(u"m")};
    q.direction = c.direction;
    q.start_object = c.start_object;
    q.start_property = c.start_property;
    EXPECT_EQ(SearchWith(*store, q), c.expected_result) << c.label;
    EXPECT_EQ(store->CurrentObjectIndex(), c.expected_object) << c.label;
    EXPECT_TRUE(boxes.boxes().empty()) << c.label;
  }
}

// Lists shorter and longer than the eight properties whose hashes are
// compared at once (and than the eight kept in the object), with the item
// at two positions: every start property, both directions, with and
// without a name, must find the match a plain reading of the rules finds.
TEST(SearchWalk, EveryStartAroundTheBlocksOfHashesFindsTheFirstMatch) {
  // The counts lie just below, at and just above multiples of eight, so that lists with full and
  // partly filled blocks are both scanned.
  for (const int count : {1, 2, 7, 8, 9, 15, 16, 17, 23}) {
    for (int target = 1; target <= count; ++target) {
      // Mirrors the target: with 7 properties, target 2 pairs with 6. In the middle the two
      // coincide, target 4 giving twin 4, which covers lists with a single match.
      const int twin = count + 1 - target;  // the item again, under the same name
      Ref<clsKestrum> store = clsKestrum::Create();
      store->SetFaultMode(FaultMode::kQuiet);
      store->AddNew();
      // Adds one object to the type just created and leaves the cursor on it, so the object filled
      // below is the stored one.
      store->AddNew(1, -1);
      clsObject& object = *store->clsObject();
      object.CurrentObjectPropertyCount(static_cast<int16_t>(count));
      for (int p = 1; p <= count; ++p) {
        const bool item = p == target || p == twin;
        // The fillers differ in length, so no two are alike and none equals the name or item
        // searched for: at position 3 they are "nxxx" and "vyyy".
        object.SetPropertyName(item ? u"name" : u"n" + std::u16string(p, u'x'),
                               static_cast<int16_t>(p));
        object.SetPropertyText(item ? u"item" : u"v" + std::u16string(p, u'y'),
                               static_cast<int16_t>(p));
      }
      for (const bool up : {false, true}) {
        for (const char16_t* name : {u"", u"name"}) {
          // Runs from 0, the default, to one past the end, where the directions part: up starts at
          // the last property and down finds nothing.
          for (int start = 0; start <= count + 1; ++start) {
            int expected = 0;
            if (up) {
              // Works out the expected position by a plain loop that uses no hashes. With 9
              // properties, a start of 0 or 10 going up means top 9, while going down from 10 the
              // other loop never runs and 0 is expected.
              const int top = (start >= 1 && start <= count) ? start : count;
              for (int p = top; p >= 1 && !expected; --p)
                if (p == target || p == twin) expected = p;
            } else {
              for (int p = start <= 0 ? 1 : start; p <= count && !expected; ++p)
                if (p == target || p == twin) expected = p;
            }
            // One store serves all these searches, since a search changes the cursor but not the
            // properties. The later criteria are left to Search's own defaults.
            EXPECT_EQ(store->Search(Variant(u"item"), name, 0, 0, static_cast<int16_t>(start),
                                    up ? u"Up" : u"Down"),
                      expected)
                << "count " << count << ", item at " << target << " and " << twin << ", start "
                << start << (up ? ", up" : ", down") << (name[0] ? ", named" : "");
          }
        }
      }
    }
  }
}

TEST(SearchWalk, ObjectsWithoutPropertiesAreNeverTheHit) {
  BoxRecorder boxes;
  // Object 1 has no properties, object 2 one never valued (Empty), object 3
  // had a property once and then a negative count.
  Ref<clsKestrum> store = BuildStore({{{}, {{u"p", Variant()}}, {{u"p", Variant()}}}});
  // A property existed here before the count went negative, so a scan that relied on leftover
  // content instead of the count would find it. Boxes raised while preparing this are dropped
  // next.
  internal::ContentAccess::Object(*store, 1, 3)->CurrentObjectPropertyCount(-2);
  boxes.Take();
  // The Empty item would equal any property read as Empty, so a wrong hit would show at once:
  // object 1 comes before object 2 going down, and object 3 comes before it going up.
  EXPECT_EQ(SearchWith(*store, Query{Variant()}), 1);
  EXPECT_EQ(store->CurrentObjectIndex(), 2);
  Query up{Variant()};
  up.direction = u"Up";
  EXPECT_EQ(SearchWith(*store, up), 1);
  EXPECT_EQ(store->CurrentObjectIndex(), 2);
  EXPECT_TRUE(boxes.boxes().empty());  // no accessor was asked outside 1..count
}

// A single object: a="x" b="y" c="x" d="z".
Ref<clsKestrum> SettlementStore() {
  return BuildStore({{{{u"a", S(u"x")}, {u"b", S(u"y")}, {u"c", S(u"x")}, {u"d", S(u"z")}}}});
}

struct SettlementCase {
  const char* label;
  Query query;
  int16_t expected;  // 0: a miss
};

// Lets a case be written as one row of items and names. The direction and the starts keep their
// defaults, so these searches go down from the first property unless a case changes them.
Query Q(Variant first, std::u16string first_name, Variant second, std::u16string second_name,
        Variant third = Variant::Missing(), std::u16string third_name = {}) {
  Query q{std::move(first), std::move(first_name)};
  q.second = std::move(second);
  q.second_name = std::move(second_name);
  q.third = std::move(third);
  q.third_name = std::move(third_name);
  return q;
}

// A name narrows the criterion to properties that carry it: "x" alone is met at 1, but "x" named
// "c" at 3. Names are compared exactly, including letter case and trailing blanks.
TEST(SearchSettlement, FirstCriterion) {
  const SettlementCase cases[] = {
      {"item alone: the first property holding it", Q(S(u"x"), u"", Variant::Missing(), u""), 1},
      {"item and name: name and value both", Q(S(u"x"), u"c", Variant::Missing(), u""), 3},
      {"the name holds another value", Q(S(u"x"), u"b", Variant::Missing(), u""), 0},
      {"name in other letter case", Q(S(u"x"), u"C", Variant::Missing(), u""), 0},
      {"name with a blank", Q(S(u"x"), u"c ", Variant::Missing(), u""), 0},
      {"no such value", Q(S(u"w"), u"", Variant::Missing(), u""), 0},
  };
  for (const SettlementCase& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = SettlementStore();
    EXPECT_EQ(SearchWith(*store, c.query), c.expected) << c.label;
    EXPECT_EQ(store->CurrentObjectIndex(), c.expected == 0 ? 0 : 1) << c.label;
  }
}

// A later criterion scans the whole object again and does not continue from the earlier match: "z"
// is met at 4, then "y" is still found at 2, and 2 is returned. A criterion that is left out keeps
// the position reached so far, unless it has a name, in which case it fails.
TEST(SearchSettlement, SecondAndThirdCriteriaRowByRow) {
  const Variant missing = Variant::Missing();
  const SettlementCase cases[] = {
      // Item given, name empty: a scan for the value.
      {"second given: met at its first holder", Q(S(u"z"), u"", S(u"y"), u""), 2},
      {"second given: not held", Q(S(u"z"), u"", S(u"w"), u""), 0},
      {"third given: met at its first holder", Q(S(u"z"), u"", missing, u"", S(u"x"), u""), 1},
      {"third given: not held", Q(S(u"z"), u"", missing, u"", S(u"w"), u""), 0},
      // Item given, name given: name and value both.
      {"second with name", Q(S(u"z"), u"", S(u"x"), u"c"), 3},
      {"second with a name holding another value", Q(S(u"z"), u"", S(u"x"), u"b"), 0},
      {"second with a name in other case", Q(S(u"z"), u"", S(u"x"), u"A"), 0},
      {"third with name", Q(S(u"y"), u"", missing, u"", S(u"x"), u"c"), 3},
      {"third with a name holding another value", Q(S(u"y"), u"", missing, u"", S(u"x"), u"d"), 0},
      // Item left out, name empty: met without a scan.
      {"second and third left out: the first's position", Q(S(u"z"), u"", missing, u""), 4},
      {"third left out: the second's position", Q(S(u"z"), u"", S(u"y"), u""), 2},
      {"second left out, third given: the third's", Q(S(u"y"), u"", missing, u"", S(u"z"), u""), 4},
      // Item left out, name given: never met.
      {"second name without item", Q(S(u"x"), u"", missing, u"a"), 0},
      {"third name without item", Q(S(u"x"), u"", S(u"y"), u"", missing, u"a"), 0},
      // A Null item is not left out: it is never met.
      {"second item Null", Q(S(u"x"), u"", Variant::Null(), u""), 0},
      {"third item Null", Q(S(u"x"), u"", S(u"y"), u"", Variant::Null(), u""), 0},
      // Two criteria may be met by one property.
      {"second met by the first's property", Q(S(u"y"), u"", S(u"y"), u""), 2},
      {"all three by one property", Q(S(u"y"), u"", S(u"y"), u"b", S(u"y"), u""), 2},
  };
  for (const SettlementCase& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = SettlementStore();
    EXPECT_EQ(SearchWith(*store, c.query), c.expected) << c.label;
    // The store has a single object, so a hit can only be object 1, and a miss leaves index 0.
    EXPECT_EQ(store->CurrentObjectIndex(), c.expected == 0 ? 0 : 1) << c.label;
    EXPECT_TRUE(boxes.boxes().empty()) << c.label;
  }
}

TEST(SearchSettlement, ResultIsThePositionTheLastScanLeft) {
  // The three items occur once each: first at 1, second at 4, third at 2.
  auto store = [] {
    return BuildStore({{{{u"p", S(u"one")}, {u"q", S(u"three")}, {u"r", S(u"other")},
                         {u"s", S(u"two")}}}});
  };
  // Each item occurs once, so the scans can only stop at 1, 4 and 2. Leaving out the third returns
  // 4, leaving out the second returns 2, and walking up changes nothing.
  struct Case {
    const char* label;
    Query query;
    int16_t expected;
  } cases[] = {
      {"all three", Q(S(u"one"), u"", S(u"two"), u"", S(u"three"), u""), 2},
      {"all three, upward", [] {
         // Q has no parameter for the direction, so this case is built in a lambda that is called
         // on the spot.
         Query q = Q(S(u"one"), u"", S(u"two"), u"", S(u"three"), u"");
         q.direction = u"Up";
         return q;
       }(), 2},
      {"first and second", Q(S(u"one"), u"", S(u"two"), u""), 4},
      {"first and third", Q(S(u"one"), u"", Variant::Missing(), u"", S(u"three"), u""), 2},
      {"first alone", Q(S(u"one"), u"", Variant::Missing(), u""), 1},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> s = store();
    EXPECT_EQ(SearchWith(*s, c.query), c.expected) << c.label;
  }
}

TEST(SearchSettlement, LaterCriteriaDecideBetweenObjects) {
  BoxRecorder boxes;
  // Both objects hold the first item; only the second also holds the second.
  Ref<clsKestrum> store = BuildStore({{
      {{u"a", S(u"x")}, {u"b", S(u"1")}},
      {{u"a", S(u"x")}, {u"b", S(u"2")}},
  }});
  // Object 1 meets the first criterion, but its "b" holds "1", so the walk must go on instead of
  // stopping there. In object 2 the first is met at 1 and the second at 2, which is returned.
  EXPECT_EQ(SearchWith(*store, Q(S(u"x"), u"", S(u"2"), u"b")), 2);
  EXPECT_EQ(store->CurrentObjectIndex(), 2);
}

// Stored values against items, by variant equality.
TEST(SearchValues, ItemsAgainstStoredValues) {
  // Numbers of different types compare by exact value. A single 0.1 widened to double is not the
  // double 0.1, and neither is the exact 0.1 that Currency holds as 1000 ten-thousandths. True
  // equals -1 because that is its numeric value, and a date compares as its day number with the
  // fraction kept.
  struct Case {
    const char* label;
    Variant stored;
    Variant item;
    // Strings and numbers never equal each other, even "1" and 1. Empty equals the zero value of
    // either kind, and Null equals nothing, itself included.
    bool hit;
  } cases[] = {
      {"1 does not match the string \"1\"", S(u"1"), Variant(int16_t{1}), false},
      {"\"1\" does not match the number 1", Variant(int16_t{1}), S(u"1"), false},
      {"1 matches a stored double 1.0", Variant(1.0), Variant(int16_t{1}), true},
      {"True matches a stored -1", Variant(int32_t{-1}), Variant::Boolean(true), true},
      {"Empty matches a never-set value", Variant(), Variant(), true},
      {"Empty matches 0", Variant(int16_t{0}), Variant(), true},
      {"Empty matches False", Variant::Boolean(false), Variant(), true},
      {"Empty matches \"\"", S(u""), Variant(), true},
      {"Empty does not match \" \"", S(u" "), Variant(), false},
      {"Null matches nothing", Variant::Null(), Variant::Null(), false},
      {"a stored Null never matches Empty", Variant::Null(), Variant(), false},
      {"single 0.1 does not match double 0.1", Variant(0.1f), Variant(0.1), false},
      {"currency 0.1 does not match double 0.1", Variant::Currency(1000), Variant(0.1), false},
      {"a date with time matches its day number", Variant::Date(45000.75), Variant(45000.75), true},
      {"case matters", S(u"Abc"), S(u"abc"), false},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = BuildStore({{{{u"v", c.stored}}}});
    EXPECT_EQ(SearchWith(*store, Query{c.item}), c.hit ? 1 : 0) << c.label;
    EXPECT_EQ(store->CurrentObjectIndex(), c.hit ? 1 : 0) << c.label;
    // The same with the name: Null fails whatever the name.
    EXPECT_EQ(SearchWith(*store, Query{c.item, u"v"}), c.hit ? 1 : 0) << c.label << " (named)";
  }
}

// A comparison that cannot be made fails the call; the store keeps all but
// its cursor, which is reset.
TEST(SearchValues, TypeMismatchFailsTheCallAndResetsTheCursor) {
  // The first criterion is always compared, so Missing there is an operand that fails, whereas a
  // Missing second or third item counts as left out. In the rows with a second item, "b" first
  // meets the first criterion at property 2; only then is the bad value compared.
  struct Case {
    const char* label;
    Query query;
  } cases[] = {
      {"Missing passed as the first item", Query{Variant::Missing()}},
      {"an error value as the first item", Query{Variant::Error(5)}},
      {"an error value as the second item", Q(S(u"b"), u"", Variant::Error(7), u"")},
      {"an array as the first item", Query{ScriptArray()}},
      {"an array as the second item", Q(S(u"b"), u"", ScriptArray(), u"")},
      {"an array under a name that matches", Query{ScriptArray(), u"a"}},
      {"Missing under a name that matches", Query{Variant::Missing(), u"b"}},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = BuildStore({{{{u"a", S(u"a")}, {u"b", S(u"b")}}}, {{}}});
    // Records code 10 by asking for a type that does not exist, so the check below can show that a
    // failed comparison leaves the code alone.
    store->Choose(9, 0, S(u"x"));  // code 10
    boxes.Take();
    ASSERT_TRUE(store->Choose(1, 1));
    const std::string before = Dump(*store);
    EXPECT_THROW(SearchWith(*store, c.query), TypeMismatchError) << c.label;
    // The exception leaves the same cursor as a miss: the store's two types are counted, and
    // nothing is current.
    EXPECT_EQ(CursorOf(*store), (Cursor{2, 0, 0, 0})) << c.label;
    EXPECT_TRUE(IsDetached(*store)) << c.label;
    EXPECT_EQ(store->ErrorCode(), 10) << c.label;
    EXPECT_EQ(Dump(*store), before) << c.label;
    EXPECT_TRUE(boxes.boxes().empty()) << c.label;
  }
}

TEST(SearchValues, NothingComparedNothingFails) {
  // Both items would throw at the first comparison, so a quiet 0 proves that none was made.
  for (const Variant& item : {Variant::Missing(), ScriptArray()}) {
    SCOPED_TRACE(item.vt());
    BoxRecorder boxes;
    // No property is examined, so no comparison is made: a plain miss.
    Ref<clsKestrum> store = BuildStore({{{}, {{u"a", S(u"a")}}}});
    Query q{item};
    // Object 1 has no properties and object 2 has one, so starting at 2 leaves nothing to examine
    // in either.
    q.start_property = 2;
    EXPECT_EQ(SearchWith(*store, q), 0);
    EXPECT_EQ(CursorOf(*store), (Cursor{1, 0, 0, 0}));
    EXPECT_TRUE(IsDetached(*store));
    Ref<clsKestrum> empty = clsKestrum::Create();
    EXPECT_EQ(SearchWith(*empty, Query{item}), 0);
    EXPECT_TRUE(boxes.boxes().empty());
  }
}

// Reading the identity of a COM object means querying it for IUnknown, so this count shows whether
// a comparison got that far. Callers compare it before and after a search, as it keeps growing.
int Asked(const automation_testing::FakeUnknown& object) {
  return object.calls(automation_testing::FakeCall::kQueryInterface);
}

// A criterion with a name compares only the properties of that name:
// whatever one of another name holds (an array, an error value, an object
// whose identity cannot be read) neither meets nor fails it; under its own
// name the comparison fails as ever.
TEST(SearchValues, ANamedCriterionPassesOverWhatOtherNamesHold) {
  // Object values whose identity cannot be read (they answer no query).
  automation_testing::FakeUnknown object, probe;
  {  // the cases hold references to the objects
    struct Case {
      const char* label;
      Query query;
      int16_t expected;  // -1: the type mismatch
      const char* found;  // the hit's "id"
      // True only where an object item meets the stored object, which needs both identities. An
      // object against a string fails by type alone, without a query.
      bool asks_identity;
    };
    auto up = [](Query q) {
      q.direction = u"Up";
      return q;
    };
    auto with = [](Query q, Variant second, std::u16string second_name, Variant third = {},
                   std::u16string third_name = {}) {
      q.second = std::move(second);
      q.second_name = std::move(second_name);
      q.third = std::move(third);
      q.third_name = std::move(third_name);
      return q;
    };
    // Object P holds an array, an error and an object ahead of "v", and Q holds an array after it,
    // so a named search for "v" has to pass uncomparable values in both directions. Without a
    // name, "x" differs from "P" and then reaches the array at 2, which throws.
    const Case cases[] = {
        {"a string under its name", Query{S(u"x"), u"v"}, 5, "P", false},
        {"walking up", up(Query{S(u"x"), u"v"}), 5, "P", false},
        {"past the first object", Query{S(u"y"), u"v"}, 2, "Q", false},
        {"a miss", Query{S(u"z"), u"v"}, 0, "-", false},
        {"a number", Query{Variant(int16_t{1}), u"v"}, 0, "-", false},
        {"Empty", Query{Variant(), u"v"}, 0, "-", false},
        {"a name no property has", Query{S(u"x"), u"none"}, 0, "-", false},
        {"an error item under a name no property has", Query{Variant::Error(5), u"none"}, 0, "-",
         false},
        {"Missing under a name no property has", Query{Variant::Missing(), u"none"}, 0, "-", false},
        {"an object item under another name", Query{Variant::Object(&probe), u"id"}, -1, "-",
         false},
        {"an object item under a name no property has", Query{Variant::Object(&probe), u"none"}, 0,
         "-", false},
        {"three named criteria", with(Query{S(u"x"), u"v"}, S(u"P"), u"id", S(u"x"), u"v"), 5, "P",
         false},
        {"a second one under the array's name, Null", with(Query{S(u"x"), u"v"}, Variant::Null(),
         u"a"), 0, "-", false},
        // Under the name of the value that fails, it fails.
        {"an array item against strings", Query{ScriptArray(), u"v"}, -1, "-", false},
        {"under the array's name", Query{S(u"x"), u"a"}, -1, "-", false},
        {"under the error's name", Query{S(u"x"), u"e"}, -1, "-", false},
        {"under the object's name", Query{S(u"x"), u"o"}, -1, "-", false},
        {"an object item under the object's name", Query{Variant::Object(&probe), u"o"}, -1, "-",
         true},
        {"a second one under the object's name",
         with(Query{S(u"x"), u"v"}, Variant::Object(&probe), u"o"), -1, "-", true},
        {"unnamed, reaching the array", Query{S(u"x")}, -1, "-", false},
    };
    for (const Case& c : cases) {
      BoxRecorder boxes;
      Ref<clsKestrum> store = BuildStore(
          {{{{u"id", S(u"P")}, {u"a", ScriptArray()}, {u"e", Variant::Error(7)},
             {u"o", Variant::Object(&object)}, {u"v", S(u"x")}},
            {{u"id", S(u"Q")}, {u"v", S(u"y")}, {u"a", ScriptArray()}}}});
      // The same store is searched with the index off and then on. The hit, the exception and the
      // number of identity queries have to agree, so the index may not hide or add a failure.
      for (const bool indexed : {false, true}) {
        store->UseSearchIndex(indexed);
        // Taken anew for every search, because the two fakes live through all cases and their
        // counts add up.
        const int asked_before = Asked(object) + Asked(probe);
        const std::string before = Dump(*store);
        if (c.expected < 0) {
          EXPECT_THROW(SearchWith(*store, c.query), TypeMismatchError) << c.label;
        } else {
          EXPECT_EQ(SearchWith(*store, c.query), c.expected) << c.label;
        }
        EXPECT_EQ(Found(*store), c.found) << c.label;
        EXPECT_EQ(Asked(object) + Asked(probe) > asked_before, c.asks_identity) << c.label;
        EXPECT_EQ(Dump(*store), before) << c.label;
        EXPECT_TRUE(boxes.boxes().empty()) << c.label;
      }
    }
  }
  // The cases and stores are gone by now, so only the fake's own reference may remain; a higher
  // count would mean that a variant or the search leaked one.
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(probe.refs, 1u);
}

// A stored array fails the comparisons that reach it; a hit before it, or an
// item of Null, never meets the fault.
TEST(SearchValues, AStoredArrayIsUncomparable) {
  // The array sits at position 2 of 3. Searching for "zzz" passes "a" and then throws at 2. "c" is
  // reached without harm going up, where position 3 comes first, or under its own name, where
  // position 2 is skipped.
  struct Case {
    const char* label;
    Query query;
    int16_t expected;  // -1: the type mismatch
  } cases[] = {
      {"a string that reaches it", Query{S(u"zzz")}, -1},
      {"a number that reaches it", Query{Variant(int32_t{1})}, -1},
      {"Empty that reaches it", Query{Variant()}, -1},
      {"an array against it", Query{ScriptArray()}, -1},
      {"reached under its own name", Query{S(u"zzz"), u"b"}, -1},
      {"passed under another name", Query{S(u"zzz"), u"a"}, 0},
      {"an array item under a name no property has", Query{ScriptArray(), u"none"}, 0},
      {"a hit after it under its name", Query{S(u"c"), u"c"}, 3},
      {"a hit before it", Query{S(u"a")}, 1},
      {"a hit after it, walking up", [] { Query q{S(u"c")}; q.direction = u"Up"; return q; }(), 3},
      {"Null", Query{Variant::Null()}, 0},
      {"no property reached", [] { Query q{S(u"zzz")}; q.start_property = 4; return q; }(), 0},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = BuildStore({{{{u"a", S(u"a")}, {u"b", ScriptArray()}, {u"c", S(u"c")}}}});
    const std::string before = Dump(*store);
    if (c.expected < 0) {
      EXPECT_THROW(SearchWith(*store, c.query), TypeMismatchError) << c.label;
      EXPECT_TRUE(IsDetached(*store)) << c.label;
    } else {
      EXPECT_EQ(SearchWith(*store, c.query), c.expected) << c.label;
    }
    EXPECT_EQ(Dump(*store), before) << c.label;
    EXPECT_TRUE(boxes.boxes().empty()) << c.label;
  }
}

// Both walks cover lists of the largest size to their ends.
TEST(SearchWalk, ReachesTheLastOfThirtyTwoThousandSevenHundredSixtySeven) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = clsKestrum::Create();
  ASSERT_TRUE(store->AddNew(0, 0));
  // The counter is an int because the loop ends by stepping past kMaxCount; 32 767 is also the
  // largest int16_t, and one that narrow would overflow there.
  for (int o = 1; o <= kMaxCount; ++o) {
    ASSERT_TRUE(store->AddNew(0, -1));
    store->clsObject()->CurrentObjectPropertyCount(1);
    store->clsObject()->SetPropertyValue(Variant(int32_t{o}), 1);
  }
  // The cursor is on the last object added, so this refers to the stored object. It is filled
  // before the searches below move the cursor.
  clsObject& last = *store->clsObject();
  last.CurrentObjectPropertyCount(kMaxCount);
  last.SetPropertyValue(S(u"end"), kMaxCount);
  // Replaces the number the loop stored here, so this object now holds text at both ends of its
  // list and never-set values between them.
  last.SetPropertyValue(S(u"start"), 1);

  // Passes the 32 766 single-property objects first and then the whole long list, so both counters
  // must reach their largest value without wrapping.
  EXPECT_EQ(SearchWith(*store, Query{S(u"end")}), kMaxCount);
  EXPECT_EQ(store->CurrentObjectIndex(), kMaxCount);
  // The number 1 is stored only in the first object, so the upward walk has to cross the long list
  // and all the other objects to find it.
  Query up{Variant(int32_t{1})};
  up.direction = u"Up";
  EXPECT_EQ(SearchWith(*store, up), 1);
  EXPECT_EQ(store->CurrentObjectIndex(), 1);
  Query within{S(u"start")};
  within.direction = u"Up";
  EXPECT_EQ(SearchWith(*store, within), 1);  // from property 32 767 down to 1
  EXPECT_EQ(store->CurrentObjectIndex(), kMaxCount);
  Query down_from_end{S(u"end")};
  down_from_end.start_object = kMaxCount;
  down_from_end.start_property = kMaxCount;
  EXPECT_EQ(SearchWith(*store, down_from_end), kMaxCount);
  EXPECT_EQ(SearchWith(*store, Query{S(u"nowhere")}), 0);
  EXPECT_TRUE(boxes.boxes().empty());
}

#if defined(__SANITIZE_ADDRESS__)
// Counts heap allocations while armed. The hook stays installed for the
// life of the process; it only counts.
struct AllocationCounter {
  // Static because the hooks are plain function pointers and receive no object. Counting happens
  // only while this is set, which keeps allocations by the test and the framework out of the
  // figure.
  static inline bool armed = false;
  static inline long count = 0;
  static void OnMalloc(const volatile void*, size_t) {
    if (armed) ++count;
  }
  static void OnFree(const volatile void*) {}
  AllocationCounter() {
    // The initialiser of a local static runs once per process, so creating further counters does
    // not install the hooks again.
    static const bool installed = [] {
      __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
      return true;
    }();
    (void)installed;
  }
  // Returns the allocations of a single search. The count restarts at 0 on each call, so two
  // measurements can be compared directly.
  long Measure(clsKestrum& store, const Query& q) {
    count = 0;
    armed = true;
    SearchWith(store, q);
    armed = false;
    return count;
  }
};

TEST(SearchValues, AFullWalkAllocatesNothingPerProperty) {
  BoxRecorder boxes;
  DECIMAL d{};
  d.Lo64 = 12345;
  d.scale = 3;
  ObjectSpec many;
  // Cycles through six kinds of value, so the 2000 properties include more than 300 of each, and
  // an allocation in any one kind of comparison would show up.
  for (int i = 0; i < 2000; ++i) {
    switch (i % 6) {
      case 0: many.push_back({u"text", S(u"some stored text")}); break;
      case 1: many.push_back({u"double", Variant(i * 0.1)}); break;
      case 2: many.push_back({u"currency", Variant::Currency(i)}); break;
      case 3: many.push_back({u"decimal", Variant::Decimal(d)}); break;
      case 4: many.push_back({u"null", Variant::Null()}); break;
      default: many.push_back({u"empty", Variant()}); break;
    }
  }
  // The full store holds 6000 properties and the small one holds 1. Allocations made once per call
  // are equal in both, so a difference can only come from the walk.
  Ref<clsKestrum> full = BuildStore({{many, many}, {many}});
  Ref<clsKestrum> small = BuildStore({{{{u"x", S(u"x")}}}});
  AllocationCounter counter;
  // All four miss, so the walk runs to the end. In the last one the text meets the first criterion
  // in every object, and the second then scans for a negative currency that none of them holds.
  const Query misses[] = {
      Query{S(u"not stored")},
      Query{Variant(0.3)},
      Query{Variant::Decimal(d), u"no such name"},
      Q(S(u"some stored text"), u"", Variant::Currency(-1), u"currency"),
  };
  for (const Query& q : misses) {
    const long baseline = counter.Measure(*small, q);
    EXPECT_EQ(counter.Measure(*full, q), baseline);
  }
}
#endif

}  // namespace
}  // namespace tavelind

// The typed forms of Search, Copy and Move against the string forms the
// automation face uses: the same call in both spellings leaves two identical
// stores in identical states.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "store_content.h"
#include "tavelind/tavelind.h"

namespace tavelind::testing {
namespace {

// Everything a call can leave behind.
struct Outcome {
  // The position from Search, or the result of Copy or Move as a number; it stays 0 when the call
  // threw.
  int result = 0;
  // Set when the call ended in a TypeMismatchError, which tells that end apart from a plain result
  // of 0.
  bool type_mismatch = false;
  std::vector<std::u16string> boxes;
  int error_code = 0;
  Cursor cursor{};
  // Where the current object stands, or {0, 0} when it stands in no type.
  std::pair<int, int> current_at{};
  // Built from each object's first property only, so it is short enough to print; the dump carries
  // the rest.
  std::string layout;
  std::string dump;
  // Compares every member, including the box texts and the dump. The printer below shows only the
  // number of boxes and no dump, so outcomes that differ there alone print alike.
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "{result " << o.result << (o.type_mismatch ? " (type mismatch)" : "") << ", "
       << o.boxes.size() << " boxes, ErrorCode " << o.error_code << ", " << o.cursor
       << ", current at " << o.current_at.first << "." << o.current_at.second << ", layout "
       << o.layout << "}";
    return os;
  }
};

// Finds the current object by address, not by content, so an equal copy elsewhere is not taken for
// it. Types and objects count from 1, which leaves {0, 0} free to mean that no type holds it.
std::pair<int, int> CurrentAt(const clsKestrum& store) {
  const clsObject* current = store.clsObject().get();
  for (int t = 1; t <= store.types().Count(); ++t) {
    const auto objects = store.types().Item(t).objects();
    for (int o = 1; o <= objects.Count(); ++o)
      if (&objects.Item(o) == current) return {t, o};
  }
  return {0, 0};
}

// Runs the call and then reads the store, whether the call returned or threw a TypeMismatchError,
// so both ends can be compared in full. Any other exception passes through to the test.
Outcome Observe(clsKestrum& store, const std::function<int(clsKestrum&)>& call) {
  // Stands before the call so that the boxes the call shows are recorded for the outcome.
  BoxRecorder boxes;
  Outcome out;
  try {
    out.result = call(store);
  } catch (const TypeMismatchError&) {
    out.type_mismatch = true;
  }
  out.boxes = boxes.Take();
  out.error_code = store.ErrorCode();
  out.cursor = CursorOf(store);
  out.current_at = CurrentAt(store);
  out.layout = Layout(store);
  out.dump = Dump(store);
  return out;
}

// Type 1: two objects with properties k and n; type 2 empty; type 3 one
// object with k, n and m, and one without properties.
Ref<clsKestrum> SearchStore() {
  // Lives only while the store is built and is gone before Observe sets up its own recorder.
  BoxRecorder quiet;
  return BuildStore({
      {{{u"k", Variant(u"a")}, {u"n", Variant(u"b")}}, {{u"k", Variant(u"b")}, {u"n", Variant(u"a")}}},
      {},
      {{{u"k", Variant(u"b")}, {u"n", Variant(u"b")}, {u"m", Variant(1.5)}}, {}},
  });
}

const Variant kA(u"a");
const Variant kB(u"b");

// Each case runs on two freshly built stores, one for each spelling, because a search moves the
// cursor. Comparing the outcomes shows that the forms agree; checking the string form against the
// table's numbers also catches both being wrong in the same way.
TEST(TypedForms, SearchQueryAgreesWithTheStringForm) {
  struct Case {
    const char* label;
    std::function<int16_t(clsKestrum&)> by_string;
    SearchQuery query;
    // For example, "b" under any name is first met in type 1, object 1, as its second property n:
    // 2 at {1, 1}. Under the name k that object holds "a", so the search goes on to object 2 and
    // gives 1 at {1, 2}. Upwards from the ends, the last object of type 3 has no properties, so n
    // of the object before it gives 2 at {3, 1}.
    int expected;          // the position found
    std::pair<int, int> at;  // where the cursor then stands
  };
  const Variant missing = Variant::Missing();
  const Case cases[] = {
      {"one value, any name", [](clsKestrum& s) { return s.Search(kB); }, {{{u"", kB}}}, 2, {1, 1}},
      {"one value under a name", [](clsKestrum& s) { return s.Search(kB, u"k"); },
       {{{u"k", kB}}}, 1, {1, 2}},
      {"up from the ends", [](clsKestrum& s) { return s.Search(kB, u"n", 0, 0, 0, u"Up"); },
       {{{u"n", kB}}, 0, 0, 0, Direction::kUp}, 2, {3, 1}},
      {"up from given starts", [](clsKestrum& s) { return s.Search(kB, u"", 1, 2, 1, u"Up"); },
       {{{u"", kB}}, 1, 2, 1, Direction::kUp}, 1, {1, 2}},
      {"down spelt out, from given starts",
       [](clsKestrum& s) { return s.Search(kA, u"", 1, 2, 2, u"Down"); },
       {{{u"", kA}}, 1, 2, 2, Direction::kDown}, 2, {1, 2}},
      {"three criteria",
       [](clsKestrum& s) {
         // The string form takes the further criteria after the direction, as pairs of value and
         // name. Only type 3, object 1 meets all three, and the 3 returned is where m stands.
         return s.Search(kB, u"k", 0, 0, 0, u"", kB, u"n", Variant(1.5), u"m");
       },
       {{{u"k", kB}, {u"n", kB}, {u"m", Variant(1.5)}}}, 3, {3, 1}},
      {"a left-out later criterion with a name is never met",
       [&](clsKestrum& s) { return s.Search(kB, u"", 0, 0, 0, u"", missing, u"k"); },
       {{{u"", kB}, {u"k", missing}}}, 0, {0, 0}},
      {"a left-out later criterion without a name is met",
       [&](clsKestrum& s) { return s.Search(kB, u"", 0, 0, 0, u"", missing, u""); },
       {{{u"", kB}, {u"", missing}}}, 2, {1, 1}},
      {"a miss", [](clsKestrum& s) { return s.Search(Variant(u"zzz")); },
       {{{u"", Variant(u"zzz")}}}, 0, {0, 0}},
      {"a first item that cannot be compared", [&](clsKestrum& s) { return s.Search(missing); },
       {{{u"", missing}}}, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Ref<clsKestrum> by_string = SearchStore();
    Ref<clsKestrum> typed = SearchStore();
    const Outcome expected = Observe(*by_string, c.by_string);
    const Outcome got = Observe(*typed, [&](clsKestrum& s) { return s.Search(c.query); });
    EXPECT_EQ(got, expected);
    // For a miss and for an item that cannot be compared the table holds the same 0 and {0, 0};
    // whether the call threw is checked only between the two forms.
    EXPECT_EQ(expected.result, c.expected);
    EXPECT_EQ(expected.current_at, c.at);
  }
}

// The cursor is first put on type 1, object 2, so that a refusal that reset it would show. The
// calls that do nothing serve to take an outcome before and after; both return 0, so only the
// store's state can differ.
TEST(TypedForms, SearchQueryWithoutCriteriaIsRefusedAndChangesNothing) {
  Ref<clsKestrum> store = SearchStore();
  ASSERT_TRUE(store->Choose(1, 2));
  const Outcome before = Observe(*store, [](clsKestrum&) { return 0; });
  EXPECT_THROW((void)store->Search(SearchQuery{}), std::invalid_argument);
  EXPECT_EQ(Observe(*store, [](clsKestrum&) { return 0; }), before);
}

// The table holds no expected results: a case passes when both spellings leave the same outcome,
// be it success or a fault. That is why indexes such as -1, 99 and -4 can stand beside ordinary
// ones. The empty option and "OnlyTypeIndex" are both paired with kWholeType.
TEST(TypedForms, ScopeAgreesWithTheOptionString) {
  enum class Op { kCopy, kMove };
  struct Case {
    Op op;
    const char16_t* layout;  // null: a store without types
    const char16_t* option;
    Scope scope;
    int16_t from_type, from_object, to_type, to_object;
  };
  const Case cases[] = {
      {Op::kCopy, u"AB|CDE", u"", Scope::kWholeType, 1, 0, 0, 0},
      {Op::kCopy, u"AB|CDE", u"OnlyTypeIndex", Scope::kWholeType, 2, 3, 1, 0},
      {Op::kCopy, u"AB|CDE", u"OnlyTypeIndex", Scope::kWholeType, -1, 99, 99, 0},
      {Op::kCopy, u"AB|CDE", u"OnlyObjectIndex", Scope::kOneObject, 2, 1, 0, 3},
      {Op::kCopy, u"AB|CDE", u"OnlyObjectIndex", Scope::kOneObject, 0, -4, 0, 1},
      {Op::kCopy, u"AB||CDE", u"OnlyObjectIndex", Scope::kOneObject, 2, 1, 0, 1},
      {Op::kCopy, nullptr, u"OnlyObjectIndex", Scope::kOneObject, 1, 1, 1, 1},
      {Op::kMove, u"AB|CDE|F", u"", Scope::kWholeType, 1, 0, 3, 0},
      {Op::kMove, u"AB|CDE|F", u"OnlyTypeIndex", Scope::kWholeType, 3, 0, 1, 2},
      {Op::kMove, u"AB|CDE|F", u"OnlyObjectIndex", Scope::kOneObject, 2, 1, 0, 3},
      {Op::kMove, u"AB|CDE|F", u"OnlyObjectIndex", Scope::kOneObject, 2, 99, 0, -1},
      {Op::kMove, u"AB||CDE", u"OnlyObjectIndex", Scope::kOneObject, 2, 1, 0, 1},
      {Op::kMove, nullptr, u"", Scope::kWholeType, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Builds a store just for the message, since Layout gives narrow text that can be streamed and
    // the char16_t layout cannot.
    SCOPED_TRACE(::testing::Message()
                 << (c.op == Op::kCopy ? "Copy" : "Move") << " of " << c.from_type << "."
                 << c.from_object << " to " << c.to_type << "." << c.to_object << " in "
                 << (c.layout ? Layout(*BuildLayout(c.layout)) : "no types"));
    // Gives each spelling its own store, because Copy and Move change the one they work on.
    auto make = [&] { return c.layout ? BuildLayout(c.layout) : clsKestrum::Create(); };
    Ref<clsKestrum> by_string = make();
    Ref<clsKestrum> typed = make();
    const std::u16string_view option = c.option;
    // Both calls pass the same four indexes in the same order; the string form takes its option
    // last, the typed form its scope first.
    const Outcome expected = Observe(*by_string, [&](clsKestrum& s) -> int {
      return c.op == Op::kCopy
                 ? s.Copy(c.from_type, c.from_object, c.to_type, c.to_object, option)
                 : s.Move(c.from_type, c.from_object, c.to_type, c.to_object, option);
    });
    const Outcome got = Observe(*typed, [&](clsKestrum& s) -> int {
      return c.op == Op::kCopy
                 ? s.Copy(c.scope, c.from_type, c.from_object, c.to_type, c.to_object)
                 : s.Move(c.scope, c.from_type, c.from_object, c.to_type, c.to_object);
    });
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace tavelind::testing

// The search index must not be seen: a store searching through it and a twin
// that walks give the same result, cursor, ErrorCode, boxes and exceptions,
// for searches from every start position, up and down, with edits through
// every path in between and callers' code calling back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "box_recorder.h"
#include "content_access.h"
#include "fake_object.h"
#include "property_hash.h"
#include "search_index.h"
#include "store_content.h"
#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

using internal::SearchIndex;
using testing::BoxRecorder;
using testing::BuildStore;
using testing::CursorOf;
using testing::Dump;
using testing::ObjectSpec;
using testing::TypeSpec;

Variant S(const char16_t* text) { return Variant(text); }

// Code units below 128 as they are, others as \u escapes: enough for messages.
std::string Text(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 128) {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
      out += escape;
    }
  }
  return out;
}

DECIMAL WholeDecimal(uint64_t mantissa, uint8_t scale) {
  DECIMAL d{};
  d.Lo64 = mantissa;
  d.scale = scale;
  return d;
}

// Strings, numbers of several kinds that equal each other, Empty, Null,
// values without a key (a currency fraction, decimals), an object with no
// properties and an empty type.
std::vector<TypeSpec> Content() {
  return {
      {
          {{u"name", S(u"Ada")}, {u"born", Variant(int16_t{1815})}, {u"note", Variant()}},
          {{u"name", S(u"Bob")}, {u"born", Variant(1815.0)}, {u"x", S(u"1")}},
          {},
          {{u"name", S(u"Ada")}, {u"born", Variant(int32_t{1900})}, {u"flag", Variant::Boolean(true)},
           {u"name", S(u"Ada")}},
          {{u"name", S(u"Cy")}, {u"amount", Variant::Currency(15000)}, {u"born", Variant(0.5)}},
      },
      {
          {{u"name", S(u"Ada")}, {u"born", Variant(0.5f)}, {u"empty", S(u"")}},
      },
      {},
      {
          {{u"born", Variant::Null()}, {u"name", S(u"Ada")}},
          {{u"name", S(u"Bob")}, {u"n", Variant::Date(1815.0)}, {u"born", Variant(int64_t{-1})}},
          {{u"n", Variant::Decimal(WholeDecimal(181500, 2))}, {u"name", S(u"Dee")}},
          {{u"born", Variant(uint64_t{18446744073709551615ULL})}, {u"name", S(u"Eve")}},
      },
  };
}

struct Query {
  Variant item;
  std::u16string name = {};
  int16_t start_type = 0, start_object = 0, start_property = 0;
  std::u16string direction = {};
  Variant second = Variant::Missing();
  std::u16string second_name = {};
  Variant third = Variant::Missing();
  std::u16string third_name = {};
  bool indexable = true;  // the index answers it whenever it faces the store
};

std::string Describe(const Query& q) {
  std::string out = "item kind " + std::to_string(q.item.vt());
  if (q.item.is_string()) out += " \"" + Text(q.item.string()) + "\"";
  out += ", name \"" + Text(q.name) + "\", starts " + std::to_string(q.start_type) + "/" +
         std::to_string(q.start_object) + "/" + std::to_string(q.start_property) + ", direction \"" +
         Text(q.direction) + "\", second kind " + std::to_string(q.second.vt()) +
         ", third kind " + std::to_string(q.third.vt());
  return out;
}

// Searches from many start positions, up and down, with one to three criteria.
std::vector<Query> Queries() {
  std::vector<Query> out;
  const Variant items[] = {S(u"Ada"),         S(u"Bob"),          Variant(int16_t{1815}),
                           Variant(0.5),      Variant::Boolean(true), Variant(int8_t{-1}),
                           S(u"1"),           S(u""),             Variant(uint64_t{18446744073709551615ULL}),
                           S(u"absent"),      Variant::Null(),    Variant(int32_t{1900})};
  const char16_t* names[] = {u"", u"name", u"born", u"Name"};
  const int16_t starts[][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2},
                               {4, 3, 2}, {9, 9, 9}, {-1, -3, -2}, {1, 5, 3}};
  const char16_t* directions[] = {u"", u"Down", u"Up"};
  for (const Variant& item : items)
    for (const char16_t* name : names)
      for (const auto& start : starts)
        for (const char16_t* direction : directions) {
          Query q{item, name, start[0], start[1], start[2], direction};
          out.push_back(q);
        }
  // Several criteria: the most selective one is resolved, the others examined.
  auto add = [&](const Query& q) {
    for (const char16_t* direction : directions)
      for (const auto& start : starts) {
        Query copy = q;
        copy.direction = direction;
        copy.start_type = start[0];
        copy.start_object = start[1];
        copy.start_property = start[2];
        out.push_back(copy);
      }
  };
  add({S(u"Ada"), u"name", 0, 0, 0, {}, Variant(int16_t{1815}), u"born"});
  add({S(u"Ada"), u"", 0, 0, 0, {}, Variant(int16_t{1900}), u"", Variant::Boolean(true), u"flag"});
  add({Variant(1815.0), u"", 0, 0, 0, {}, S(u"Bob"), u"name", S(u"1"), u""});
  add({S(u"Ada"), u"name", 0, 0, 0, {}, Variant::Missing(), u"", Variant::Missing(), u""});
  add({S(u"Ada"), u"name", 0, 0, 0, {}, Variant::Missing(), u"born"});  // never met
  add({S(u"Ada"), u"", 0, 0, 0, {}, Variant(), u"note"});               // Empty examined only
  add({S(u"Cy"), u"", 0, 0, 0, {}, Variant::Currency(15000), u"amount"});  // a value with no key
  // Items the index has no key for: the search walks.
  Query empty{Variant(), u"note"};
  empty.indexable = false;
  add(empty);
  Query currency{Variant::Currency(15000)};
  currency.indexable = false;
  add(currency);
  Query decimal{Variant::Decimal(WholeDecimal(1815, 0))};
  decimal.indexable = false;
  add(decimal);
  // Items whose comparison throws: the search walks and throws where it does.
  Query missing{Variant::Missing()};
  missing.indexable = false;
  add(missing);
  Query error_second{S(u"Ada"), u"", 0, 0, 0, {}, Variant::Error(E_FAIL), u""};
  error_second.indexable = false;
  add(error_second);
  // A bad direction never reaches the index.
  Query bad{S(u"Ada"), u"", 0, 0, 0, u"up"};
  bad.indexable = false;
  out.push_back(bad);
  return out;
}

// What one search leaves: everything a caller can see of it.
struct Outcome {
  int16_t result = 0;
  bool threw = false;
  testing::Cursor cursor{};
  int current_type = 0, current_object = 0;  // where the current object stands, 0 when nowhere
  uint8_t error_code = 0;
  std::vector<std::u16string> boxes;
  std::string content;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "result " << o.result << (o.threw ? " (threw)" : "") << ", " << o.cursor
            << ", current object at " << o.current_type << "/" << o.current_object << ", ErrorCode "
            << int(o.error_code) << ", " << o.boxes.size() << " boxes";
}

// with_content: the whole content too, for searches during which callers'
// code may change it.
Outcome SearchAndSee(clsKestrum& store, const Query& q, BoxRecorder& boxes,
                     bool with_content = false) {
  Outcome out;
  try {
    out.result = store.Search(q.item, q.name, q.start_type, q.start_object, q.start_property,
                              q.direction, q.second, q.second_name, q.third, q.third_name);
  } catch (const TypeMismatchError&) {
    out.threw = true;
  }
  out.cursor = CursorOf(store);
  const clsObject* current = store.clsObject().get();
  for (int t = 1; t <= store.TypeCount(); ++t)
    for (int o = 1; o <= store.types().Item(t).objects().Count(); ++o)
      if (internal::ContentAccess::Object(store, t, o).get() == current) {
        out.current_type = t;
        out.current_object = o;
      }
  out.error_code = store.ErrorCode();
  out.boxes = boxes.Take();
  if (with_content) out.content = Dump(store);
  return out;
}

uint64_t Answered(const clsKestrum& store) {
  const SearchIndex* index = SearchIndex::Of(store);
  return index == nullptr ? 0 : index->answered();
}

// Whether every criterion the query gives has a name, none of them in `aside`.
bool AwayFrom(const Query& q, const std::vector<std::u16string>& aside) {
  if (aside.empty()) return true;
  auto away = [&](std::u16string_view name) {
    return !name.empty() && std::find(aside.begin(), aside.end(), name) == aside.end();
  };
  return away(q.name) && (q.second.is_missing() || away(q.second_name)) &&
         (q.third.is_missing() || away(q.third_name));
}

// Two stores alike: one searches through its index, the other walks.
struct Twins {
  Twins() : indexed(BuildStore(Content())), walked(BuildStore(Content())) {
    indexed->UseSearchIndex(true);
  }
  void Each(const std::function<void(clsKestrum&)>& edit) {
    edit(*indexed);
    edit(*walked);
  }
  // Every query on both. The index answers those it has keys for, and,
  // while values without a key sit under `aside` names, only those whose
  // every criterion has a name outside them.
  void ExpectAlike(const std::string& after, const std::vector<std::u16string>& aside = {}) {
    for (const Query& q : Queries()) {
      const uint64_t before = Answered(*indexed);
      const Outcome got = SearchAndSee(*indexed, q, boxes);
      const Outcome want = SearchAndSee(*walked, q, boxes);
      ASSERT_EQ(got, want) << "after " << after << ": " << Describe(q);
      EXPECT_EQ(Answered(*indexed) - before, q.indexable && AwayFrom(q, aside) ? 1u : 0u)
          << "after " << after << ": " << Describe(q);
    }
    ASSERT_EQ(Dump(*indexed), Dump(*walked)) << "after " << after;
  }

  BoxRecorder boxes;
  Ref<clsKestrum> indexed;
  Ref<clsKestrum> walked;
};

// An edit applied to both twins, and the names under which the store then
// holds values without a key.
struct Edit {
  const char* what;
  std::function<void(clsKestrum&)> apply;
  std::vector<std::u16string> aside = {};  // the names of the values without a key
};

std::vector<uint8_t> SmallStoreBytes() {
  Ref<clsKestrum> other = BuildStore({{{{u"name", S(u"Ada")}}, {{u"name", S(u"Zed")}}},
                                      {{{u"born", Variant(int16_t{1815})}, {u"name", S(u"Ada")}}}});
  return SaveStoreToBytes(*other);
}

automation_testing::FakeUnknown* SharedUnknown() {
  static automation_testing::FakeUnknown unknown;
  return &unknown;
}

TEST(SearchIndex, AnswersAsTheWalkDoesWithEditsThroughEveryPathBetween) {
  Twins twins;
  twins.ExpectAlike("building");
  const Edit edits[] = {
      {"a value set through the cursor's object",
       [](clsKestrum& s) {
         s.Choose(1, 2);
         s.clsObject()->SetPropertyValue(S(u"Ada"), 1);
       }},
      {"a string set as code units through the cursor's object",
       [](clsKestrum& s) {
         s.Choose(4, 4);
         s.clsObject()->SetPropertyText(u"Ada", 2);
       }},
      {"a name set through the cursor's object",
       [](clsKestrum& s) {
         s.Choose(1, 1);
         s.clsObject()->SetPropertyName(u"born", 1);
       }},
      {"a value set through a reference taken earlier",
       [&](clsKestrum& s) {
         s.Choose(4, 2);
         Ref<clsObject> object = s.clsObject();
         s.Choose(1, 1);
         object->SetPropertyValue(Variant(int32_t{1815}), 3);
       }},
      {"a count written larger", [](clsKestrum& s) {
         s.Choose(2, 1);
         s.clsObject()->CurrentObjectPropertyCount(5);
       }},
      {"a count written smaller", [](clsKestrum& s) {
         s.Choose(1, 4);
         s.clsObject()->CurrentObjectPropertyCount(1);
       }},
      {"a count written negative", [](clsKestrum& s) {
         BoxRecorder quiet;
         s.Choose(1, 5);
         s.clsObject()->CurrentObjectPropertyCount(-1);
       }},
      {"a copy of an object", [](clsKestrum& s) { s.Copy(1, 1, 0, 2, u"OnlyObjectIndex"); }},
      {"a copy of a type", [](clsKestrum& s) { s.Copy(4, 0, 1, 0); }},
      {"a move of an object", [](clsKestrum& s) { s.Move(1, 1, 0, 4, u"OnlyObjectIndex"); }},
      {"a move of a type", [](clsKestrum& s) { s.Move(5, 0, 2, 0); }},
      {"a deleted object", [](clsKestrum& s) { s.Delete(1, 2); }},
      {"a deleted type", [](clsKestrum& s) { s.Delete(3, 0); }},
      {"a new type in front", [](clsKestrum& s) { s.AddNew(1, 0); }},
      {"a new object filled", [](clsKestrum& s) {
         s.AddNew(1, 1);
         s.clsObject()->CurrentObjectPropertyCount(2);
         s.clsObject()->SetPropertyName(u"name", 2);
         s.clsObject()->SetPropertyValue(S(u"Bob"), 2);
       }},
      {"the new object moved down its type",
       [](clsKestrum& s) { s.Move(1, 1, 0, 4, u"OnlyObjectIndex"); }},
      {"the new object moved back up",
       [](clsKestrum& s) { s.Move(1, 4, 0, 2, u"OnlyObjectIndex"); }},
      {"the new object's type moved", [](clsKestrum& s) { s.Move(1, 0, 3, 0); }},
      {"the new object edited where it now is", [](clsKestrum& s) {
         s.Choose(3, 2);
         s.clsObject()->SetPropertyValue(S(u"Ada"), 2);
       }},
      {"the type moved back", [](clsKestrum& s) { s.Move(3, 0, 1, 0); }},
      {"an object value stored", [](clsKestrum& s) {
         s.AddNew(1, -1);
         s.clsObject()->CurrentObjectPropertyCount(2);
         s.clsObject()->SetPropertyValue(Variant::Object(SharedUnknown()), 2);
       }, {u""}},
      {"the object value replaced", [](clsKestrum& s) {
         s.Choose(1, 0);
         s.clsObject()->SetPropertyValue(Variant(int16_t{1815}), 2);
       }},
      {"a store loaded", [](clsKestrum& s) { LoadStoreFromBytes(s, SmallStoreBytes()); }},
      {"an edit after the load", [](clsKestrum& s) {
         s.Choose(1, 2);
         s.clsObject()->SetPropertyValue(S(u"Ada"), 1);
       }},
      {"the object value stored again", [](clsKestrum& s) {
         s.Choose(2, 1);
         s.clsObject()->SetPropertyValue(Variant::Object(SharedUnknown()), 1);
       }, {u"born"}},
      {"the object the value is in deleted", [](clsKestrum& s) { s.Delete(2, 1); }},
  };
  for (const Edit& edit : edits) {
    twins.Each(edit.apply);
    twins.boxes.Take();
    ASSERT_EQ(Dump(*twins.indexed), Dump(*twins.walked)) << edit.what;
    twins.ExpectAlike(edit.what, edit.aside);
  }
}

TEST(SearchIndex, SwitchedOffItIsGoneAndSwitchedOnItIsBuiltAfresh) {
  Twins twins;
  EXPECT_TRUE(twins.indexed->UsesSearchIndex());
  EXPECT_FALSE(twins.walked->UsesSearchIndex());
  twins.ExpectAlike("building");
  const SearchIndex* index = SearchIndex::Of(*twins.indexed);
  ASSERT_NE(index, nullptr);
  EXPECT_GT(index->covered_properties(), 0u);
  EXPECT_GT(index->bytes(), 0u);
  twins.indexed->UseSearchIndex(false);
  EXPECT_EQ(SearchIndex::Of(*twins.indexed), nullptr);
  // Edited while switched off: nothing watches the objects then.
  twins.Each([](clsKestrum& s) {
    s.Choose(4, 1);
    s.clsObject()->SetPropertyValue(S(u"Bob"), 2);
  });
  twins.indexed->UseSearchIndex(true);
  twins.ExpectAlike("switching off, editing and on again");
}

// A full object: its last property is indexed like any other.
TEST(SearchIndex, CoversAFullObjectToItsLastProperty) {
  Twins twins;
  twins.Each([](clsKestrum& s) {
    s.AddNew(1, -1);
    Ref<clsObject> full = s.clsObject();
    full->CurrentObjectPropertyCount(32767);
    full->SetPropertyValue(S(u"last"), 32767);
    full->SetPropertyValue(S(u"first"), 1);
  });
  const uint64_t before = Answered(*twins.indexed);
  for (const Query& q : {Query{S(u"last")}, Query{S(u"first"), u"", 0, 0, 0, u"Up"},
                         Query{S(u"absent")}, Query{S(u"last"), u"", 1, 0, 32767}}) {
    const Outcome got = SearchAndSee(*twins.indexed, q, twins.boxes);
    EXPECT_EQ(got, SearchAndSee(*twins.walked, q, twins.boxes)) << Describe(q);
    EXPECT_EQ(got.result == 0, q.item.string() == u"absent") << Describe(q);
  }
  EXPECT_EQ(Answered(*twins.indexed) - before, 4u);
}

// Objects of another store and objects out of every store share the edit
// epoch: their edits may make an index rebuild, never answer wrongly.
TEST(SearchIndex, EditsElsewhereOnlyMakeItRebuild) {
  Twins twins;
  twins.ExpectAlike("building");
  Ref<clsKestrum> other = BuildStore(Content());
  other->UseSearchIndex(true);
  (void)other->Search(S(u"Ada"));  // for its cursor
  Ref<clsObject> other_object = other->clsObject();
  other_object->SetPropertyValue(S(u"Bob"), 1);
  twins.ExpectAlike("an edit in another store");
  EXPECT_EQ(other->Search(S(u"Ada")), 1);
  EXPECT_EQ(other->CurrentObjectIndex(), 4);
}

// The log of edits is shared by every store: a flood of edits elsewhere
// (another store's, on this thread or another) that pushes out entries an
// index had not read yet makes it build anew, and it answers as the walk.
TEST(SearchIndex, EditsItCouldNotReadMakeItBuildAnew) {
  for (const bool elsewhere : {false, true}) {
    Twins twins;
    twins.ExpectAlike("building");
    const uint64_t builds = SearchIndex::Of(*twins.indexed)->builds();
    twins.Each([](clsKestrum& s) {
      s.Choose(4, 4);
      s.clsObject()->SetPropertyValue(S(u"Ada"), 1);
    });
    auto flood = [] {
      std::vector<TypeSpec> content(1);
      for (int o = 0; o < 100; ++o) content[0].push_back({{u"name", S(u"Zed")}});
      Ref<clsKestrum> other = BuildStore(content);
      other->UseSearchIndex(true);
      // Each round's searches key the edited objects anew and watch them,
      // so every edit is logged: far more than the log keeps.
      for (int round = 0; round < 400; ++round) {
        for (int o = 1; o <= 100; ++o)
          internal::ContentAccess::Object(*other, 1, o)->SetPropertyValue(S(u"Zed"), 1);
        EXPECT_EQ(other->Search(S(u"Zed")), 1);
      }
    };
    if (elsewhere) std::thread(flood).join();
    else flood();
    twins.ExpectAlike("an edit, then a flood of edits elsewhere");
    EXPECT_EQ(SearchIndex::Of(*twins.indexed)->builds(), builds + 1);
  }
}

// Long random runs of edits through every path, each followed by searches:
// the index follows the changes (re-keying edited objects, late ids for
// objects brought in or moved) and must answer as the walk does throughout.
TEST(SearchIndex, FollowsLongRandomRunsOfEditsAndSearchesAsTheWalkAnswers) {
  const char16_t* names[] = {u"name", u"born", u"x", u"who"};
  // Small types build often (the late ids' bound grows with the store);
  // large ones keep late ids and the delta through long runs.
  struct Sequence {
    uint32_t seed;
    int objects;  // per type at the start
  };
  for (const Sequence run : {Sequence{1, 20}, Sequence{2, 20}, Sequence{3, 20}, Sequence{4, 300},
                             Sequence{5, 300}}) {
    const uint32_t seed = run.seed;
    const int span = run.objects + 4;  // object positions drawn: some past the end
    // Values of every standing, strings held by few objects each, and the
    // object value last.
    std::vector<Variant> values = {S(u"Ada"),   Variant(int16_t{7}), Variant(7.0),
                                   Variant(),   Variant::Null(),     Variant::Currency(15000),
                                   S(u""),      Variant(0.5),        Variant::Boolean(true)};
    for (int i = 0; i < 2 * run.objects; ++i) {
      const std::string text = "s" + std::to_string(i);
      values.push_back(Variant(std::u16string(text.begin(), text.end())));
    }
    values.push_back(Variant::Object(SharedUnknown()));
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // The object value only under "who", so that searches by the other
    // names stay answered; now and then anywhere.
    auto value_for = [&](std::u16string_view name) {
      const int n = static_cast<int>(values.size()) - (name == u"who" || pick(40) == 0 ? 0 : 1);
      return values[pick(n)];
    };
    std::vector<TypeSpec> content(3);
    for (TypeSpec& type : content)
      for (int o = 0; o < run.objects; ++o) {
        ObjectSpec object;
        for (int p = 0; p < 3; ++p) {
          const char16_t* name = names[pick(4)];
          object.push_back({name, value_for(name)});
        }
        type.push_back(object);
      }
    BoxRecorder boxes;
    Ref<clsKestrum> indexed = BuildStore(content);
    Ref<clsKestrum> walked = BuildStore(content);
    indexed->UseSearchIndex(true);
    size_t searches = 0;
    for (int step = 0; step < 1500; ++step) {
      // One edit, drawn once and applied to both.
      const int what = pick(14);
      const auto t = static_cast<int16_t>(pick(5) - 1), o = static_cast<int16_t>(pick(span) - 1);
      const auto t2 = static_cast<int16_t>(pick(5)), o2 = static_cast<int16_t>(pick(span));
      const auto p = static_cast<int16_t>(pick(5));
      const char16_t* name = names[pick(4)];
      const Variant value = value_for(name);
      const int16_t count = static_cast<int16_t>(pick(6) - 1);
      const bool whole = pick(4) == 0;  // whole types: rarer
      for (clsKestrum* store : {indexed.get(), walked.get()}) {
        clsKestrum& s = *store;
        switch (what) {
          case 0: case 1: case 2:
            if (s.Choose(t, o)) s.clsObject()->SetPropertyValue(value, p);
            break;
          case 3:
            if (s.Choose(t, o)) s.clsObject()->SetPropertyText(u"s1", p);
            break;
          case 4:
            if (s.Choose(t, o)) s.clsObject()->SetPropertyName(name, p);
            break;
          case 5:
            if (s.Choose(t, o)) s.clsObject()->CurrentObjectPropertyCount(count);
            break;
          case 6:
            if (s.AddNew(t, o == 0 ? -1 : o)) {
              s.clsObject()->CurrentObjectPropertyCount(2);
              s.clsObject()->SetPropertyName(name, 2);
              s.clsObject()->SetPropertyValue(value, 2);
            }
            break;
          case 7: s.AddNew(t, 0); break;
          case 8: s.Delete(t, o); break;
          case 9: if (whole) s.Delete(t, 0); break;
          case 10: s.Copy(t, o, t2, o2, u"OnlyObjectIndex"); break;
          case 11: if (whole) s.Copy(t, o, t2, o2); break;
          case 12:
            // Often the object the cursor is on: one just added or moved.
            if (whole) s.Move(t, o, t2, o2, u"OnlyObjectIndex");
            else s.Move(s.CurrentTypeIndex(), s.CurrentObjectIndex(), 0, o2, u"OnlyObjectIndex");
            break;
          case 13: s.Move(t, o, t2, o2); break;
        }
      }
      boxes.Take();
      // Then a search or two, from anywhere, either way.
      for (int k = pick(3); k > 0; --k) {
        Query q{values[pick(static_cast<int>(values.size()) - 1)]};
        if (pick(2) == 0) {
          // Now and then a value some object holds, wherever it now stands:
          // often the one the edit left the cursor on (just added or moved).
          const int n = walked->TypeCount();
          const bool cursor = pick(2) == 0 && walked->CurrentObjectIndex() > 0;
          const int at_type = cursor ? walked->CurrentTypeIndex() : n == 0 ? 0 : 1 + pick(n);
          const int m = at_type == 0 ? 0 : walked->types().Item(at_type).objects().Count();
          if (m > 0) {
            const StoredObject& holder = walked->types().Item(at_type).objects().Item(
                cursor ? walked->CurrentObjectIndex() : 1 + pick(m));
            const int16_t k = holder.CurrentObjectPropertyCount();
            if (k > 0) {
              const Variant& held = holder.PropertyValueAt(static_cast<int16_t>(1 + pick(k)));
              if (!internal::ComparisonCanFail(held.vt())) q.item = held;
            }
          }
        }
        if (pick(3) != 0) q.name = names[pick(3)];
        q.start_type = static_cast<int16_t>(pick(5) - 1);
        q.start_object = static_cast<int16_t>(pick(span) - 1);
        q.start_property = static_cast<int16_t>(pick(4) - 1);
        q.direction = pick(2) == 0 ? u"Up" : u"Down";
        if (pick(3) == 0) {
          q.second = values[pick(static_cast<int>(values.size()) - 1)];
          q.second_name = names[pick(3)];
        }
        const Outcome got = SearchAndSee(*indexed, q, boxes);
        const Outcome want = SearchAndSee(*walked, q, boxes);
        ASSERT_EQ(got, want) << "seed " << seed << ", step " << step << ": " << Describe(q);
        ++searches;
      }
      if (step % 100 == 0) {
        ASSERT_EQ(Dump(*indexed), Dump(*walked)) << "seed " << seed;
      }
    }
    const SearchIndex* index = SearchIndex::Of(*indexed);
    ASSERT_NE(index, nullptr);
    EXPECT_GT(index->answered(), searches / 4) << "seed " << seed;
    EXPECT_GT(index->rekeyed(), 0u) << "seed " << seed;
    EXPECT_GT(index->followed(), 0u) << "seed " << seed;
    // Followed, not built anew at every change.
    EXPECT_LT(index->builds(), index->followed() / 4) << "seed " << seed;
  }
}

// A caller's object whose query or Release runs `action` once it is armed.
class CallingBack : public automation_testing::FakeUnknown {
 public:
  CallingBack() : FakeObject({IID_IUnknown}) {
    kept = 1;
    on_call = [this](automation_testing::FakeCall call) {
      if (call != automation_testing::FakeCall::kAddRef) Fire();
    };
  }
  void Fire() {
    if (!armed) return;
    armed = false;
    action();
  }

  bool armed = false;
  std::function<void()> action;
};

// The current object before the search is a detached one holding a caller's
// object; the search's cursor write lets it go, and its Release edits the
// store, searches it again and switches the index off and on, all while the
// outer search is ending.
TEST(SearchIndex, CallbacksWhileASearchEndsSeeTheStoreAsTheWalkWould) {
  for (const bool toggle : {false, true}) {
    Twins twins;
    twins.ExpectAlike("building");
    std::vector<int16_t> nested[2];
    CallingBack callers[2];
    for (int i = 0; i < 2; ++i) {
      clsKestrum& store = i == 0 ? *twins.indexed : *twins.walked;
      CallingBack& caller = callers[i];
      Ref<clsObject> detached = clsObject::Create();
      detached->CurrentObjectPropertyCount(1);
      detached->SetPropertyValue(Variant::Object(&caller), 1);
      store.clsObject(detached);
      caller.action = [&store, &nested, i, toggle] {
        internal::ContentAccess::Object(store, 2, 1)->SetPropertyValue(S(u"needle"), 3);
        nested[i].push_back(store.Search(S(u"needle")));
        nested[i].push_back(store.CurrentTypeIndex());
        if (toggle && i == 0) store.UseSearchIndex(false);
        nested[i].push_back(store.Search(S(u"Ada"), u"name", 0, 0, 0, u"Up"));
        nested[i].push_back(store.CurrentObjectIndex());
        if (toggle && i == 0) store.UseSearchIndex(true);
      };
      caller.armed = true;
    }
    const Query first{S(u"Bob"), u"name"};
    const Outcome got = SearchAndSee(*twins.indexed, first, twins.boxes, true);
    const Outcome want = SearchAndSee(*twins.walked, first, twins.boxes, true);
    EXPECT_EQ(got, want);
    EXPECT_FALSE(callers[0].armed);
    EXPECT_FALSE(callers[1].armed);
    EXPECT_EQ(nested[0], nested[1]);
    EXPECT_EQ(nested[0], (std::vector<int16_t>{3, 2, 2, 1}));
    twins.ExpectAlike("the callback's edits");
    EXPECT_EQ(callers[0].refs, 1u);
    EXPECT_EQ(callers[1].refs, 1u);
  }
}

// With a caller's object stored the index stands aside; a callback from it
// during the walk that changes the store, loading another in its place
// included, ends the search as a miss in both.
TEST(SearchIndex, CallbacksDuringAWalkEndItAsTheyWouldWithoutTheIndex) {
  const std::vector<uint8_t> small = SmallStoreBytes();
  const std::function<void(clsKestrum&)> changes[] = {
      [](clsKestrum& s) { s.Delete(1, 0); },
      [](clsKestrum& s) { s.Delete(0, 0); },
      [&small](clsKestrum& s) { LoadStoreFromBytes(s, small); },
      // The value compared replaced in place, without a new count: the walk
      // goes on and meets a string.
      [](clsKestrum& s) { internal::ContentAccess::Object(s, 5, 1)->SetPropertyValue(S(u"Ada"), 1); },
  };
  for (size_t c = 0; c < std::size(changes); ++c) {
    // One caller's object in both stores, armed for each search in turn.
    CallingBack caller;
    CallingBack probe;
    Ref<clsKestrum> stores[2];
    Outcome outcomes[2];
    BoxRecorder boxes;
    for (int i = 0; i < 2; ++i) {
      std::vector<TypeSpec> content = Content();
      // Alone in its object: after the change the walk goes on to type 4.
      content.push_back({{{u"who", Variant::Object(&caller)}}});
      stores[i] = BuildStore(content);
      stores[i]->UseSearchIndex(i == 0);
    }
    for (int i = 0; i < 2; ++i) {
      clsKestrum& store = *stores[i];
      caller.action = [&store, &changes, c] { changes[c](store); };
      caller.armed = true;
      // An object item: every comparison with the stored object asks for
      // its identity, and the first one changes the store.
      outcomes[i] = SearchAndSee(store, {Variant::Object(&probe), u"", 0, 0, 0, u"Up"}, boxes, true);
      EXPECT_FALSE(caller.armed) << "change " << c;
    }
    EXPECT_EQ(outcomes[0], outcomes[1]) << "change " << c;
    EXPECT_EQ(outcomes[0].content, outcomes[1].content) << "change " << c;
    EXPECT_EQ(outcomes[0].result, 0) << "change " << c;
    // Afterwards the index answers the store as it now stands.
    const uint64_t before = Answered(*stores[0]);
    for (const char16_t* item : {u"Ada", u"Zed", u"Bob"}) {
      const Outcome got = SearchAndSee(*stores[0], {S(item), u"name"}, boxes);
      const Outcome want = SearchAndSee(*stores[1], {S(item), u"name"}, boxes);
      EXPECT_EQ(got, want) << "change " << c;
    }
    // The caller's object sits under "who": searches by "name" are answered
    // whether or not it is still there.
    EXPECT_EQ(Answered(*stores[0]) - before, 3u) << "change " << c;
    // One without a name only once it is gone (its type deleted or loaded
    // over, or the value replaced).
    const Outcome got = SearchAndSee(*stores[0], {S(u"Bob")}, boxes);
    const Outcome want = SearchAndSee(*stores[1], {S(u"Bob")}, boxes);
    EXPECT_EQ(got, want) << "change " << c;
    EXPECT_EQ(Answered(*stores[0]) - before, c == 0 ? 3u : 4u) << "change " << c;
    stores[0] = nullptr;
    stores[1] = nullptr;
    EXPECT_EQ(caller.refs, 1u);
    EXPECT_EQ(probe.refs, 1u);
  }
}

// Callers' code that changes the store's lists while an indexed search ends
// (the cursor write lets the detached current object go, and its value's
// Release runs), or while an edit lets its old value go: the index follows
// those changes from inside the call, and every search, nested or after,
// answers as the walk does.
TEST(SearchIndex, ChangesMadeFromCallbacksAreFollowedAsTheWalkSeesThem) {
  auto fill = [](clsKestrum& s, const char16_t* text) {
    s.clsObject()->CurrentObjectPropertyCount(2);
    s.clsObject()->SetPropertyName(u"name", 1);
    s.clsObject()->SetPropertyValue(S(text), 1);
  };
  const Edit changes[] = {
      {"an object added", [&](clsKestrum& s) {
         s.AddNew(2, 1);
         fill(s, u"needle");
       }},
      {"an object deleted", [](clsKestrum& s) { s.Delete(1, 1); }},
      {"an object moved", [](clsKestrum& s) { s.Move(1, 4, 0, 1, u"OnlyObjectIndex"); }},
      {"an object copied", [](clsKestrum& s) { s.Copy(1, 4, 0, 1, u"OnlyObjectIndex"); }},
      {"a type copied", [](clsKestrum& s) { s.Copy(4, 0, 1, 0); }},
      {"a type moved", [](clsKestrum& s) { s.Move(4, 0, 1, 0); }},
      {"a type deleted", [](clsKestrum& s) { s.Delete(1, 0); }},
      {"a value set", [](clsKestrum& s) {
         internal::ContentAccess::Object(s, 2, 1)->SetPropertyValue(S(u"needle"), 1);
       }},
  };
  for (const Edit& change : changes) {
    for (const bool during_edit : {false, true}) {
      Twins twins;
      twins.ExpectAlike("building");
      std::vector<int16_t> nested[2];
      CallingBack callers[2];
      Outcome outer[2];
      for (int i = 0; i < 2; ++i) {
        clsKestrum& store = i == 0 ? *twins.indexed : *twins.walked;
        callers[i].action = [&store, &nested, &change, i] {
          change.apply(store);
          for (const char16_t* item : {u"needle", u"Ada", u"Bob"}) {
            nested[i].push_back(store.Search(S(item), u"name", 0, 0, 0, u"Up"));
            nested[i].push_back(store.CurrentTypeIndex());
            nested[i].push_back(store.CurrentObjectIndex());
          }
        };
        if (during_edit) {
          // Held in a stored object and replaced: its Release comes once the
          // new value stands.
          Ref<StoredObject> holder = internal::ContentAccess::Object(store, 4, 2);
          holder->SetPropertyValue(Variant::Object(&callers[i]), 2);
          callers[i].armed = true;
          holder->SetPropertyValue(S(u"Ada"), 2);
        } else {
          Ref<clsObject> detached = clsObject::Create();
          detached->CurrentObjectPropertyCount(1);
          detached->SetPropertyValue(Variant::Object(&callers[i]), 1);
          store.clsObject(detached);
          callers[i].armed = true;
          outer[i] = SearchAndSee(store, {S(u"Bob"), u"name"}, twins.boxes, true);
        }
        EXPECT_FALSE(callers[i].armed) << change.what;
      }
      twins.boxes.Take();
      EXPECT_EQ(outer[0], outer[1]) << change.what;
      EXPECT_EQ(nested[0], nested[1]) << change.what << (during_edit ? ", during an edit" : "");
      EXPECT_EQ(nested[0].size(), 9u) << change.what;
      twins.ExpectAlike(std::string(change.what) + " from a callback");
      EXPECT_EQ(callers[0].refs, 1u) << change.what;
      EXPECT_EQ(callers[1].refs, 1u) << change.what;
    }
  }
}

}  // namespace
}  // namespace tavelind

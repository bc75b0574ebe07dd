// Search filters properties by the hashes each object keeps of its names and
// string values. These tests change a property through every path that
// writes one and then search for the new content (a hit) and the old (a
// miss), so a key left stale shows; and they search with texts whose hashes
// collide, which must still be told apart by their characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "array_values.h"
#include "box_recorder.h"
#include "property_hash.h"
#include "store_content.h"
#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

using testing::BoxRecorder;
using testing::BuildStore;

Variant S(const char16_t* text) { return Variant(text); }

// The object at 1.1, through the cursor.
Ref<clsObject> FirstObject(clsKestrum& store) {
  EXPECT_TRUE(store.Choose(1, 1));
  return store.clsObject();
}

// A store whose object 1.1 holds "shade" = "red" at 1 and "size" = 3 at 2.
Ref<clsKestrum> Before() {
  return BuildStore({{{{u"shade", S(u"red")}, {u"size", Variant(int16_t{3})}}}});
}

Ref<clsKestrum> ReloadedBinary(const clsKestrum& store) {
  Ref<clsKestrum> again = clsKestrum::Create();
  LoadStoreFromBytes(*again, SaveStoreToBytes(store));
  return again;
}

Ref<clsKestrum> ReloadedJson(const clsKestrum& store) {
  Ref<clsKestrum> again = clsKestrum::Create();
  ImportStoreJson(*again, ExportStoreJson(store));
  return again;
}

struct Probe {
  Variant item;
  std::u16string name;
  int16_t expected;  // the property position found, 0 for a miss
};

// Every writer of names and values, each followed by searches that must hit
// the new content and miss the old.
TEST(SearchKeys, EveryWriterKeepsTheKeysRight) {
  struct Case {
    const char* label;
    std::function<Ref<clsKestrum>()> make;
    std::vector<Probe> probes;
  } cases[] = {
      {"SetPropertyName",
       [] {
         Ref<clsKestrum> store = Before();
         FirstObject(*store)->SetPropertyName(u"colour", 1);
         return store;
       },
       {{S(u"red"), u"colour", 1}, {S(u"red"), u"shade", 0}, {S(u"red"), u"", 1}}},
      {"SetPropertyValue, a string over a string",
       [] {
         Ref<clsKestrum> store = Before();
         FirstObject(*store)->SetPropertyValue(S(u"blue"), 1);
         return store;
       },
       {{S(u"blue"), u"shade", 1}, {S(u"blue"), u"", 1}, {S(u"red"), u"shade", 0},
        {S(u"red"), u"", 0}}},
      {"SetPropertyValue, Empty over a string",
       [] {
         Ref<clsKestrum> store = Before();
         FirstObject(*store)->SetPropertyValue(Variant(), 1);
         return store;
       },
       {{S(u""), u"shade", 1}, {S(u""), u"", 1}, {Variant(), u"shade", 1},
        {S(u"red"), u"", 0}}},
      {"SetPropertyValue, a number over a string",
       [] {
         Ref<clsKestrum> store = Before();
         FirstObject(*store)->SetPropertyValue(Variant(int32_t{7}), 1);
         return store;
       },
       {{Variant(7.0), u"shade", 1}, {S(u"7"), u"", 0}, {S(u"red"), u"", 0},
        {S(u""), u"", 0}}},
      {"SetPropertyValue, a string over a number",
       [] {
         Ref<clsKestrum> store = Before();
         FirstObject(*store)->SetPropertyValue(S(u"3"), 2);
         return store;
       },
       {{S(u"3"), u"size", 2}, {Variant(int16_t{3}), u"size", 0}}},
      {"the count written again",
       [] {
         Ref<clsKestrum> store = Before();
         FirstObject(*store)->CurrentObjectPropertyCount(2);
         return store;
       },
       // Fresh properties: no name, Empty, which equals "".
       {{S(u""), u"", 1}, {S(u"red"), u"", 0}, {S(u""), u"shade", 0}}},
      {"the count written again, then named and valued",
       [] {
         Ref<clsKestrum> store = Before();
         Ref<clsObject> object = FirstObject(*store);
         object->CurrentObjectPropertyCount(2);
         object->SetPropertyName(u"shade", 2);
         object->SetPropertyValue(S(u"green"), 2);
         return store;
       },
       {{S(u"green"), u"shade", 2}, {S(u"red"), u"shade", 0}, {S(u""), u"", 1}}},
      {"the count written not positive, then positive",
       [] {
         Ref<clsKestrum> store = Before();
         Ref<clsObject> object = FirstObject(*store);
         object->CurrentObjectPropertyCount(-1);
         object->CurrentObjectPropertyCount(1);
         return store;
       },
       {{S(u""), u"", 1}, {S(u"red"), u"shade", 0}}},
      {"Copy of an object, then its source renamed",
       [] {
         Ref<clsKestrum> store = Before();
         EXPECT_TRUE(store->Copy(Scope::kOneObject, 1, 1, 1, 0));
         FirstObject(*store)->SetPropertyName(u"colour", 1);
         EXPECT_TRUE(store->Delete(1, 1));  // only the copy is left
         return store;
       },
       {{S(u"red"), u"shade", 1}, {S(u"red"), u"colour", 0}, {Variant(int16_t{3}), u"size", 2}}},
      {"Copy of a type, then the copy revalued",
       [] {
         Ref<clsKestrum> store = Before();
         EXPECT_TRUE(store->Copy(Scope::kWholeType, 1, 0, 1, 0));
         FirstObject(*store)->SetPropertyValue(S(u"blue"), 1);
         EXPECT_TRUE(store->Delete(2, 0));  // the source is type 2 now
         return store;
       },
       {{S(u"blue"), u"shade", 1}, {S(u"red"), u"shade", 0}}},
      {"Move",
       [] {
         Ref<clsKestrum> store = BuildStore(
             {{{{u"other", S(u"x")}}, {{u"shade", S(u"red")}, {u"size", Variant(int16_t{3})}}}});
         EXPECT_TRUE(store->Move(1, 2, 1, 1, u"OnlyObjectIndex"));
         FirstObject(*store)->SetPropertyName(u"colour", 1);
         EXPECT_TRUE(store->Delete(1, 2));
         return store;
       },
       {{S(u"red"), u"colour", 1}, {S(u"red"), u"shade", 0}}},
      {"load of the binary form",
       [] { return ReloadedBinary(*Before()); },
       {{S(u"red"), u"shade", 1}, {Variant(3.0), u"size", 2}, {S(u"red"), u"size", 0},
        {S(u"blue"), u"shade", 0}}},
      {"load of the JSON form",
       [] { return ReloadedJson(*Before()); },
       {{S(u"red"), u"shade", 1}, {Variant(3.0), u"size", 2}, {S(u"red"), u"size", 0},
        {S(u"blue"), u"shade", 0}}},
      {"load of the binary form, then renamed and revalued",
       [] {
         Ref<clsKestrum> store = ReloadedBinary(*Before());
         Ref<clsObject> object = FirstObject(*store);
         object->SetPropertyName(u"colour", 1);
         object->SetPropertyValue(S(u"blue"), 2);
         return store;
       },
       {{S(u"red"), u"colour", 1}, {S(u"blue"), u"size", 2}, {S(u"red"), u"shade", 0},
        {Variant(int16_t{3}), u"", 0}}},
      {"load of the JSON form of empty names and values",
       [] {
         Ref<clsKestrum> store = BuildStore({{{{u"", S(u"")}, {u"", Variant()}}}});
         return ReloadedJson(*store);
       },
       {{S(u""), u"", 1}, {Variant(), u"", 1}, {S(u""), u"x", 0}}},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = c.make();
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(store->Search(probe.item, probe.name), probe.expected)
          << c.label << ": item of kind " << probe.item.vt() << ", name \""
          << std::string(probe.name.begin(), probe.name.end()) << "\"";
    }
  }
}

// What an object holds decides whether a search without a name must compare
// values that may fail (a comparison that fails is the caller's fault):
// every path that stores such a value must say so, and a rebuilt list
// forgets it. A search by another name never compares it.
TEST(SearchKeys, UncomparableValuesFailTheSearchesThatCompareThem) {
  const auto with_array = [] {
    Ref<clsKestrum> store = BuildStore({{{{u"a", S(u"a")}, {u"b", S(u"b")}}}});
    VARIANT raw = testing::MakeVector<Variant>(VT_VARIANT, {Variant(int16_t{1})});
    FirstObject(*store)->SetPropertyValue(Variant::Adopt(raw), 2);
    return store;
  };
  struct Case {
    const char* label;
    std::function<Ref<clsKestrum>()> make;
    bool fails;
  } cases[] = {
      {"set by SetPropertyValue", with_array, true},
      {"loaded from the binary form", [&] { return ReloadedBinary(*with_array()); }, true},
      {"loaded from the JSON form", [&] { return ReloadedJson(*with_array()); }, true},
      {"copied",
       [&] {
         Ref<clsKestrum> store = with_array();
         EXPECT_TRUE(store->Copy(Scope::kOneObject, 1, 1, 1, 1));
         EXPECT_TRUE(store->Delete(1, 2));  // the source; the copy is 1.1
         return store;
       },
       true},
      {"overwritten by a string",
       [&] {
         Ref<clsKestrum> store = with_array();
         FirstObject(*store)->SetPropertyValue(S(u"b"), 2);
         return store;
       },
       false},
      {"gone with the list rebuilt",
       [&] {
         Ref<clsKestrum> store = with_array();
         Ref<clsObject> object = FirstObject(*store);
         object->CurrentObjectPropertyCount(2);
         object->SetPropertyName(u"a", 1);
         object->SetPropertyValue(S(u"a"), 1);
         return store;
       },
       false},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = c.make();
    // "zzz" exists nowhere: a walk without a name, or by property 2's
    // name, reaches property 2 and so meets the array or not.
    for (const char16_t* name : {u"", u"b"}) {
      if (c.fails) {
        EXPECT_THROW((void)store->Search(S(u"zzz"), name), TypeMismatchError) << c.label;
      } else {
        EXPECT_EQ(store->Search(S(u"zzz"), name), 0) << c.label;
      }
    }
    EXPECT_EQ(store->Search(S(u"zzz"), u"a"), 0) << c.label;
    EXPECT_EQ(store->Search(S(u"a"), u"a"), 1) << c.label;
  }
}

// Two different texts whose hashes are the same, found by trying texts until
// the birthday bound gives a pair (some 80 000 tries on average).
std::pair<std::u16string, std::u16string> CollidingTexts() {
  std::unordered_map<uint32_t, std::u16string> seen;
  for (uint32_t i = 0;; ++i) {
    std::u16string text = u"k";
    for (uint32_t n = i; n != 0; n /= 26) text += static_cast<char16_t>(u'a' + n % 26);
    const auto [at, added] = seen.emplace(internal::TextHash(text), text);
    if (!added) return {at->second, text};
  }
}

TEST(SearchKeys, CollidingHashesAreToldApartByTheirCharacters) {
  const auto [a, b] = CollidingTexts();
  ASSERT_NE(a, b);
  ASSERT_EQ(internal::TextHash(a), internal::TextHash(b));
  const Variant va(std::u16string_view{a}), vb(std::u16string_view{b});
  struct Case {
    const char* label;
    testing::ObjectSpec object;
    Probe probe;
  } cases[] = {
      {"names collide", {{a, S(u"v")}}, {S(u"v"), b, 0}},
      {"names collide, the right one", {{a, S(u"v")}}, {S(u"v"), a, 1}},
      {"values collide", {{u"n", va}}, {vb, u"n", 0}},
      {"values collide, the right one", {{u"n", va}}, {va, u"n", 1}},
      {"values collide, any name", {{u"n", va}}, {vb, u"", 0}},
      {"both collide", {{a, va}}, {vb, b, 0}},
      {"both collide, one of them right", {{a, va}}, {va, b, 0}},
      {"the right one after a colliding one", {{b, vb}, {a, va}}, {va, a, 2}},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    Ref<clsKestrum> store = BuildStore({{c.object}});
    EXPECT_EQ(store->Search(c.probe.item, c.probe.name), c.probe.expected) << c.label;
  }
}

}  // namespace
}  // namespace tavelind

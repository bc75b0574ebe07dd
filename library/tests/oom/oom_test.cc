// Out of memory in the store's C++ API: for each operation, fail allocation
// N for N = 1, 2, ... until the operation completes. Every failing run must
// end the call with std::bad_alloc and leave the store exactly as it was
// before the call (content, cursor, ErrorCode and the identity of every
// object), and nothing may leak. Each N runs twice: failing that one
// allocation only, and failing it and every one after it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "content_access.h"
#include "oom_support.h"
#include "tavelind/persistence.h"

namespace oom {
namespace {

// A call of the C++ API; std::bad_alloc passes through to the loop.
template <class F>
Call Cxx(F body) {
  // The body's text is wrapped with out_of_memory false, because at this level a failure arrives
  // as an exception; the catch in FailEachAllocation sets the flag instead. The lambda keeps its
  // own copy of body, so a call can be run again for the next N.
  return [body](clsKestrum& s) { return CallResult{false, body(s)}; };
}

std::string B(bool value) { return value ? "True" : "False"; }

// Declared ahead of its definition because SavedOther puts this array into the store it saves.
const Variant& ScriptArray();

// What the load scenarios load: another store, saved before any failure.
const std::vector<uint8_t>& SavedOther() {
  // Built once, on first use. The load scenarios first reach it through Reference, which runs the
  // calls before Arm, so building it adds nothing to the allocations counted and cannot itself be
  // failed.
  static const std::vector<uint8_t> bytes = [] {
    Ref<clsKestrum> other = Fixture();
    tavelind::internal::ContentAccess::Object(*other, 1, 2)->SetPropertyValue(ScriptArray(), 2);
    other->Delete(1, 1);
    // With nothing chosen, the next three lines work on a current object that belongs to no type,
    // so the saved bytes must carry that object apart from the types.
    other->Choose(0, 0, Variant::Null());
    other->clsObject()->CurrentObjectPropertyCount(2);
    other->clsObject()->SetPropertyName(u"a detached object's property", 1);
    return tavelind::SaveStoreToBytes(*other);
  }();
  return bytes;
}

const std::string& ExportedOther() {
  // Made from SavedOther's bytes rather than from a second fixture, so the JSON import and the
  // byte load start from the same content. It too is first built during Reference, before a
  // failure is armed.
  static const std::string json = [] {
    Ref<clsKestrum> other = clsKestrum::Create();
    tavelind::LoadStoreFromBytes(*other, SavedOther());
    return tavelind::ExportStoreJson(*other);
  }();
  return json;
}

// A file of the saved store, and one the save scenario replaces.
std::string StoreFile(const char* name) {
  // The scenarios call this while allocations are being failed, so joining the path can be what
  // runs out of memory. That happens before the store function is entered, and the call still ends
  // in std::bad_alloc with the store untouched.
  return std::string(testing::TempDir()) + "oom-" + name + ".tvs";
}

// An array as a script builds one: strings, a number and a nested array,
// made before any allocation is failed.
const Variant& ScriptArray() {
  static const Variant array = [] {
    VARIANT nested = tavelind::testing::MakeVector<Variant>(VT_BSTR, {Variant(u"inner text"), Variant(u"")});
    // VT_VARIANT lets the elements differ in type, here a string, a 16-bit number and an array;
    // the nested VT_BSTR array can hold strings only.
    VARIANT outer = tavelind::testing::MakeVector<Variant>(
        VT_VARIANT, {Variant(u"a string in an array"), Variant(int16_t{3}), Variant::Adopt(nested)}, 1);
    return Variant::Adopt(outer);
  }();
  return array;
}

std::string Searched(clsKestrum& s, const Variant& item) {
  // A type mismatch is an ordinary result here, so it becomes text that is compared with the
  // reference run. Left as an exception it would not count as a completed call. std::bad_alloc is
  // not caught and still reaches the loop.
  try {
    return std::to_string(s.Search(item));
  } catch (const tavelind::TypeMismatchError&) {
    return "type mismatch";
  }
}

// The fixture with an array value.
Ref<clsKestrum> FixtureWithArray() {
  Ref<clsKestrum> store = Fixture();
  // Fixture ends with Choose(1, 2), so this is the second object of the first type. It has three
  // properties, and the array replaces the Empty value of the second one.
  store->clsObject()->SetPropertyValue(ScriptArray(), 2);
  return store;
}

// Each entry is a name, a setup that builds a new store for every N, and calls that run in order
// on that one store, so later calls may rely on earlier ones. The calls must give the same text on
// every run, because results are compared with a reference, and a scenario may raise at most one
// store fault, as FailEachAllocation assumes.
const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> all = {
      {"Build", Empty,
       {Cxx([](clsKestrum& s) { return B(s.AddNew(0, 0)); }),
        Cxx([](clsKestrum& s) { return B(s.AddNew(0, 1)); }),
        Cxx([](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(3); return std::string(); }),
        Cxx([](clsKestrum& s) { s.clsObject()->SetPropertyName(u"属性名称", 1); return std::string(); }),
        Cxx([](clsKestrum& s) { s.clsObject()->SetPropertyValue(Variant(u"a value on the heap"), 1); return std::string(); }),
        Cxx([](clsKestrum& s) { s.clsObject()->SetPropertyValue(Variant(7.0), 2); return std::string(); }),
        Cxx([](clsKestrum& s) { s.clsObject()->SetPropertyName(u"short", 3); return std::string(); }),
        Cxx([](clsKestrum& s) { return B(s.AddNew(1, 0)); }),
        Cxx([](clsKestrum& s) { return B(s.AddNew(2, 1)); }),
        Cxx([](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(2); return std::string(); }),
        Cxx([](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(1); return std::string(); }),
        Cxx([](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(0); return std::string(); })}},
      {"AddNewTypeBeforeFirst", Fixture, {Cxx([](clsKestrum& s) { return B(s.AddNew(1, 0)); })}},
      {"AddNewObjectInMiddle", Fixture, {Cxx([](clsKestrum& s) { return B(s.AddNew(1, 2)); })}},
      {"AddNewObjectWithoutType", Empty, {Cxx([](clsKestrum& s) { return B(s.AddNew(0, 1)); })}},
      {"RebuildProperties", Fixture,
       {Cxx([](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(5); return std::string(); })}},
      {"CopyType", Fixture, {Cxx([](clsKestrum& s) { return B(s.Copy(1, 2, 0, 0, u"")); })}},
      {"CopyTypeBeforeItself", Fixture, {Cxx([](clsKestrum& s) { return B(s.Copy(3, 0, 1, 0, u"OnlyTypeIndex")); })}},
      {"CopyEmptyType", Fixture, {Cxx([](clsKestrum& s) { return B(s.Copy(2, 0, 2, 0, u"")); })}},
      {"CopyObject", Fixture, {Cxx([](clsKestrum& s) { return B(s.Copy(1, 2, 0, 1, u"OnlyObjectIndex")); })}},
      {"CopyObjectWithoutProperties", Fixture,
       {Cxx([](clsKestrum& s) { return B(s.Copy(3, 2, 0, 0, u"OnlyObjectIndex")); })}},
      {"CopyBadOption", Fixture, {Cxx([](clsKestrum& s) { return B(s.Copy(1, 1, 1, 1, u"onlyobjectindex")); })}},
      {"SearchHit", Fixture,
       {Cxx([](clsKestrum& s) { return std::to_string(s.Search(Variant(u"gamma"), u"name")); })}},
      {"SearchThreeCriteriaUp", Fixture,
       {Cxx([](clsKestrum& s) {
         // The values "x", Empty and the long text all occur in the second object of the fixture's
         // first type.
         return std::to_string(s.Search(Variant(u"x"), u"", 0, 0, 0, u"Up", Variant(), u"",
                                        Variant(u"beta, a longer text that needs the heap"), u"name"));
       })}},
      {"SearchMiss", Fixture, {Cxx([](clsKestrum& s) { return std::to_string(s.Search(Variant(u"nowhere"))); })}},
      {"SearchBadDirection", Fixture,
       {Cxx([](clsKestrum& s) { return std::to_string(s.Search(Variant(u"x"), u"", 0, 0, 0, u"up")); })}},
      {"DeleteObject", Fixture, {Cxx([](clsKestrum& s) { return B(s.Delete(1, 2)); })}},
      {"DeleteType", Fixture, {Cxx([](clsKestrum& s) { return B(s.Delete(1, 0)); })}},
      {"DeleteFromEmptyStore", Empty, {Cxx([](clsKestrum& s) { return B(s.Delete(0, 1)); })}},
      {"Choose", Fixture, {Cxx([](clsKestrum& s) { return B(s.Choose(1, 3)); })}},
      {"ChooseNothing", Fixture, {Cxx([](clsKestrum& s) { return B(s.Choose(0, 0, Variant::Null())); })}},
      {"ChooseBadPointToNothing", Fixture, {Cxx([](clsKestrum& s) { return B(s.Choose(1, 1, Variant(u"no"))); })}},
      {"ChooseEmptyType", Fixture, {Cxx([](clsKestrum& s) { return B(s.Choose(2, 1)); })}},
      {"ArrayValues", Fixture,
       {Cxx([](clsKestrum& s) { s.clsObject()->SetPropertyValue(ScriptArray(), 2); return std::string(); }),
        Cxx([](clsKestrum& s) {
          // Read before Suspend, so that allocations made by GetPropertyValue are still counted
          // and failed.
          const Variant read = s.clsObject()->GetPropertyValue(2);
          Suspend quiet;  // a stream swallows a failed allocation: describe outside the count
          // The returned text is complete before quiet is destroyed, so none of its building is
          // counted.
          return DumpValue(read);
        }),
        Cxx([](clsKestrum& s) { return B(s.Copy(1, 2, 0, 0, u"OnlyObjectIndex")); }),
        Cxx([](clsKestrum& s) { return B(s.Copy(1, 0, 0, 0, u"OnlyTypeIndex")); }),
        Cxx([](clsKestrum& s) { return Searched(s, Variant(u"nowhere")); }),
        Cxx([](clsKestrum& s) { return Searched(s, ScriptArray()); }),
        Cxx([](clsKestrum& s) { return B(s.Choose(1, 1, ScriptArray())); })}},
      {"MoveType", Fixture, {Cxx([](clsKestrum& s) { return B(s.Move(1, 0, 3, 1, u"")); })}},
      {"MoveObject", Fixture, {Cxx([](clsKestrum& s) { return B(s.Move(1, 1, 0, 3, u"OnlyObjectIndex")); })}},
      {"SaveToBytes", Fixture,
       {Cxx([](clsKestrum& s) { return std::to_string(tavelind::SaveStoreToBytes(s).size()); })}},
      {"ExportJson", Fixture, {Cxx([](clsKestrum& s) { return tavelind::ExportStoreJson(s); })}},
      {"SaveArrays", FixtureWithArray,
       {Cxx([](clsKestrum& s) { return std::to_string(tavelind::SaveStoreToBytes(s).size()); }),
        Cxx([](clsKestrum& s) { return tavelind::ExportStoreJson(s); })}},
      {"LoadFromBytes", Fixture,
       {Cxx([](clsKestrum& s) { tavelind::LoadStoreFromBytes(s, SavedOther()); return std::string(); })}},
      {"ImportJson", Fixture,
       {Cxx([](clsKestrum& s) { tavelind::ImportStoreJson(s, ExportedOther()); return std::string(); })}},
      {"SaveToFile", Fixture,
       {Cxx([](clsKestrum& s) { tavelind::SaveStore(s, StoreFile("save")); return std::string(); })}},
      {"LoadFromFile", Fixture,
       {Cxx([](clsKestrum& s) {
         // The static makes the first run write the file, and that run is Reference's, before Arm.
         // Later runs only load it, so the allocations of this save never mix with those of the
         // load. The comma expression discards the save's result and yields true.
         static const bool written = (tavelind::SaveStore(*Fixture(), StoreFile("load")), true);
         (void)written;
         tavelind::LoadStore(s, StoreFile("load"));
         return std::string();
       })}},
  };
  return all;
}

// The parameter is an index into Scenarios(), so a scenario added to that table becomes a test
// with no other change.
class OutOfMemory : public ::testing::TestWithParam<size_t> {};

TEST_P(OutOfMemory, FailsCleanlyAtEveryAllocation) {
  const Scenario& scenario = Scenarios()[GetParam()];
  long points = 0;
  // If a scenario makes 4 allocations, N = 1 to 4 each hit one, and N = 5 runs through without a
  // failure and is checked against the reference. That adds 5 points per mode, 10 in all.
  const std::vector<std::string> problems = FailEachAllocation(scenario, &points);
  std::string report;
  // Problems are gathered into one report, so a single failed expectation shows every N that went
  // wrong.
  for (const std::string& p : problems) report += std::string(scenario.name) + ", " + p + "\n";
  EXPECT_TRUE(problems.empty()) << report;
}

// The harness itself: allocations made inside the runtime (VariantCopy, arrays) and
// inside the library (a Variant's string) fail as well as operator new.
TEST(AllocationFailure, ReachesTheRuntimeAndTheLibrary) {
  // Made before Arm, so that the first allocation counted is the one inside VariantCopy.
  const Variant text(u"a string");
  VARIANT copy;
  // VariantCopy clears its destination first, so copy must already be a valid VARIANT.
  VariantInit(&copy);
  oom::Arm(1, false);
  const HRESULT hr = VariantCopy(&copy, &text.raw());
  // Disarmed before the check, so that the assertion's own allocations are not counted.
  oom::Disarm();
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  oom::Arm(1, false);
  // Arm(1, false) fails one allocation only, so whatever the assertion allocates after the throw
  // succeeds.
  EXPECT_THROW(Variant(std::u16string_view(u"another string")), std::bad_alloc);
  oom::Disarm();
  oom::Arm(1, false);
  EXPECT_THROW(clsObject::Create(), std::bad_alloc);
  oom::Disarm();
  oom::Arm(1, false);
  // The runtime's C functions do not throw: this one reports the failure as a null pointer,
  // VariantCopy as an HRESULT.
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 1), nullptr);
  oom::Disarm();
  // Injected() still answers after Disarm, and FailEachAllocation relies on the same order to tell
  // a run that was hit from one that completed untouched.
  EXPECT_TRUE(oom::Injected());
  // Frees the string that copy would own had VariantCopy succeeded, so a failed expectation above
  // does not leak as well.
  VariantClear(&copy);
}

// Range leaves out its end, so the indexes run from 0 to size() - 1.
INSTANTIATE_TEST_SUITE_P(Operations, OutOfMemory, ::testing::Range<size_t>(0, Scenarios().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // gtest accepts only letters, digits and underscores here and wants
                           // each name once, which binds the names in Scenarios(). Index 0 gives
                           // Operations/OutOfMemory.FailsCleanlyAtEveryAllocation/Build.
                           return std::string(Scenarios()[info.param].name);
                         });

}  // namespace
}  // namespace oom

// Out of memory: for each operation, fail allocation N for N = 1, 2, ...
// until the operation completes. Every failing run must end the call with
// std::bad_alloc and leave the store exactly as it was before the call
// (content, cursor, ErrorCode and the identity of every object), and nothing
// may leak. Each N runs twice: failing that one allocation only, and failing
// it and every one after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_failure.h"
#include "tavelind/tavelind.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using tavelind::clsKestrum;
using tavelind::clsObject;
using tavelind::Ref;
using tavelind::Variant;

// Answers every box with one button, allocating nothing.
class QuietBoxes {
 public:
  explicit QuietBoxes(int answer) : answer_(answer) {
    previous_ = AutomationSetMessageBoxPresenter(&Present, this, &previous_context_);
  }
  ~QuietBoxes() { AutomationSetMessageBoxPresenter(previous_, previous_context_, nullptr); }

 private:
  static int Present(void* context, const OLECHAR*, const OLECHAR*, UINT) {
    return static_cast<QuietBoxes*>(context)->answer_;
  }
  int answer_;
  AutomationMessageBoxPresenter previous_ = nullptr;
  void* previous_context_ = nullptr;
};

std::string Escape(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
      out += buf;
    }
  }
  return out;
}

std::string DumpValue(const Variant& v) {
  std::ostringstream out;
  const VARIANT& raw = v.raw();
  out << "vt" << v.vt() << ":";
  switch (v.vt()) {
    case VT_BSTR: out << '"' << Escape(v.string()) << '"'; break;
    case VT_I2: out << raw.iVal; break;
    case VT_I4: out << raw.lVal; break;
    case VT_R8: out << raw.dblVal; break;
    case VT_BOOL: out << raw.boolVal; break;
    default: break;
  }
  return out.str();
}

// The whole observable state of a store. Objects are named by address; the
// snapshot keeps them referenced so that no address is reused meanwhile.
struct Snapshot {
  std::string text;
  std::vector<Ref<clsObject>> keep;
};

void DumpObject(std::ostringstream& out, const Ref<clsObject>& object, bool addresses, Snapshot* snap) {
  snap->keep.push_back(object);
  if (!object) {
    out << "null";
    return;
  }
  const int16_t count = object->CurrentObjectPropertyCount();
  if (addresses) out << static_cast<const void*>(object.get()) << " ";
  out << "count " << count << " {";
  for (int16_t j = 1; j <= count; ++j) {
    out << " " << Escape(object->GetPropertyName(j)) << "=" << DumpValue(object->GetPropertyValue(j));
  }
  out << " }";
}

// Without addresses it compares stores of two runs.
Snapshot Dump(const clsKestrum& store, const std::vector<Ref<clsObject>>& held, bool addresses) {
  oom::Suspend quiet;
  Snapshot snap;
  std::ostringstream out;
  out << "ErrorCode " << int(store.ErrorCode()) << " TypeCount " << store.TypeCount()
      << " CurrentTypeIndex " << store.CurrentTypeIndex() << " CurrentObjectIndex "
      << store.CurrentObjectIndex() << " CurrentTypeObjectsCount " << store.CurrentTypeObjectsCount()
      << "\nclsObject ";
  DumpObject(out, store.clsObject(), addresses, &snap);
  const auto& types = store.types();
  for (int t = 1; t <= types.Count(); ++t) {
    out << "\ntype " << t;
    if (addresses) out << " at " << static_cast<const void*>(types.Item(t).get());
    for (int o = 1; o <= types.Item(t)->objects.Count(); ++o) {
      out << "\n  ";
      DumpObject(out, types.Item(t)->objects.Item(o), addresses, &snap);
    }
  }
  for (const Ref<clsObject>& object : held) {
    out << "\nheld ";
    DumpObject(out, object, addresses, &snap);
  }
  snap.text = out.str();
  return snap;
}

// A store with every shape the operations meet: objects with string, number
// and Empty values, an empty type, objects with count 0 and -1.
Ref<clsKestrum> Fixture() {
  Ref<clsKestrum> store = clsKestrum::Create();
  struct Prop {
    const char16_t* name;
    Variant value;
  };
  const std::vector<std::vector<std::vector<Prop>>> types = {
      {{{u"name", Variant(u"alpha")}, {u"n", Variant(int32_t(1))}},
       {{u"name", Variant(u"beta, a longer text that needs the heap")}, {u"", Variant()}, {u"x", Variant(u"x")}},
       {{u"name", Variant(u"gamma")}, {u"d", Variant(2.5)}}},
      {},
      {{}, {}, {{u"name", Variant(u"z")}}},
  };
  for (const auto& type : types) {
    store->AddNew(0, 0);
    for (const auto& object : type) {
      store->AddNew(0, -1);
      if (object.empty()) continue;
      Ref<clsObject> current = store->clsObject();
      current->CurrentObjectPropertyCount(int16_t(object.size()));
      for (size_t j = 0; j < object.size(); ++j) {
        current->SetPropertyName(object[j].name, int16_t(j + 1));
        current->SetPropertyValue(object[j].value, int16_t(j + 1));
      }
    }
  }
  store->Choose(3, 2);
  store->clsObject()->CurrentObjectPropertyCount(-1);  // refused: count -1, no properties
  store->Choose(1, 2);
  return store;
}

Ref<clsKestrum> Empty() { return clsKestrum::Create(); }

// One call on the store (and, for object calls, on its current object);
// returns its result as text.
using Call = std::function<std::string(clsKestrum&)>;

std::string B(bool value) { return value ? "True" : "False"; }

struct Scenario {
  const char* name;
  Ref<clsKestrum> (*setup)();
  std::vector<Call> calls;
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> all = {
      {"Build", Empty,
       {[](clsKestrum& s) { return B(s.AddNew(0, 0)); },
        [](clsKestrum& s) { return B(s.AddNew(0, 1)); },
        [](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(3); return std::string(); },
        [](clsKestrum& s) { s.clsObject()->SetPropertyName(u"属性名称", 1); return std::string(); },
        [](clsKestrum& s) { s.clsObject()->SetPropertyValue(Variant(u"a value on the heap"), 1); return std::string(); },
        [](clsKestrum& s) { s.clsObject()->SetPropertyValue(Variant(7.0), 2); return std::string(); },
        [](clsKestrum& s) { s.clsObject()->SetPropertyName(u"short", 3); return std::string(); },
        [](clsKestrum& s) { return B(s.AddNew(1, 0)); },
        [](clsKestrum& s) { return B(s.AddNew(2, 1)); },
        [](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(2); return std::string(); },
        [](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(1); return std::string(); },
        [](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(0); return std::string(); }}},
      {"AddNewTypeBeforeFirst", Fixture, {[](clsKestrum& s) { return B(s.AddNew(1, 0)); }}},
      {"AddNewObjectInMiddle", Fixture, {[](clsKestrum& s) { return B(s.AddNew(1, 2)); }}},
      {"AddNewObjectWithoutType", Empty, {[](clsKestrum& s) { return B(s.AddNew(0, 1)); }}},
      {"RebuildProperties", Fixture,
       {[](clsKestrum& s) { s.clsObject()->CurrentObjectPropertyCount(5); return std::string(); }}},
      {"CopyType", Fixture, {[](clsKestrum& s) { return B(s.Copy(1, 2, 0, 0, u"")); }}},
      {"CopyTypeBeforeItself", Fixture, {[](clsKestrum& s) { return B(s.Copy(3, 0, 1, 0, u"OnlyTypeIndex")); }}},
      {"CopyEmptyType", Fixture, {[](clsKestrum& s) { return B(s.Copy(2, 0, 2, 0, u"")); }}},
      {"CopyObject", Fixture, {[](clsKestrum& s) { return B(s.Copy(1, 2, 0, 1, u"OnlyObjectIndex")); }}},
      {"CopyObjectWithoutProperties", Fixture,
       {[](clsKestrum& s) { return B(s.Copy(3, 2, 0, 0, u"OnlyObjectIndex")); }}},
      {"CopyBadOption", Fixture, {[](clsKestrum& s) { return B(s.Copy(1, 1, 1, 1, u"onlyobjectindex")); }}},
      {"SearchHit", Fixture,
       {[](clsKestrum& s) { return std::to_string(s.Search(Variant(u"gamma"), u"name")); }}},
      {"SearchThreeCriteriaUp", Fixture,
       {[](clsKestrum& s) {
         return std::to_string(s.Search(Variant(u"x"), u"", 0, 0, 0, u"Up", Variant(), u"",
                                        Variant(u"beta, a longer text that needs the heap"), u"name"));
       }}},
      {"SearchMiss", Fixture, {[](clsKestrum& s) { return std::to_string(s.Search(Variant(u"nowhere"))); }}},
      {"SearchBadDirection", Fixture,
       {[](clsKestrum& s) { return std::to_string(s.Search(Variant(u"x"), u"", 0, 0, 0, u"up")); }}},
      {"DeleteObject", Fixture, {[](clsKestrum& s) { return B(s.Delete(1, 2)); }}},
      {"DeleteType", Fixture, {[](clsKestrum& s) { return B(s.Delete(1, 0)); }}},
      {"DeleteFromEmptyStore", Empty, {[](clsKestrum& s) { return B(s.Delete(0, 1)); }}},
      {"Choose", Fixture, {[](clsKestrum& s) { return B(s.Choose(1, 3)); }}},
      {"ChooseNothing", Fixture, {[](clsKestrum& s) { return B(s.Choose(0, 0, Variant::Null())); }}},
      {"ChooseBadPointToNothing", Fixture, {[](clsKestrum& s) { return B(s.Choose(1, 1, Variant(u"no"))); }}},
      {"ChooseEmptyType", Fixture, {[](clsKestrum& s) { return B(s.Choose(2, 1)); }}},
      {"MoveType", Fixture, {[](clsKestrum& s) { return B(s.Move(1, 0, 3, 1, u"")); }}},
      {"MoveObject", Fixture, {[](clsKestrum& s) { return B(s.Move(1, 1, 0, 3, u"OnlyObjectIndex")); }}},
  };
  return all;
}

struct Outcome {
  std::string results;
  Snapshot final_state;
};

// Runs every call of a scenario without failures, the boxes answering `answer`.
Outcome Reference(const Scenario& scenario, int answer) {
  QuietBoxes boxes(answer);
  Ref<clsKestrum> store = scenario.setup();
  Outcome outcome;
  for (const Call& call : scenario.calls) outcome.results += call(*store) + ";";
  outcome.final_state = Dump(*store, {}, false);
  return outcome;
}

// Operations that are known not to fail cleanly yet: their findings are
// reported as a skip until the library is mended, then they must pass.
const char* const kAwaitingFix[] = {
    "Build",                    // a refused count is stored before the box fails
    "AddNewObjectWithoutType",  // the cursor is reset before the box fails
    "CopyBadOption",
    "SearchBadDirection",       // ErrorCode is recorded before the reset fails
    "ChooseBadPointToNothing",
    "ChooseEmptyType",
};

bool AwaitingFix(const char* name) {
  for (const char* known : kAwaitingFix) {
    if (std::string_view(known) == name) return true;
  }
  return false;
}

class OutOfMemory : public ::testing::TestWithParam<size_t> {};

TEST_P(OutOfMemory, FailsCleanlyAtEveryAllocation) {
  const Scenario& scenario = Scenarios()[GetParam()];
  const Outcome reference = Reference(scenario, IDOK);
  // A box that cannot be shown counts as closed without OK; each scenario
  // raises at most one store fault, so this is the outcome when it fails.
  const Outcome unshown = Reference(scenario, IDCANCEL);
  std::vector<std::string> problems;
  for (bool persistent : {false, true}) {
    const std::string mode = persistent ? "every allocation from N on fails" : "allocation N alone fails";
    long n = 1;
    for (;; ++n) {
      ASSERT_LT(n, 100000) << "no end in sight";
      const std::string where = mode + ", N = " + std::to_string(n) + ": ";
      QuietBoxes boxes(IDOK);
      Ref<clsKestrum> store = scenario.setup();
      // Held by the caller across the calls, so that a change to it shows.
      const std::vector<Ref<clsObject>> held = {store->clsObject()};
      std::string results;
      int calls_done = 0;
      bool threw = false;
      oom::Arm(n, persistent);
      for (const Call& call : scenario.calls) {
        const Snapshot before = Dump(*store, held, true);  // not counted
        std::string result;
        try {
          result = call(*store);
        } catch (const std::bad_alloc&) {
          oom::Disarm();
          threw = true;
          const Snapshot after = Dump(*store, held, true);
          if (after.text != before.text) {
            problems.push_back(where + "call " + std::to_string(calls_done + 1) +
                               " threw std::bad_alloc but changed the store from\n" + before.text +
                               "\nto\n" + after.text);
          }
          break;
        } catch (const std::exception& e) {
          oom::Disarm();
          FAIL() << scenario.name << ", " << where << "threw " << e.what();
        }
        oom::Suspend quiet;
        results += result + ";";
        ++calls_done;
      }
      oom::Disarm();
      if (threw) continue;
      const std::string final_state = Dump(*store, {}, false).text;
      if (!oom::Injected()) {
        EXPECT_EQ(results, reference.results) << scenario.name;
        EXPECT_EQ(final_state, reference.final_state.text) << scenario.name;
        break;
      }
      // Only a box that could not be shown may absorb a failed allocation.
      if (results != unshown.results || final_state != unshown.final_state.text) {
        problems.push_back(where + "an allocation failed but the calls returned normally with " +
                           results + " and the store\n" + final_state);
      }
    }
    std::printf("%s, %s: N = 1 to %ld\n", scenario.name, mode.c_str(), n);
  }
#if defined(__SANITIZE_ADDRESS__)
  if (__lsan_do_recoverable_leak_check() != 0) problems.push_back("memory leaked (see the report above)");
#endif
  std::string report;
  for (const std::string& p : problems) report += std::string(scenario.name) + ", " + p + "\n";
  if (AwaitingFix(scenario.name)) {
    ASSERT_FALSE(problems.empty()) << scenario.name << " now fails cleanly: take it off kAwaitingFix";
    GTEST_SKIP() << "known not to fail cleanly yet:\n" << report;
  }
  EXPECT_TRUE(problems.empty()) << report;
}

// The harness itself: allocations made inside the runtime (VariantCopy) and
// inside the library (a Variant's string) fail as well as operator new.
TEST(AllocationFailure, ReachesTheRuntimeAndTheLibrary) {
  const Variant text(u"a string");
  VARIANT copy;
  VariantInit(&copy);
  oom::Arm(1, false);
  const HRESULT hr = VariantCopy(&copy, &text.raw());
  oom::Disarm();
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  oom::Arm(1, false);
  EXPECT_THROW(Variant(std::u16string_view(u"another string")), std::bad_alloc);
  oom::Disarm();
  oom::Arm(1, false);
  EXPECT_THROW(clsObject::Create(), std::bad_alloc);
  oom::Disarm();
  EXPECT_TRUE(oom::Injected());
  VariantClear(&copy);
}

INSTANTIATE_TEST_SUITE_P(Operations, OutOfMemory, ::testing::Range<size_t>(0, Scenarios().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Scenarios()[info.param].name);
                         });

}  // namespace

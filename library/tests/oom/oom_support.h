// What the allocation-failure tests share: a presenter that allocates
// nothing, a full dump of a store, a fixture, and the loop that fails each
// allocation of a scenario in turn.
#ifndef TAVELIND_TESTS_OOM_OOM_SUPPORT_H_
#define TAVELIND_TESTS_OOM_OOM_SUPPORT_H_

#include <cstdio>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../array_values.h"
#include "allocation_failure.h"
#include "tavelind/tavelind.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace oom {

using tavelind::clsKestrum;
using tavelind::clsObject;
using tavelind::StoredObject;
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

inline std::string Escape(std::u16string_view text) {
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

inline std::string DumpValue(const Variant& v) {
  std::ostringstream out;
  const VARIANT& raw = v.raw();
  out << "vt" << v.vt() << ":";
  switch (v.vt()) {
    case VT_BSTR: out << '"' << Escape(v.string()) << '"'; break;
    case VT_I2: out << raw.iVal; break;
    case VT_I4: out << raw.lVal; break;
    case VT_R8: out << raw.dblVal; break;
    case VT_BOOL: out << raw.boolVal; break;
    default:
      if (v.vt() & VT_ARRAY) out << tavelind::testing::DescribeValue(raw);
      break;
  }
  return out.str();
}

// The whole observable state of a store. Objects are named by address; the
// snapshot keeps them referenced so that no address is reused meanwhile.
struct Snapshot {
  std::string text;
  std::vector<Ref<const clsObject>> keep;
};

inline void DumpObject(std::ostringstream& out, const Ref<const clsObject>& object, bool addresses,
                       Snapshot* snap) {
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
inline Snapshot Dump(const clsKestrum& store, const std::vector<Ref<clsObject>>& held, bool addresses) {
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
    if (addresses) out << " at " << static_cast<const void*>(&types.Item(t));
    for (int o = 1; o <= types.Item(t).objects().Count(); ++o) {
      out << "\n  ";
      DumpObject(out, Ref<const clsObject>(&types.Item(t).objects().Item(o)), addresses, &snap);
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
inline Ref<clsKestrum> Fixture() {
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

inline Ref<clsKestrum> Empty() { return clsKestrum::Create(); }

// One call: its result as text, or that it failed for want of memory (a
// std::bad_alloc inside, E_OUTOFMEMORY at the automation boundary).
struct CallResult {
  bool out_of_memory = false;
  std::string text;
};
using Call = std::function<CallResult(clsKestrum&)>;

struct Scenario {
  const char* name;
  Ref<clsKestrum> (*setup)();
  std::vector<Call> calls;
};

struct Outcome {
  std::string results;
  Snapshot final_state;
};

// Runs every call of a scenario without failures, the boxes answering `answer`.
inline Outcome Reference(const Scenario& scenario, int answer) {
  QuietBoxes boxes(answer);
  Ref<clsKestrum> store = scenario.setup();
  Outcome outcome;
  for (const Call& call : scenario.calls) outcome.results += call(*store).text + ";";
  outcome.final_state = Dump(*store, {}, false);
  return outcome;
}

// Fails allocation N for N = 1, 2, ... (that one alone, then it and all
// after it) until the scenario completes. Returns what was not clean; adds
// the number of points tried to *points.
inline std::vector<std::string> FailEachAllocation(const Scenario& scenario, long* points) {
  const Outcome reference = Reference(scenario, IDOK);
  // A box that cannot be shown counts as closed without OK; each scenario
  // raises at most one store fault, so this is the outcome when it fails.
  const Outcome unshown = Reference(scenario, IDCANCEL);
  std::vector<std::string> problems;
  for (bool persistent : {false, true}) {
    const std::string mode = persistent ? "every allocation from N on fails" : "allocation N alone fails";
    long n = 1;
    for (;; ++n) {
      if (n == 100000) {
        problems.push_back(mode + ": no end in sight");
        break;
      }
      const std::string where = mode + ", N = " + std::to_string(n) + ": ";
      QuietBoxes boxes(IDOK);
      Ref<clsKestrum> store = scenario.setup();
      // Held by the caller across the calls, so that a change to it shows.
      const std::vector<Ref<clsObject>> held = {store->clsObject()};
      std::string results;
      int calls_done = 0;
      bool failed = false;
      Arm(n, persistent);
      for (const Call& call : scenario.calls) {
        const Snapshot before = Dump(*store, held, true);  // not counted
        CallResult result;
        try {
          result = call(*store);
        } catch (const std::bad_alloc&) {
          result.out_of_memory = true;
        } catch (const std::exception& e) {
          Disarm();
          problems.push_back(where + "threw " + e.what());
          failed = true;
          break;
        }
        if (result.out_of_memory) {
          Disarm();
          failed = true;
          const Snapshot after = Dump(*store, held, true);
          if (after.text != before.text) {
            problems.push_back(where + "call " + std::to_string(calls_done + 1) +
                               " ran out of memory but changed the store from\n" + before.text + "\nto\n" +
                               after.text);
          }
          break;
        }
        Suspend quiet;
        results += result.text + ";";
        ++calls_done;
      }
      Disarm();
      if (failed) continue;
      const std::string final_state = Dump(*store, {}, false).text;
      if (!Injected()) {
        if (results != reference.results || final_state != reference.final_state.text) {
          problems.push_back("without failures the calls gave " + results + " and the store\n" + final_state +
                             "\ninstead of " + reference.results + " and\n" + reference.final_state.text);
        }
        break;
      }
      // Only a box that could not be shown may absorb a failed allocation.
      if (results != unshown.results || final_state != unshown.final_state.text) {
        problems.push_back(where + "an allocation failed but the calls returned normally with " + results +
                           " and the store\n" + final_state);
      }
    }
    std::printf("%s, %s: N = 1 to %ld\n", scenario.name, mode.c_str(), n);
    *points += n;
  }
#if defined(__SANITIZE_ADDRESS__)
  if (__lsan_do_recoverable_leak_check() != 0) problems.push_back("memory leaked (see the report above)");
#endif
  return problems;
}

}  // namespace oom

#endif  // TAVELIND_TESTS_OOM_OOM_SUPPORT_H_

// Tavelind against SQLite and nlohmann::json, and against the floor, on the
// same data in one run. Prints one table (see table.h); Google Benchmark's
// own flags apply (--benchmark_filter, --benchmark_min_time, --benchmark_out),
// and --sizes=1024,8192 limits the type sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataset.h"
#include "floor.h"
#include "list_edits.h"
#include "system_automation.h"
#include "system_json.h"
#include "system_sqlite.h"
#include "system_tavelind.h"
#include "table.h"
#include "workloads.h"

namespace bench {
namespace {

// The order matters as well as the values: RegisterAll gives the first size the single-call reads
// and the last size the whole-type value reads. main replaces the list when --sizes is given,
// which must happen before RegisterAll walks it.
std::vector<int> g_sizes = {1024, 8192, 32767};

// The data for a size is made on first request and then shared by every system. Registered
// benchmarks keep the returned reference until they run, long after registration, so an entry must
// never be dropped or replaced while benchmarks can still run.
const Dataset& DataFor(int objects) {
  static std::map<int, std::unique_ptr<Dataset>> cache;
  auto& d = cache[objects];
  if (!d) d = std::make_unique<Dataset>(MakeDataset(objects));
  return *d;
}

// Instances live from their first benchmark to the end of the run, so that
// the benchmark library's repeated (and interleaved) calls reuse one built
// system; they go before the program ends.
std::vector<std::function<void()>>& Resets() {
  // Each entry empties one Instance. The benchmark closures share ownership of the Instances, so
  // dropping a local pointer would not destroy a built system; main has to run these entries.
  static std::vector<std::function<void()>> resets;
  return resets;
}

template <class S, class Name>
void RegisterChanges(Name name, Factory<S> make, const Dataset& d,
                     std::shared_ptr<Instance<S>> copying, std::shared_ptr<Instance<S>> moving,
                     std::shared_ptr<Instance<S>> deleting, std::shared_ptr<Instance<S>> searching);

template <class S, class Name>
void RegisterMiddleEdits(Name name, Factory<S> make, const Dataset& d);

// Every system gets Build and the three searches; the rest depends on which operations S has.
// Nothing is built here for the Instance-based benchmarks: the closures build on their first call,
// so a benchmark that is filtered out costs no build.
template <class S>
void Register(const std::string& system, Factory<S> make, int objects) {
  const Dataset& d = DataFor(objects);
  const std::string n = std::to_string(objects);
  // The name has the "workload/system/objects" form that the table reporter takes. The closure
  // refers to the locals `system` and `n`, so it may be handed down to RegisterChanges and
  // RegisterMiddleEdits, which return before Register does, but a benchmark body must not capture
  // it.
  auto name = [&](const char* workload) { return std::string(workload) + "/" + system + "/" + n; };
  // The searching instance serves only searches and reads, so it keeps the data as built. Copies,
  // moves and deletes each get their own, because moves and deletes leave the objects in another
  // order for whatever runs next.
  auto searching = std::make_shared<Instance<S>>();
  auto copying = std::make_shared<Instance<S>>();
  auto moving = std::make_shared<Instance<S>>();
  auto deleting = std::make_shared<Instance<S>>();
  for (auto* i : {&searching, &copying, &moving, &deleting}) {
    // The shared pointer itself is copied into the closure, since `i` points at a local of this
    // function. Resetting an instance that was never built does nothing.
    Resets().push_back([p = *i] { p->Reset(); });
  }

  // No Instance here: RunBuild makes a new system in each iteration and times only its Build call.
  benchmark::RegisterBenchmark(name("Build").c_str(), [make, &d](benchmark::State& st) {
    RunBuild<S>(st, make, d);
  });
  // The branch is discarded at compile time for a system without copy, move and delete, such as
  // the floor, so S need not have those methods at all.
  if constexpr (FullSystem<S>) {
    benchmark::RegisterBenchmark(name("BuildCold").c_str(), [make, &d](benchmark::State& st) {
      RunBuildCold<S>(st, make, d);
    });
  }
  benchmark::RegisterBenchmark(name("SearchDown").c_str(), [=, &d](benchmark::State& st) {
    // Get is evaluated as an argument, before RunQuery enters its timed loop, so a first-time
    // build is not in the measurement.
    RunQuery(st, searching->Get(make, d), [](S& s) { return s.SearchDown(); });
  });
  benchmark::RegisterBenchmark(name("SearchUp").c_str(), [=, &d](benchmark::State& st) {
    RunQuery(st, searching->Get(make, d), [](S& s) { return s.SearchUp(); });
  });
  benchmark::RegisterBenchmark(name("SearchThree").c_str(), [=, &d](benchmark::State& st) {
    RunQuery(st, searching->Get(make, d), [](S& s) { return s.SearchThree(); });
  });
  if constexpr (FullSystem<S>) RegisterChanges<S>(name, make, d, copying, moving, deleting, searching);
}

template <class S, class Name>
void RegisterChanges(Name name, Factory<S> make, const Dataset& d,
                     std::shared_ptr<Instance<S>> copying, std::shared_ptr<Instance<S>> moving,
                     std::shared_ptr<Instance<S>> deleting, std::shared_ptr<Instance<S>> searching) {
  // RunCopy drops the copy untimed after each iteration, so the next one again starts from a
  // single type.
  benchmark::RegisterBenchmark(name("CopyType").c_str(), [=, &d](benchmark::State& st) {
    RunCopy(st, copying->Get(make, d));
  });
  benchmark::RegisterBenchmark(name("MoveFrontToBack").c_str(), [=, &d](benchmark::State& st) {
    RunMove(st, moving->Get(make, d));
  });
  // The data is passed along because it caps the batch. With 1024 objects, 1000 are deleted,
  // leaving 24, and 1000 are appended untimed; a type of 500 would be emptied and refilled.
  benchmark::RegisterBenchmark(name("DeleteFront").c_str(), [=, &d](benchmark::State& st) {
    RunDelete(st, deleting->Get(make, d), d);
  });
  // A system may offer copying reads, borrowing reads or both, and gets one row for each kind it
  // has. Both only read, so they can share the searching instance.
  if constexpr (CopyingReads<S>) {
    benchmark::RegisterBenchmark(name("ReadAll").c_str(), [=, &d](benchmark::State& st) {
      RunQuery(st, searching->Get(make, d), [](S& s) { return s.ReadAll(); });
    });
  }
  if constexpr (BorrowingReads<S>) {
    benchmark::RegisterBenchmark(name("ReadAllView").c_str(), [=, &d](benchmark::State& st) {
      RunQuery(st, searching->Get(make, d), [](S& s) { return s.ReadAllView(); });
    });
  }
  if constexpr (PositionalEdits<S>) RegisterMiddleEdits<S>(name, make, d);
}

template <class S, class Name>
void RegisterMiddleEdits(Name name, Factory<S> make, const Dataset& d) {
  // One instance for each, so that none sees another's leftovers.
  auto adding = std::make_shared<Instance<S>>();
  auto deleting = std::make_shared<Instance<S>>();
  auto moving = std::make_shared<Instance<S>>();
  auto reversing = std::make_shared<Instance<S>>();
  for (auto* i : {&adding, &deleting, &moving, &reversing}) {
    Resets().push_back([p = *i] { p->Reset(); });
  }
  // With 1024 objects, each iteration first deletes 1000 at the back, untimed, then times 1000
  // inserts. The first goes to position 24 / 2 + 1 = 13, and the count ends at 1024 again.
  benchmark::RegisterBenchmark(name("AddNewMiddle").c_str(), [=, &d](benchmark::State& st) {
    RunAddNewMiddle(st, adding->Get(make, d));
  });
  benchmark::RegisterBenchmark(name("DeleteMiddle").c_str(), [=, &d](benchmark::State& st) {
    RunDeleteMiddle(st, deleting->Get(make, d));
  });
  // The two positions are fixed from the object count: with 1024 objects, every move takes the one
  // at 512 to 256. The count stays the same, so no untimed repair is needed.
  benchmark::RegisterBenchmark(name("MoveMiddle").c_str(), [=, &d](benchmark::State& st) {
    RunMoveMiddle(st, moving->Get(make, d));
  });
  // For objects 1 2 3 4 the moves give 4 1 2 3, then 4 3 1 2, then 4 3 2 1. An odd number of
  // iterations leaves the type reversed for the next call. No "ops" counter is set, so the time is
  // for the whole type, not for one move.
  benchmark::RegisterBenchmark(name("ReverseType").c_str(), [=, &d](benchmark::State& st) {
    RunReverseType(st, reversing->Get(make, d));
  });
}

template <class S>
Factory<S> Plain() {
  // Only constructs the system; Build is called by the user of the factory, which lets RunBuild
  // keep construction out of its time.
  return [](const Dataset& d) { return std::make_unique<S>(d); };
}

// Single calls on an object the caller holds: a property's value, and the
// property count, read once per iteration.
template <class S>
void RegisterReads(const std::string& system, int objects) {
  const Dataset& d = DataFor(objects);
  auto instance = std::make_shared<Instance<S>>();
  Resets().push_back([instance] { instance->Reset(); });
  // The return type is spelled out because a plain lambda would return S by value. Hold runs at
  // every entry to a benchmark, ahead of the timed loop.
  auto held = [instance, &d]() -> S& {
    S& s = instance->Get(Plain<S>(), d);
    s.Hold();
    return s;
  };
  const std::string n = std::to_string(objects);
  benchmark::RegisterBenchmark(("GetPropertyValue/" + system + "/" + n).c_str(),
                               [held](benchmark::State& st) {
                                 RunQuery(st, held(), [](S& s) { return s.ReadValue(); });
                               });
  benchmark::RegisterBenchmark(("CurrentObjectPropertyCount/" + system + "/" + n).c_str(),
                               [held](benchmark::State& st) {
                                 RunQuery(st, held(), [](S& s) { return s.ReadCount(); });
                               });
}

// Every value of the type read one call per value, and in one whole-type
// call; both checked against the data once before the timing.
template <class S>
void RegisterValueReads(const std::string& system, int objects) {
  const Dataset& d = DataFor(objects);
  auto instance = std::make_shared<Instance<S>>();
  Resets().push_back([instance] { instance->Reset(); });
  // The flag is shared because `checked` is copied into both benchmarks below: whichever runs
  // first does the check, and the other skips it.
  auto done = std::make_shared<bool>(false);
  auto checked = [instance, done, &d]() -> S& {
    S& s = instance->Get(Plain<S>(), d);
    // exchange returns the old value, so the first call sees false and goes on to the check, and
    // every later call returns here.
    if (std::exchange(*done, true)) return s;
    const uint64_t expected = ExpectedValueChecksum(d);
    if (s.ReadValuesEach() != expected || s.ReadValuesBulk() != expected) {
      std::fprintf(stderr, "bench: the value reads of %d objects disagree with the data\n",
                   d.objects);
      // A mismatch ends the whole program, so no table is printed with times for wrong reads.
      std::abort();
    }
    return s;
  };
  const std::string n = std::to_string(objects);
  benchmark::RegisterBenchmark(("ReadValuesEach/" + system + "/" + n).c_str(),
                               [checked](benchmark::State& st) {
                                 RunQuery(st, checked(), [](S& s) { return s.ReadValuesEach(); });
                               });
  benchmark::RegisterBenchmark(("ReadValuesBulk/" + system + "/" + n).c_str(),
                               [checked](benchmark::State& st) {
                                 RunQuery(st, checked(), [](S& s) { return s.ReadValuesBulk(); });
                               });
}

Factory<TavelindCpp> TavelindWithIndex() {
  return [](const Dataset& d) { return std::make_unique<TavelindCpp>(d, true); };
}

// The searches through the store's index, warm: the first search, which
// builds the index, runs before the timing.
void RegisterIndexedSearches(int objects) {
  using S = TavelindCpp;
  const Dataset& d = DataFor(objects);
  auto instance = std::make_shared<Instance<S>>();
  Resets().push_back([instance] { instance->Reset(); });
  auto warm = [instance, &d]() -> S& {
    S& s = instance->Get(TavelindWithIndex(), d);
    // Runs at every entry to a benchmark, not only the first, and always before the timed loop.
    s.SearchDown();
    return s;
  };
  const std::string n = std::to_string(objects);
  auto name = [&](const char* workload) { return std::string(workload) + "/tavelind_index/" + n; };
  benchmark::RegisterBenchmark(name("SearchDown").c_str(), [warm](benchmark::State& st) {
    RunQuery(st, warm(), [](S& s) { return s.SearchDown(); });
  });
  benchmark::RegisterBenchmark(name("SearchUp").c_str(), [warm](benchmark::State& st) {
    RunQuery(st, warm(), [](S& s) { return s.SearchUp(); });
  });
  benchmark::RegisterBenchmark(name("SearchThree").c_str(), [warm](benchmark::State& st) {
    RunQuery(st, warm(), [](S& s) { return s.SearchThree(); });
  });
}

// The two switches give the four SQLite variants: plain, indexed, rowid, and rowid with an index.
Factory<Sqlite> SqliteWith(bool indexed, bool rowid = false) {
  return [indexed, rowid](const Dataset& d) { return std::make_unique<Sqlite>(d, indexed, rowid); };
}

// What keeping an index costs. EditThenSearch: one value changed, then one
// downward search, repeated; for an index, whatever keeping it up to date
// takes at the edit or at the search is in the time. IndexBuild: the index
// made anew on the built type (dropped untimed before) with the search
// that uses it.
template <class S>
void RegisterIndexUpkeep(const std::string& system, Factory<S> make, int objects,
                         bool indexed) {
  const Dataset& d = DataFor(objects);
  const std::string n = std::to_string(objects);
  // The edits change values and the index benchmark drops its index, so neither may use the
  // other's instance or the searching one.
  auto editing = std::make_shared<Instance<S>>();
  auto building = std::make_shared<Instance<S>>();
  Resets().push_back([editing] { editing->Reset(); });
  Resets().push_back([building] { building->Reset(); });
  benchmark::RegisterBenchmark(("EditThenSearch/" + system + "/" + n).c_str(),
                               [=, &d](benchmark::State& st) {
                                 S& s = editing->Get(make, d);
                                 // The count restarts whenever the library calls the benchmark
                                 // again, while the instance keeps the edits of earlier calls.
                                 int round = 0;
                                 for (auto _ : st) {
                                   s.EditValue(round++);
                                   benchmark::DoNotOptimize(s.SearchDown());
                                 }
                                 // Checked once, after the timing, against the unedited data. This
                                 // holds only as long as EditValue leaves the answer of the
                                 // downward search as it was.
                                 if (!(s.SearchDown() == ExpectedDown(d)))
                                   st.SkipWithError("the search after the edits is wrong");
                               });
  if (!indexed) return;
  benchmark::RegisterBenchmark(("IndexBuild/" + system + "/" + n).c_str(),
                               [=, &d](benchmark::State& st) {
                                 S& s = building->Get(make, d);
                                 for (auto _ : st) {
                                   // The drop must come in every iteration; otherwise later ones
                                   // would start with the index of the one before.
                                   st.PauseTiming();
                                   s.DropIndex();
                                   st.ResumeTiming();
                                   if (!(s.IndexAndSearchDown() == ExpectedDown(d)))
                                     st.SkipWithError("the search through the new index is wrong");
                                 }
                               });
}

void RegisterAll() {
  for (int objects : g_sizes) {
    const Dataset& d = DataFor(objects);
    // Check builds a system of its own and changes it, so the timed instances are untouched. A
    // wrong answer exits the program here, before any benchmark has run.
    Check<TavelindCpp>("tavelind", Plain<TavelindCpp>(), d);
    Check<TavelindCpp>("tavelind_index", TavelindWithIndex(), d);
    Check<TavelindVtable>("vtable", Plain<TavelindVtable>(), d);
    Check<TavelindInvoke>("invoke", Plain<TavelindInvoke>(), d);
    Check<Sqlite>("sqlite", SqliteWith(false), d);
    Check<Sqlite>("sqlite_index", SqliteWith(true), d);
    Check<Sqlite>("sqlite_rowid", SqliteWith(false, true), d);
    Check<Sqlite>("sqlite_rowid_index", SqliteWith(true, true), d);
    Check<Json>("json", Plain<Json>(), d);
    Check<PlainVectors>("vectors", Plain<PlainVectors>(), d);
    Check<Floor>("floor", Plain<Floor>(), d);

    Register<TavelindCpp>("tavelind", Plain<TavelindCpp>(), objects);
    RegisterIndexedSearches(objects);
    Register<TavelindVtable>("vtable", Plain<TavelindVtable>(), objects);
    Register<TavelindInvoke>("invoke", Plain<TavelindInvoke>(), objects);
    // Chosen by place in the list, not by value: --sizes=8192,1024 puts these reads at 8192 and
    // the value reads at 1024. A single size gets both.
    if (objects == g_sizes.front()) {
      RegisterReads<TavelindCpp>("tavelind", objects);
      RegisterReads<TavelindVtable>("vtable", objects);
      RegisterReads<TavelindInvoke>("invoke", objects);
    }
    if (objects == g_sizes.back()) {
      RegisterValueReads<TavelindCpp>("tavelind", objects);
      RegisterValueReads<TavelindVtable>("vtable", objects);
      RegisterValueReads<TavelindInvoke>("invoke", objects);
    }
    Register<Sqlite>("sqlite", SqliteWith(false), objects);
    Register<Sqlite>("sqlite_index", SqliteWith(true), objects);
    Register<Sqlite>("sqlite_rowid", SqliteWith(false, true), objects);
    Register<Sqlite>("sqlite_rowid_index", SqliteWith(true, true), objects);
    // The last argument must agree with the factory: true adds the IndexBuild benchmark, which
    // drops and remakes an index.
    RegisterIndexUpkeep<TavelindCpp>("tavelind", Plain<TavelindCpp>(), objects, false);
    RegisterIndexUpkeep<TavelindCpp>("tavelind_index", TavelindWithIndex(), objects, true);
    RegisterIndexUpkeep<Sqlite>("sqlite", SqliteWith(false), objects, false);
    RegisterIndexUpkeep<Sqlite>("sqlite_index", SqliteWith(true), objects, true);
    RegisterIndexUpkeep<Sqlite>("sqlite_rowid", SqliteWith(false, true), objects, false);
    RegisterIndexUpkeep<Sqlite>("sqlite_rowid_index", SqliteWith(true, true), objects, true);
    Register<Json>("json", Plain<Json>(), objects);
    Register<PlainVectors>("vectors", Plain<PlainVectors>(), objects);
    Register<Floor>("floor", Plain<Floor>(), objects);
    RegisterListEdits(objects);
  }
  {
    // The plans are always taken at 1024 objects, whatever --sizes says, and go to standard error
    // so that standard output holds only the tables.
    Sqlite s(DataFor(1024), true);
    std::fprintf(stderr, "bench: indexed SQLite search plan: %s\n", s.SearchPlan().c_str());
    Sqlite p(DataFor(1024), false);
    std::fprintf(stderr, "bench: plain SQLite search plan: %s\n", p.SearchPlan().c_str());
    Sqlite r(DataFor(1024), false, true);
    std::fprintf(stderr, "bench: rowid SQLite search plan: %s\n", r.SearchPlan().c_str());
    Sqlite ri(DataFor(1024), true, true);
    std::fprintf(stderr, "bench: indexed rowid SQLite search plan: %s\n", ri.SearchPlan().c_str());
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  // Takes the library's own flags out of argv first, so the loop below sees only what is left.
  benchmark::Initialize(&argc, argv);
  // --sizes=N,M...: only these type sizes (for profiling one case).
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (arg.rfind("--sizes=", 0) != 0) continue;
    bench::g_sizes.clear();
    // 8 is the length of "--sizes=". For "--sizes=1024,8192" the comma is at 12, giving 1024; the
    // next search starts at 13, finds none and is cut to the length 17, giving 8192; then 18 ends
    // the loop. A trailing comma adds nothing.
    for (size_t at = 8; at < arg.size();) {
      const size_t comma = std::min(arg.find(',', at), arg.size());
      bench::g_sizes.push_back(std::stoi(arg.substr(at, comma - at)));
      at = comma + 1;
    }
    // Closes the gap so that the check for unrecognized arguments does not reject the flag. Only
    // the first --sizes is taken out; a second one would be reported.
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  // Comes before RegisterAll so that a mistyped flag fails at once, not after all the data has
  // been made and checked.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RegisterAll();
  bench::TableReporter table;
  benchmark::RunSpecifiedBenchmarks(&table);
  // The ratios compare systems with each other, so the tables wait until every run has been
  // collected.
  table.Print();
  // The registered closures still hold the Instances, so this is what destroys the systems, while
  // the program is fully alive and not during static destruction.
  for (auto& reset : bench::Resets()) reset();
  benchmark::Shutdown();
  return 0;
}

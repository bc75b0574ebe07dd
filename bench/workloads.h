// The workloads, written once for every system under test, and the checks
// that each system answers them correctly before anything is timed.
#ifndef TAVELIND_BENCH_WORKLOADS_H_
#define TAVELIND_BENCH_WORKLOADS_H_

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "checksum.h"
#include "dataset.h"

namespace bench {

// Moves and deletes are timed in batches of this many.
inline constexpr int kBatch = 1000;

template <class S>
using Factory = std::function<std::unique_ptr<S>(const Dataset&)>;

template <class S>
std::unique_ptr<S> Built(const Factory<S>& make, const Dataset& d) {
  auto s = make(d);
  s->Build();
  return s;
}

[[noreturn]] inline void WrongAnswer(const std::string& system, const char* what) {
  std::fprintf(stderr, "bench: %s answers %s wrongly\n", system.c_str(), what);
  std::exit(1);
}

// A system that does every workload, not only the searches (the floor).
template <class S>
concept FullSystem = requires(S& s) {
  s.CopyType();
  s.MoveFrontToBack();
  s.DeleteFront();
};

// Reads that hand the caller its own copy of each name and value, and reads
// that lend the caller the system's own characters.
template <class S>
concept CopyingReads = requires(S& s) { s.ReadAll(); };
template <class S>
concept BorrowingReads = requires(S& s) { s.ReadAllView(); };

// Adding, deleting and moving an object at any position (1-based).
template <class S>
concept PositionalEdits = requires(S& s, int p) {
  s.AddNewAt(p);
  s.DeleteAt(p);
  s.MoveObject(p, p);
};

template <class S>
uint64_t ReadBack(S& s) {
  if constexpr (CopyingReads<S>) return s.ReadAll();
  else return s.ReadAllView();
}

template <class S>
void CheckChanges(const std::string& name, S* s, const Dataset& d);

// Every answer a system gives, against what the data says it must be.
template <class S>
void Check(const std::string& name, const Factory<S>& make, const Dataset& d) {
  auto s = Built(make, d);
  if (s->ObjectCount() != d.objects) WrongAnswer(name, "the object count after building");
  if (!(s->SearchDown() == ExpectedDown(d))) WrongAnswer(name, "the downward search");
  if (!(s->SearchUp() == ExpectedUp(d))) WrongAnswer(name, "the upward search");
  if (!(s->SearchThree() == ExpectedThree(d))) WrongAnswer(name, "the three-criterion search");
  if constexpr (FullSystem<S>) CheckChanges(name, s.get(), d);
}

template <class S>
void CheckChanges(const std::string& name, S* s, const Dataset& d) {
  if (ReadBack(*s) != ExpectedChecksum(d)) WrongAnswer(name, "the read-back");
  if constexpr (CopyingReads<S> && BorrowingReads<S>) {
    if (s->ReadAllView() != ExpectedChecksum(d)) WrongAnswer(name, "the borrowing read-back");
  }
  s->CopyType();
  if (s->TypeCount() != 2) WrongAnswer(name, "the copy");
  s->DropCopy();
  if (s->TypeCount() != 1) WrongAnswer(name, "dropping the copy");
  const int moves = d.objects < kBatch ? d.objects - 1 : kBatch;
  for (int i = 0; i < moves; ++i) s->MoveFrontToBack();
  if (s->FrontValue() != d.value(moves % d.objects, 0) || s->ObjectCount() != d.objects) {
    WrongAnswer(name, "the moves");
  }
  s->DeleteFront();
  if (s->ObjectCount() != d.objects - 1 || s->FrontValue() != d.value((moves + 1) % d.objects, 0)) {
    WrongAnswer(name, "the delete");
  }
  if (ReadBack(*s) != ExpectedChecksum(d) - [&] {
        uint64_t gone = 0;
        for (int p = 0; p < kProperties; ++p) gone += Fold<char16_t>(d.names[p], d.value(moves, p));
        return gone;
      }()) {
    WrongAnswer(name, "the read-back after the moves and the delete");
  }
  if constexpr (PositionalEdits<S>) CheckPositionalEdits(name, s, d);
}

// Positional edits on a built type: the middle object moved to the front and
// back again, a new object in the middle, deleted again.
template <class S>
void CheckPositionalEdits(const std::string& name, S* s, const Dataset& d) {
  const int n = s->ObjectCount();
  if (n < 4) return;
  const int middle = n / 2;
  const std::u16string front = s->FrontValue();
  const uint64_t sum = ReadBack(*s);
  s->MoveObject(middle, 1);
  if (s->FrontValue() == front || s->ObjectCount() != n || ReadBack(*s) != sum) {
    WrongAnswer(name, "a move from the middle");
  }
  s->MoveObject(1, middle);
  if (s->FrontValue() != front || ReadBack(*s) != sum) WrongAnswer(name, "a move into the middle");
  s->AddNewAt(middle);
  if (s->ObjectCount() != n + 1 || ReadBack(*s) != sum) WrongAnswer(name, "an insert in the middle");
  s->DeleteAt(middle);
  if (s->ObjectCount() != n || ReadBack(*s) != sum) WrongAnswer(name, "a delete in the middle");
  (void)d;
}

// One system instance per workload and size, built once and kept while the
// benchmark library calls the same benchmark repeatedly.
template <class S>
class Instance {
 public:
  S& Get(const Factory<S>& make, const Dataset& d) {
    if (!s_) s_ = Built(make, d);
    return *s_;
  }
  void Reset() { s_.reset(); }

 private:
  std::unique_ptr<S> s_;
};

template <class S>
void RunBuild(benchmark::State& state, const Factory<S>& make, const Dataset& d) {
  for (auto _ : state) {
    state.PauseTiming();
    auto s = make(d);
    state.ResumeTiming();
    s->Build();
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
}

// The same, with every page the heap holds free handed back to the kernel
// after each build (malloc_trim), so that each build faults its memory in
// afresh as the first build of a new process does.
template <class S>
void RunBuildCold(benchmark::State& state, const Factory<S>& make, const Dataset& d) {
  for (auto _ : state) {
    state.PauseTiming();
    auto s = make(d);
    malloc_trim(0);
    state.ResumeTiming();
    s->Build();
    state.PauseTiming();
    s.reset();
    malloc_trim(0);
    state.ResumeTiming();
  }
}

template <class S, class Op>
void RunQuery(benchmark::State& state, S& s, Op op) {
  for (auto _ : state) {
    auto result = op(s);
    benchmark::DoNotOptimize(result);
  }
}

template <class S>
void RunCopy(benchmark::State& state, S& s) {
  for (auto _ : state) {
    s.CopyType();
    state.PauseTiming();
    s.DropCopy();
    state.ResumeTiming();
  }
}

template <class S>
void RunMove(benchmark::State& state, S& s) {
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) s.MoveFrontToBack();
  }
  state.counters["ops"] = kBatch;
}

// A batch of deletes from the front, then the type is topped up again at the
// back, untimed, so every batch starts from the same number of objects.
template <class S>
void RunDelete(benchmark::State& state, S& s, const Dataset& d) {
  const int batch = d.objects < kBatch ? d.objects : kBatch;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) s.DeleteFront();
    state.PauseTiming();
    s.Append(batch);
    state.ResumeTiming();
  }
  state.counters["ops"] = batch;
}

// Middle edits run on a type of between `objects - kBatch` and `objects`
// objects, so that inserts stay within the store's limit.

// A batch of new objects, each put in the middle; the type is first brought
// down by a batch at the back, untimed.
template <class S>
void RunAddNewMiddle(benchmark::State& state, S& s) {
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kBatch; ++i) s.DeleteAt(s.ObjectCount());
    state.ResumeTiming();
    for (int i = 0; i < kBatch; ++i) s.AddNewAt(s.ObjectCount() / 2 + 1);
  }
  state.counters["ops"] = kBatch;
}

// A batch of deletes in the middle; the type is topped up at the back, untimed.
template <class S>
void RunDeleteMiddle(benchmark::State& state, S& s) {
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) s.DeleteAt(s.ObjectCount() / 2);
    state.PauseTiming();
    s.Append(kBatch);
    state.ResumeTiming();
  }
  state.counters["ops"] = kBatch;
}

// A batch of moves from the middle to the first quarter.
template <class S>
void RunMoveMiddle(benchmark::State& state, S& s) {
  const int n = s.ObjectCount();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) s.MoveObject(n / 2, n / 4);
  }
  state.counters["ops"] = kBatch;
}

// The whole type put in reverse order, one move per object: the last object
// moves to position 1, 2, 3 ... The next iteration reverses it back.
template <class S>
void RunReverseType(benchmark::State& state, S& s) {
  const int n = s.ObjectCount();
  for (auto _ : state) {
    for (int p = 1; p < n; ++p) s.MoveObject(n, p);
  }
}

}  // namespace bench

#endif  // TAVELIND_BENCH_WORKLOADS_H_

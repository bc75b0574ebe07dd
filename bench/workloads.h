// The workloads, written once for every system under test, and the checks
// that each system answers them correctly before anything is timed.
#ifndef TAVELIND_BENCH_WORKLOADS_H_
#define TAVELIND_BENCH_WORKLOADS_H_

#include <benchmark/benchmark.h>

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
  s.ReadAll();
  s.CopyType();
  s.MoveFrontToBack();
  s.DeleteFront();
};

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
  if (s->ReadAll() != ExpectedChecksum(d)) WrongAnswer(name, "the read-back");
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
  if (s->ReadAll() != ExpectedChecksum(d) - [&] {
        uint64_t gone = 0;
        for (int p = 0; p < kProperties; ++p) gone += Fold<char16_t>(d.names[p], d.value(moves, p));
        return gone;
      }()) {
    WrongAnswer(name, "the read-back after the moves and the delete");
  }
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

}  // namespace bench

#endif  // TAVELIND_BENCH_WORKLOADS_H_

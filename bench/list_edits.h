// The store's list on its own: a move from the middle to the first quarter
// (a removal and an insertion, each shifting part of the list), with no
// object made or released, so the figure is the list's own cost.
#ifndef TAVELIND_BENCH_LIST_EDITS_H_
#define TAVELIND_BENCH_LIST_EDITS_H_

#include <benchmark/benchmark.h>

#include <string>

#include "collection.h"
#include "tavelind/ref.h"
#include "workloads.h"

namespace bench {

class ListElement : public tavelind::RefCounted {};

inline void RunListMoveMiddle(benchmark::State& state, int objects) {
  tavelind::internal::Collection<tavelind::Ref<ListElement>> list;
  for (int i = 0; i < objects; ++i) list.Add(tavelind::MakeRef<ListElement>());
  const tavelind::Ref<ListElement> marker = list.Item(objects / 2);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      tavelind::Ref<ListElement> moved = list.Item(objects / 2);
      list.Remove(objects / 2);
      list.AddBefore(std::move(moved), objects / 4 + 1);
    }
  }
  if (list.Count() != objects || marker->ref_count() != 2) state.SkipWithError("the list lost an element");
  state.counters["ops"] = kBatch;
}

inline void RegisterListEdits(int objects) {
  benchmark::RegisterBenchmark(("ListMoveMiddle/tavelind/" + std::to_string(objects)).c_str(),
                               [objects](benchmark::State& st) { RunListMoveMiddle(st, objects); });
}

}  // namespace bench

#endif  // TAVELIND_BENCH_LIST_EDITS_H_

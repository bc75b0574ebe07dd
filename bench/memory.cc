// Bytes per property after building, counted by the program itself: the
// heap that building one type of N objects added to an empty instance of
// each system (see heap_counter.h). Prints one table.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset.h"
#include "floor.h"
#include "heap_counter.h"
#include "system_automation.h"
#include "system_json.h"
#include "system_sqlite.h"
#include "system_tavelind.h"

namespace bench {
namespace {

struct Measured {
  double bytes_per_property;
  double blocks_per_property;
};

template <class S>
Measured Measure(const Dataset& d, const std::function<std::unique_ptr<S>()>& make) {
  auto s = make();
  const HeapUse before = CurrentHeapUse();
  s->Build();
  const HeapUse after = CurrentHeapUse();
  const double properties = static_cast<double>(d.objects) * kProperties;
  return {static_cast<double>(after.bytes - before.bytes) / properties,
          static_cast<double>(after.blocks - before.blocks) / properties};
}

int Run() {
  struct Row {
    const char* heading;
    std::function<Measured(const Dataset&)> measure;
  };
  const std::vector<Row> rows = {
      {"Tavelind", [](const Dataset& d) {
         return Measure<TavelindCpp>(d, [&] { return std::make_unique<TavelindCpp>(d); });
       }},
      {"Tavelind, built through the vtable", [](const Dataset& d) {
         return Measure<TavelindVtable>(d, [&] { return std::make_unique<TavelindVtable>(d); });
       }},
      {"Tavelind's search index (kept after the first search)", [](const Dataset& d) {
         TavelindCpp s(d, true);
         s.Build();
         const HeapUse before = CurrentHeapUse();
         s.SearchDown();
         const HeapUse after = CurrentHeapUse();
         const double properties = static_cast<double>(d.objects) * kProperties;
         return Measured{static_cast<double>(after.bytes - before.bytes) / properties,
                         static_cast<double>(after.blocks - before.blocks) / properties};
       }},
      {"SQLite", [](const Dataset& d) {
         return Measure<Sqlite>(d, [&] { return std::make_unique<Sqlite>(d, false); });
       }},
      {"SQLite+index", [](const Dataset& d) {
         return Measure<Sqlite>(d, [&] { return std::make_unique<Sqlite>(d, true); });
       }},
      {"SQLite rowid", [](const Dataset& d) {
         return Measure<Sqlite>(d, [&] { return std::make_unique<Sqlite>(d, false, true); });
       }},
      {"SQLite rowid+index", [](const Dataset& d) {
         return Measure<Sqlite>(d, [&] { return std::make_unique<Sqlite>(d, true, true); });
       }},
      {"nlohmann::json", [](const Dataset& d) {
         return Measure<Json>(d, [&] { return std::make_unique<Json>(d); });
       }},
      {"plain vectors", [](const Dataset& d) {
         return Measure<PlainVectors>(d, [&] { return std::make_unique<PlainVectors>(d); });
       }},
      {"floor (packed keys)", [](const Dataset& d) {
         return Measure<Floor>(d, [&] { return std::make_unique<Floor>(d); });
       }},
  };
  const int sizes[] = {1024, 8192, 32767};

  // Freed strings go back to the heap at once: the runtime's per-thread
  // cache of string blocks would hold memory no store holds.
  AutomationKeepStringBlocks(0);
  // The counter must see C++ allocations and the runtime's BSTRs, or its
  // figures leave memory out.
  {
    const HeapUse before = CurrentHeapUse();
    // volatile: a new/delete pair the compiler can see may be left out.
    char* volatile block = new char[1000];
    BSTR text = SysAllocStringLen(nullptr, 500);
    const HeapUse during = CurrentHeapUse();
    SysFreeString(text);
    delete[] block;
    const HeapUse after = CurrentHeapUse();
    if (during.blocks - before.blocks != 2 || during.bytes - before.bytes < 2000 ||
        after.bytes != before.bytes) {
      std::fprintf(stderr, "memory: the heap counter misses allocations (%lld blocks, %lld bytes)\n",
                   static_cast<long long>(during.blocks - before.blocks),
                   static_cast<long long>(during.bytes - before.bytes));
      return 1;
    }
  }

  std::printf("| bytes per property (heap blocks per property) | objects |");
  for (const Row& r : rows) std::printf(" %s |", r.heading);
  std::printf("\n|---|--:|");
  for (size_t i = 0; i < rows.size(); ++i) std::printf("--:|");
  std::printf("\n");
  for (int n : sizes) {
    const Dataset d = MakeDataset(n);
    std::printf("| after building | %d |", n);
    for (const Row& r : rows) {
      const Measured m = r.measure(d);
      std::printf(" %.1f (%.2f) |", m.bytes_per_property, m.blocks_per_property);
    }
    std::printf("\n");
  }
  return 0;
}

}  // namespace
}  // namespace bench

int main() { return bench::Run(); }

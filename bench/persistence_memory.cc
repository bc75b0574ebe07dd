// Bytes on disk and peak heap of saving and loading, for Tavelind, SQLite
// and nlohmann::json (persistence_systems.h): the most the heap held during
// one Save and one Load above what it held before, counted through glibc's
// allocator (heap_counter.h). Prints one markdown table.
//   tavelind_bench_persistence_memory [DIR]   (files in DIR, default .)
#include <cstdio>
#include <filesystem>
#include <string>

#include "dataset.h"
#include "heap_counter.h"
#include "persistence_systems.h"

namespace bench {
namespace {

template <class F>
int64_t PeakOf(F&& operation) {
  const int64_t before = CurrentHeapUse().bytes;
  ResetHeapPeak();
  operation();
  return PeakHeapBytes() - before;
}

template <class S>
void Measure(const Dataset& d, const std::string& dir) {
  S system(d, dir + "/persistence-memory-" + S::kName + "-" + std::to_string(d.objects));
  system.Save();  // a first file, so that every measured save replaces one
  const int64_t save = PeakOf([&] { system.Save(); });
  system.Load();  // the loaded form exists; the measured load replaces it
  const int64_t load = PeakOf([&] { system.Load(); });
  if (!system.Loaded()) {
    std::fprintf(stderr, "%s: the data read back is not the data saved\n", S::kName);
    std::exit(1);
  }
  const uint64_t bytes = FileBytes(system.path());
  std::printf("| %d | %s | %llu | %.1f | %.1f KiB | %.1f KiB |\n", d.objects, S::kName,
              static_cast<unsigned long long>(bytes),
              static_cast<double>(bytes) / (d.objects * kProperties), save / 1024.0,
              load / 1024.0);
  std::filesystem::remove(system.path());
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  std::printf(
      "| objects | system | bytes on disk | bytes per property | peak heap, Save | "
      "peak heap, Load |\n|--:|---|--:|--:|--:|--:|\n");
  for (int n : {1024, 8192, 32767}) {
    const bench::Dataset d = bench::MakeDataset(n);
    bench::Measure<bench::TavelindFile>(d, dir);
    bench::Measure<bench::SqliteFile>(d, dir);
    bench::Measure<bench::JsonFile>(d, dir);
  }
  return 0;
}

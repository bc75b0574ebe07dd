// Bytes on disk and peak heap of saving and loading, for Tavelind, SQLite
// and nlohmann::json (persistence_systems.h): the most the heap held during
// one Save and one Load above what it held before, counted through glibc's
// allocator (heap_counter.h). Prints one markdown table, then one of
// Tavelind's JSON import against the size of the text it reads.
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

// The import must hold no more than of the order of its text: the store it
// builds, never a list of the text's tokens, and nothing for nesting it
// refuses at its start.
void MeasureJsonImport(const char* what, const std::string& json) {
  tavelind::Ref<tavelind::clsKestrum> store = tavelind::clsKestrum::Create();
  const char* outcome = "imported";
  const int64_t peak = PeakOf([&] {
    try {
      tavelind::ImportStoreJson(*store, json);
    } catch (const tavelind::StoreFormatError&) {
      outcome = "refused";
    }
  });
  std::printf("| %s | %s | %zu | %.1f KiB | %.2f |\n", what, outcome, json.size(), peak / 1024.0,
              static_cast<double>(peak) / static_cast<double>(json.size()));
}

void MeasureJsonImports(const std::string& dir) {
  std::printf(
      "\n| JSON document | outcome | bytes | peak heap, ImportStoreJson | per byte |\n"
      "|---|---|--:|--:|--:|\n");
  for (int n : {1024, 32767}) {
    const Dataset d = MakeDataset(n);
    TavelindFile file(d, dir + "/persistence-memory-json-" + std::to_string(n));
    file.Save();
    tavelind::Ref<tavelind::clsKestrum> store = tavelind::clsKestrum::Create();
    tavelind::LoadStore(*store, file.path());
    std::filesystem::remove(file.path());
    const std::string label = "the export of " + std::to_string(n) + " objects";
    MeasureJsonImport(label.c_str(), tavelind::ExportStoreJson(*store));
  }
  std::string deep = R"({"format":"tavelind-store","version":1,"types":[[)";
  deep.append(size_t{64} << 20, '[');
  MeasureJsonImport("64 MiB of [ where an object goes", deep);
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
    bench::Measure<bench::SqliteRowidFile>(d, dir);
    bench::Measure<bench::JsonFile>(d, dir);
  }
  bench::MeasureJsonImports(dir);
  return 0;
}

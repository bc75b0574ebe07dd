// Saving and loading: Tavelind's store file against SQLite and
// nlohmann::json holding the same data in a file (persistence_systems.h);
// and, for Tavelind and json, the same into and out of memory (SaveBytes,
// LoadBytes), which shows the encoding apart from the disk.
// Load reads a file the page cache holds (warm), LoadCold one it does not.
// Times are wall-clock, since a durable write waits for the disk; each
// figure is the least of the repetitions. Prints one markdown table;
// Google Benchmark's flags apply, and --sizes=1024,8192 limits the sizes,
// --dir=PATH puts the files elsewhere (default: the working folder).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dataset.h"
#include "persistence_systems.h"

namespace bench {
namespace {

// main fills this and g_dir from the command line before registering anything, and Print looks up
// its rows by these same sizes. 32767 is the largest count that fits the int16_t cast in
// TavelindFile::Loaded.
std::vector<int> g_sizes = {1024, 8192, 32767};
std::string g_dir = ".";

template <class S>
void Register(int objects) {
  const std::string n = std::to_string(objects);
  auto data = std::make_shared<Dataset>(MakeDataset(objects));
  auto system = std::make_shared<S>(*data, g_dir + "/persistence-" + S::kName + "-" + n);
  system->Save();
  system->Load();
  if (!system->Loaded()) {
    std::fprintf(stderr, "%s: the data read back is not the data saved\n", S::kName);
    std::exit(1);
  }
  benchmark::RegisterBenchmark(("Save/" + std::string(S::kName) + "/" + n).c_str(),
                               [data, system](benchmark::State& st) {
                                 for (auto _ : st) system->Save();
                               })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Load/" + std::string(S::kName) + "/" + n).c_str(),
                               [data, system](benchmark::State& st) {
                                 for (auto _ : st) system->Load();
                                 if (!system->Loaded()) st.SkipWithError("wrong data read back");
                               })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  // The same from the disk: before each load (untimed) the file is flushed
  // and dropped from the page cache (POSIX_FADV_DONTNEED), and mincore
  // confirms that none of its pages stayed; the folder and the file's inode
  // stay cached, as they would for a program that just listed the folder.
  benchmark::RegisterBenchmark(("LoadCold/" + std::string(S::kName) + "/" + n).c_str(),
                               [data, system](benchmark::State& st) {
                                 for (auto _ : st) {
                                   st.PauseTiming();
                                   if (DropFromPageCache(system->path()) != 0) {
                                     st.SkipWithError("the file stayed in the page cache");
                                     break;
                                   }
                                   st.ResumeTiming();
                                   system->Load();
                                 }
                                 if (!system->Loaded()) st.SkipWithError("wrong data read back");
                               })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  if constexpr (requires(S& s) { s.SaveBytes(); }) {
    system->SaveBytes();
    benchmark::RegisterBenchmark(("SaveBytes/" + std::string(S::kName) + "/" + n).c_str(),
                                 [data, system](benchmark::State& st) {
                                   for (auto _ : st) system->SaveBytes();
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LoadBytes/" + std::string(S::kName) + "/" + n).c_str(),
                                 [data, system](benchmark::State& st) {
                                   for (auto _ : st) system->LoadBytes();
                                   if (!system->Loaded()) st.SkipWithError("wrong data read back");
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}

std::string Ms(double ms) {
  // Only NaN differs from itself; it marks a benchmark that has no recorded time.
  if (ms != ms) return "–";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", ms);
  return text;
}

// The least wall time per operation of every run, by "operation/system/objects".
class LeastTime : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
      const std::string& name = run.run_name.function_name;
      auto [it, fresh] = ns_.emplace(name, ns);
      if (!fresh) it->second = std::min(it->second, ns);
      std::fprintf(stderr, "%s: %.3f ms\n", name.c_str(), ns / 1e6);
    }
  }
  void Print() const {
    std::printf(
        "| operation | objects | Tavelind | SQLite, faster form | SQLite form | nlohmann::json | "
        "best peer ÷ Tavelind | target (≥ 3×) |\n|---|--:|--:|--:|---|--:|--:|---|\n");
    for (const char* op : {"Save", "Load", "LoadCold", "SaveBytes", "LoadBytes"}) {
      for (int n : g_sizes) {
        const auto at = [&](const char* system) {
          const auto it = ns_.find(std::string(op) + "/" + system + "/" + std::to_string(n));
          return it == ns_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second / 1e6;
        };
        const double tav = at("tavelind"), json = at("json");
        // SQLite's faster table form of the row (a form not run is NaN).
        const double without_rowid = at("sqlite"), rowid = at("sqlite_rowid");
        const bool rowid_faster = rowid < without_rowid || without_rowid != without_rowid;
        const double sql = rowid_faster ? rowid : without_rowid;
        const char* form = sql != sql ? "–" : rowid_faster ? "rowid" : "WITHOUT ROWID";
        const bool file = std::string(op).find("Bytes") == std::string::npos;
        const double ratio = (file ? std::min(sql, json) : json) / tav;
        if (tav != tav) continue;  // not run
        std::printf("| %s | %d | %s | %s | %s | %s | %.2f× | %s |\n", op, n, Ms(tav).c_str(),
                    Ms(sql).c_str(), file ? form : "–", Ms(json).c_str(), ratio,
                    !file ? "(encoding alone)" : ratio >= 3 ? "met" : "not met");
      }
    }
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
      bench::g_sizes.clear();
      for (const char* p = argv[i] + 8; *p != 0;) {
        bench::g_sizes.push_back(std::atoi(p));
        while (*p != 0 && *p != ',') ++p;
        if (*p == ',') ++p;
      }
    } else if (std::strncmp(argv[i], "--dir=", 6) == 0) {
      bench::g_dir = argv[i] + 6;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  for (int n : bench::g_sizes) {
    bench::Register<bench::TavelindFile>(n);
    bench::Register<bench::SqliteFile>(n);
    bench::Register<bench::SqliteRowidFile>(n);
    bench::Register<bench::JsonFile>(n);
  }
  bench::LeastTime reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print();
  benchmark::Shutdown();
  for (int n : bench::g_sizes) {
    for (const char* s : {"tavelind", "sqlite", "sqlite_rowid", "json"}) {
      std::filesystem::remove(bench::g_dir + "/persistence-" + s + "-" + std::to_string(n));
    }
  }
  return 0;
}

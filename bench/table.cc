#include "table.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>

namespace bench {
namespace {

// Columns, in order: Tavelind's three roads, then the peers, then the floor.
struct Column {
  // Must equal the middle part of the benchmark name, since it is the key looked up in the rows of
  // ns_.
  const char* system;
  const char* heading;
};
constexpr Column kColumns[] = {
    {"tavelind", "Tavelind C++"}, {"tavelind_index", "Tavelind+index"},
    {"vtable", "vtable"},        {"invoke", "Invoke"},
    {"sqlite", "SQLite"},         {"sqlite_index", "SQLite+index"},
    {"sqlite_rowid", "SQLite rowid"}, {"sqlite_rowid_index", "SQLite rowid+index"},
    {"json", "nlohmann::json"},
    {"vectors", "plain vectors"}, {"floor", "floor (packed keys)"},
};
// The peers doing the same work, SQLite in both its table forms (the faster
// one of a row is the peer); the indexed lookup is shown beside them but is
// not the same walk, so for the searches it is not the peer to beat.
bool IsSearch(const std::string& workload) {
  return workload.rfind("Search", 0) == 0 || workload == "EditThenSearch";
}
bool IsIndexed(const std::string& system) {
  return system == "sqlite_index" || system == "sqlite_rowid_index";
}
bool IsPeer(const std::string& system, const std::string& workload) {
  if (system == "sqlite" || system == "sqlite_rowid" || system == "json") return true;
  return IsIndexed(system) && !IsSearch(workload);
}
const char* Heading(const std::string& system) {
  for (const Column& c : kColumns)
    if (system == c.system) return c.heading;
  return "?";
}
// Upkeep of an index, shown in the indexed table only.
bool IndexedOnly(const std::string& workload) { return workload == "IndexBuild"; }

// The unit is picked before rounding: 1500 gives 1.50 µs, while 999.97 stays in the first branch
// and prints as 1000.0 ns.
std::string Time(double ns) {
  char text[32];
  if (ns < 1e3) std::snprintf(text, sizeof text, "%.1f ns", ns);
  else if (ns < 1e6) std::snprintf(text, sizeof text, "%.2f µs", ns / 1e3);
  else std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  return text;
}

std::string Ratio(double r) {
  char text[32];
  // Two significant digits below 0.1, which two decimals would show as 0.00.
  std::snprintf(text, sizeof text, r < 0.1 ? "%.2g×" : "%.2f×", r);
  return text;
}

}  // namespace

bool TableReporter::ReportContext(const Context& context) {
  std::fprintf(stderr, "bench: %d CPUs at %.0f MHz\n", context.cpu_info.num_cpus,
               context.cpu_info.cycles_per_second / 1e6);
  // On false the library would run no benchmarks.
  return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    const std::string name = run.benchmark_name();
    std::fprintf(stderr, "bench: %s\n", name.c_str());
    // An aggregate's name would parse like that of a measured run, and a standard deviation, being
    // small, would win the minimum kept below.
    if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
    // workload/system/objects
    const size_t a = name.find('/');
    // With no first slash, a + 1 wraps to 0 and this search finds nothing either, so the test
    // below covers both cases.
    const size_t b = name.find('/', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string workload = name.substr(0, a);
    if (workload.front() == '_') continue;  // housekeeping, not a workload
    const std::string system = name.substr(a + 1, b - a - 1);
    // std::stoi stops at the first character that is not a digit, so a suffix after the size is
    // ignored: 1024/repeats:3 gives 1024.
    const int objects = std::stoi(name.substr(b + 1));
    // CPU time, the least of the repetitions: on a shared machine both drop
    // what other processes take, which wall time and a mean do not.
    double ns = run.GetAdjustedCPUTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                benchmark::GetTimeUnitMultiplier(run.time_unit);
    // Batched workloads report how many operations one iteration made. With ops at 1000, an
    // iteration of 2 ms becomes 2000 ns per operation; without the counter, the iteration itself
    // is the operation.
    if (auto it = run.counters.find("ops"); it != run.counters.end() && it->second.value > 0) {
      ns /= it->second.value;
    }
    auto& cell = ns_[{workload, objects}];
    if (auto it = cell.find(system); it == cell.end() || ns < it->second) cell[system] = ns;
    if (std::find(workload_order_.begin(), workload_order_.end(), workload) == workload_order_.end()) {
      workload_order_.push_back(workload);
    }
  }
}

void TableReporter::Print() const {
  // Workloads in a fixed order, whatever order the runs came in.
  static const std::vector<std::string> kOrder = {
      "Build", "BuildCold", "SearchDown", "SearchUp", "SearchThree", "CopyType",
      "MoveFrontToBack", "DeleteFront", "AddNewMiddle", "DeleteMiddle", "MoveMiddle",
      "ListMoveMiddle", "ReverseType", "ReadAll", "ReadAllView", "ReadValuesEach", "ReadValuesBulk", "GetPropertyValue", "CurrentObjectPropertyCount",
      "EditThenSearch", "IndexBuild"};
  auto rank = [](const std::string& w) {
    return std::find(kOrder.begin(), kOrder.end(), w) - kOrder.begin();
  };
  std::vector<std::string> workloads = workload_order_;
  std::stable_sort(workloads.begin(), workloads.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  std::ostringstream out;
  // Only the columns some run filled.
  std::vector<Column> columns;
  for (const Column& c : kColumns) {
    for (const auto& [key, row] : ns_) {
      if (row.count(c.system)) {
        columns.push_back(c);
        break;
      }
    }
  }
  out << "| workload | objects |";
  for (const Column& c : columns) out << ' ' << c.heading << " |";
  out << " best peer | best peer ÷ Tavelind | Tavelind ÷ floor |";
  if (std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.system == std::string("vtable"); })) {
    out << " vtable ÷ C++ | Invoke ÷ vtable |";
  }
  out << "\n|---|--:|";
  for (size_t i = 0; i < columns.size(); ++i) out << "--:|";
  out << "---|--:|--:|";
  if (std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.system == std::string("vtable"); })) {
    out << "--:|--:|";
  }
  out << '\n';
  for (const std::string& workload : workloads) {
    if (IndexedOnly(workload)) continue;
    for (const auto& [key, row] : ns_) {
      if (key.workload != workload) continue;
      out << "| " << workload << " | " << key.objects << " |";
      for (const Column& c : columns) {
        auto it = row.find(c.system);
        out << ' ' << (it == row.end() ? std::string("–") : Time(it->second)) << " |";
      }
      const auto tav = row.find("tavelind");
      double best = std::numeric_limits<double>::infinity();
      std::string best_system;
      for (const auto& [system, ns] : row) {
        if (IsPeer(system, workload) && ns < best) {
          best = ns;
          best_system = system;
        }
      }
      const bool has_tav = tav != row.end();
      out << ' ' << (best_system.empty() ? "–" : Heading(best_system)) << " |";
      out << ' ' << (has_tav && best < std::numeric_limits<double>::infinity() ? Ratio(best / tav->second) : "–")
          << " |";
      const auto floor = row.find("floor");
      out << ' ' << (has_tav && floor != row.end() ? Ratio(tav->second / floor->second) : "–") << " |";
      if (std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.system == std::string("vtable"); })) {
        const auto vt = row.find("vtable");
        out << ' ' << (has_tav && vt != row.end() ? Ratio(vt->second / tav->second) : "–") << " |";
        const auto inv = row.find("invoke");
        out << ' ' << (vt != row.end() && inv != row.end() ? Ratio(inv->second / vt->second) : "–") << " |";
      }
      out << '\n';
    }
  }

  // Search cost per property, to show it is linear in the walk: each of
  // these walks reaches every property of the type.
  out << "\n| Tavelind search time ÷ properties in the type | ";
  std::vector<int> sizes;
  for (const auto& [key, row] : ns_) {
    if (std::find(sizes.begin(), sizes.end(), key.objects) == sizes.end()) sizes.push_back(key.objects);
  }
  for (int n : sizes) out << n << " objects | ";
  out << "\n|---|";
  for (size_t i = 0; i < sizes.size(); ++i) out << "--:|";
  out << '\n';
  for (const char* workload : {"SearchDown", "SearchUp", "SearchThree"}) {
    out << "| " << workload << " |";
    for (int n : sizes) {
      auto row = ns_.find({workload, n});
      if (row == ns_.end() || !row->second.count("tavelind")) {
        out << " – |";
        continue;
      }
      // Each walk reaches every property of every object.
      out << ' ' << Time(row->second.at("tavelind") / (8.0 * n)) << " |";
    }
    out << '\n';
  }

  // The searches with an index on both sides, and what keeping the index
  // costs; SQLite's faster table form of each row, named.
  out << "\n| indexed search | objects | Tavelind+index | SQLite+index, faster form | "
         "SQLite form | SQLite+index ÷ Tavelind+index |\n"
      << "|---|--:|--:|--:|---|--:|\n";
  for (const char* workload : {"SearchDown", "SearchUp", "SearchThree", "EditThenSearch",
                               "IndexBuild"}) {
    for (int n : sizes) {
      auto row = ns_.find({workload, n});
      if (row == ns_.end() || !row->second.count("tavelind_index")) continue;
      const double ours = row->second.at("tavelind_index");
      double theirs = std::numeric_limits<double>::infinity();
      std::string form;
      for (const char* system : {"sqlite_index", "sqlite_rowid_index"}) {
        auto it = row->second.find(system);
        if (it != row->second.end() && it->second < theirs) {
          theirs = it->second;
          form = system == std::string("sqlite_index") ? "WITHOUT ROWID" : "rowid";
        }
      }
      if (form.empty()) continue;
      out << "| " << workload << " | " << n << " | " << Time(ours) << " | " << Time(theirs) << " | "
          << form << " | " << Ratio(theirs / ours) << " |\n";
    }
  }
  std::fputs(out.str().c_str(), stdout);
}

}  // namespace bench

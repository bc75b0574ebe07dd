// The one table the benchmark prints: for each workload and size, the time
// per operation of every system, and Tavelind's ratios to the best peer and
// to the floor.
#ifndef TAVELIND_BENCH_TABLE_H_
#define TAVELIND_BENCH_TABLE_H_

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Collects every run (named "workload/system/objects") and prints nothing
// per run but a progress line on standard error.
class TableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override {}

  // The markdown tables, to standard output.
  void Print() const;

 private:
  struct Key {
    std::string workload;
    int objects;
    bool operator<(const Key& o) const {
      return objects != o.objects ? objects < o.objects : workload < o.workload;
    }
  };
  // Nanoseconds per operation, by workload and size, then by system.
  std::map<Key, std::map<std::string, double>> ns_;
  std::vector<std::string> workload_order_;
};

}  // namespace bench

#endif  // TAVELIND_BENCH_TABLE_H_

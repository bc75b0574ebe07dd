// Random operation sequences run on the store and on the reference model;
// after every step the results, the cursor, ErrorCode, the boxes shown, the
// whole content and the identity of every object must agree. A failure
// prints the seed and a shrunk reproducer.
//
// TAVELIND_MODEL_SEED=<n> moves the seeds to n, n+1, ...; TAVELIND_MODEL_STEPS
// sets the steps per seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "model_invoke_driver.h"
#include "model_runner.h"
#include "search_index.h"

namespace {

using namespace model;
using tavelind::testing::CxxDriver;
using tavelind::testing::Driver;
using tavelind::testing::InvokeDriver;

std::optional<Failure> Replay(DriverFactory driver, bool index, const std::vector<Step>& steps) {
  Runner runner(driver, index);
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string diff = runner.Apply(steps[i]);
    if (!diff.empty()) return Failure{i, diff};
  }
  return std::nullopt;
}

// Drops steps while the sequence still fails: halves first, then single steps.
std::vector<Step> Shrink(DriverFactory driver, bool index, std::vector<Step> steps) {
  int budget = 3000;
  for (size_t chunk = steps.size() / 2; chunk >= 1 && budget > 0; chunk /= 2) {
    bool removed = true;
    while (removed && budget > 0) {
      removed = false;
      for (size_t i = 0; i + chunk <= steps.size() && budget > 0; --budget) {
        std::vector<Step> shorter(steps.begin(), steps.begin() + long(i));
        shorter.insert(shorter.end(), steps.begin() + long(i + chunk), steps.end());
        if (std::optional<Failure> f = Replay(driver, index, shorter)) {
          shorter.resize(f->step + 1);
          steps = std::move(shorter);
          removed = true;
        } else {
          i += chunk;
        }
      }
    }
  }
  return steps;
}

uint64_t EnvOr(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Runs one seeded sequence through `driver`, the store searching through its
// index or by walking, and fails with a shrunk reproducer.
void RunSequence(DriverFactory driver, bool index, uint64_t seed, size_t step_count) {
  SeededSource source(seed);
  Generator generator(source);
  Runner runner(driver, index);
  std::vector<Step> steps;
  for (size_t i = 0; i < step_count; ++i) {
    steps.push_back(generator.Next(runner.model()));
    const std::string diff = runner.Apply(steps.back());
    if (diff.empty()) continue;
    std::vector<Step> reproducer = Shrink(driver, index, steps);
    std::optional<Failure> again = Replay(driver, index, reproducer);
    std::ostringstream report;
    report << (index ? "search index on, " : "") << "seed " << seed << ", step " << i << " of " << step_count << ": " << Show(steps.back()) << "\n"
           << diff << "reproducer (" << reproducer.size() << " steps, fresh store):\n";
    for (const Step& s : reproducer) report << "  " << Show(s) << "\n";
    if (again) report << "which fails with:\n" << again->what;
    FAIL() << report.str();
  }
  if (index) {
    // The sequence must have had the index answer searches, not only walk.
    const tavelind::internal::SearchIndex* used = tavelind::internal::SearchIndex::Of(runner.store());
    ASSERT_NE(used, nullptr);
    EXPECT_GT(used->answered(), 0u) << "seed " << seed;
    // And have followed the store's changes and keyed edited objects anew
    // between builds, not only built afresh.
    EXPECT_GT(used->followed(), 0u) << "seed " << seed;
    EXPECT_GT(used->rekeyed(), 0u) << "seed " << seed;
  }
}

uint64_t Seed(int param) { return EnvOr("TAVELIND_MODEL_SEED", 20261222) + uint64_t(param); }
size_t Steps() { return size_t(EnvOr("TAVELIND_MODEL_STEPS", 8000)); }

// The seed, and whether the store searches through its index.
using ModelRun = std::tuple<int, bool>;

std::string RunName(const ::testing::TestParamInfo<ModelRun>& info) {
  return std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Indexed" : "Walked");
}

class StoreModel : public ::testing::TestWithParam<ModelRun> {};

TEST_P(StoreModel, AgreesAfterEveryStep) {
  RunSequence([]() -> std::unique_ptr<Driver> { return std::make_unique<CxxDriver>(); },
              std::get<1>(GetParam()), Seed(std::get<0>(GetParam())), Steps());
}

// 16 sequences of 8000 steps, each walked and indexed: 256 000 steps in all.
INSTANTIATE_TEST_SUITE_P(Seeds, StoreModel,
                         ::testing::Combine(::testing::Range(0, 16), ::testing::Bool()), RunName);

class StoreModelThroughInvoke : public ::testing::TestWithParam<ModelRun> {};

TEST_P(StoreModelThroughInvoke, AgreesAfterEveryStep) {
  RunSequence([]() -> std::unique_ptr<Driver> { return std::make_unique<InvokeDriver>(); },
              std::get<1>(GetParam()), Seed(1000 + std::get<0>(GetParam())), Steps());
}

// Every step through IDispatch::Invoke: 8 sequences, walked and indexed, 128 000 steps.
INSTANTIATE_TEST_SUITE_P(Seeds, StoreModelThroughInvoke,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Bool()), RunName);

}  // namespace

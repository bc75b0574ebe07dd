// libFuzzer target: the model-based test steered by coverage. The input's
// bytes make the generator's choices; each step runs on the store (through
// its C++ API) and on the independent model, and any difference in a result,
// the cursor, ErrorCode, the boxes shown, the content or an object's
// identity stops the run with the steps that led to it. Each input runs
// twice: with the store walking and with it searching through its index.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../library/tests/model/model_runner.h"

namespace {

// Choices from the input, a byte or two at a time; the lowest once it is used up.
class ByteSource : public model::Source {
 public:
  ByteSource(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ >= end_; }
  int Uniform(int lo, int hi) override {
    const unsigned span = unsigned(hi - lo) + 1;
    unsigned value = 0;
    for (unsigned reach = 1; reach < span && p_ < end_; reach <<= 8) value = value << 8 | *p_++;
    return lo + int(value % span);
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

std::unique_ptr<tavelind::testing::Driver> Cxx() { return std::make_unique<tavelind::testing::CxxDriver>(); }

}  // namespace

namespace {

void RunSteps(const uint8_t* data, size_t size, bool index) {
  ByteSource source(data, size);
  model::Generator generator(source);
  model::Runner runner(&Cxx, index);
  std::vector<model::Step> steps;
  for (int i = 0; i < 120 && !source.done(); ++i) {
    steps.push_back(generator.Next(runner.model()));
    const std::string diff = runner.Apply(steps.back());
    if (diff.empty()) continue;
    std::fprintf(stderr, "the store%s and the model differ after:\n",
                 index ? " (searching through its index)" : "");
    for (const model::Step& s : steps) std::fprintf(stderr, "  %s\n", model::Show(s).c_str());
    std::fprintf(stderr, "%s", diff.c_str());
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSteps(data, size, false);
  RunSteps(data, size, true);
  return 0;
}

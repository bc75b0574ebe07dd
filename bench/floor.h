// The floor: the same values in one flat std::vector, walked by a plain loop
// doing the comparisons the store's search does (name and value both, as the
// store compares both), so a search figure can be set against what the
// machine does with no store in the way.
#ifndef TAVELIND_BENCH_FLOOR_H_
#define TAVELIND_BENCH_FLOOR_H_

#include <string>
#include <vector>

#include "dataset.h"

namespace bench {

class Floor {
 public:
  static constexpr const char* kName = "floor";

  explicit Floor(const Dataset& d) : d_(d) {}

  void Build() {
    properties_.reserve(static_cast<size_t>(d_.objects) * kProperties);
    for (int o = 0; o < d_.objects; ++o) {
      for (int p = 0; p < kProperties; ++p) properties_.push_back({d_.names[p], d_.value(o, p)});
    }
  }

  Hit SearchDown() const {
    for (int o = 0; o < Objects(); ++o) {
      if (int at = Scan(o, d_.down, true)) return {o, at};
    }
    return {};
  }

  Hit SearchUp() const {
    for (int o = Objects() - 1; o >= 0; --o) {
      if (int at = Scan(o, d_.up, false)) return {o, at};
    }
    return {};
  }

  Hit SearchThree() const {
    for (int o = 0; o < Objects(); ++o) {
      if (!Scan(o, d_.three[0], true) || !Scan(o, d_.three[1], true)) continue;
      if (int at = Scan(o, d_.three[2], true)) return {o, at};
    }
    return {};
  }

  int ObjectCount() const { return Objects(); }

 private:
  struct Property {
    std::u16string name, value;
  };

  int Objects() const { return static_cast<int>(properties_.size() / kProperties); }

  int Scan(int object, const Criterion& c, bool down) const {
    const Property* first = &properties_[static_cast<size_t>(object) * kProperties];
    for (int i = 0; i < kProperties; ++i) {
      const int k = down ? i : kProperties - 1 - i;
      const Property& p = first[k];
      if ((p.name == c.name) & (p.value == c.value)) return k + 1;
    }
    return 0;
  }

  const Dataset& d_;
  std::vector<Property> properties_;
};

}  // namespace bench

#endif  // TAVELIND_BENCH_FLOOR_H_

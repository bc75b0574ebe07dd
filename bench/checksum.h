// What a read-back pass folds every name and value into, so that each
// system touches the same characters and none can skip the reads.
#ifndef TAVELIND_BENCH_CHECKSUM_H_
#define TAVELIND_BENCH_CHECKSUM_H_

#include <cstdint>
#include <string_view>

#include "dataset.h"

namespace bench {

template <class Char>
inline uint64_t Fold(std::basic_string_view<Char> name, std::basic_string_view<Char> value) {
  uint64_t sum = name.size() * 31 + value.size();
  if (!name.empty()) sum += static_cast<uint64_t>(name.back());
  if (!value.empty()) sum += static_cast<uint64_t>(value.front()) + static_cast<uint64_t>(value.back());
  return sum;
}

inline uint64_t ExpectedChecksum(const Dataset& d) {
  uint64_t sum = 0;
  for (int o = 0; o < d.objects; ++o) {
    for (int p = 0; p < kProperties; ++p) {
      sum += Fold<char16_t>(d.names[p], d.value(o, p));
    }
  }
  return sum;
}

// The same over the values alone, for the reads that fetch no names.
inline uint64_t ExpectedValueChecksum(const Dataset& d) {
  uint64_t sum = 0;
  for (int o = 0; o < d.objects; ++o)
    for (int p = 0; p < kProperties; ++p) sum += Fold<char16_t>({}, d.value(o, p));
  return sum;
}

}  // namespace bench

#endif  // TAVELIND_BENCH_CHECKSUM_H_

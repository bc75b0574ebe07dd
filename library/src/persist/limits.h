// What a store file keeps of an array, in one table: both readers refuse
// past these, both writers refuse to write past them, and the store refuses
// to take a value past them, so that whatever it holds saves and loads.
#ifndef TAVELIND_SRC_PERSIST_LIMITS_H_
#define TAVELIND_SRC_PERSIST_LIMITS_H_

#include <cstdint>

#include "automation/interfaces.h"
#include "automation/runtime.h"

namespace tavelind::persist {

// Arrays of variants may hold arrays, this many deep (a property's own
// array is the first).
inline constexpr int kMaxArrayDepth = 16;
inline constexpr int kMaxDimensions = 64;
// The product of an array's non-zero element counts, at most: an empty
// array's other dimensions are bounded too, so that no order of multiplying
// the counts overflows where the array is made.
inline constexpr uint64_t kMaxSpan = uint64_t{1} << 31;
// Every element must be reachable by a LONG index.
inline constexpr int64_t kMaxUpperBound = INT32_MAX;

static_assert(kMaxArrayDepth == 16 && kMaxDimensions == 64 && kMaxUpperBound == 2147483647,
              "the descriptions below and in value_limits.cc name the limits");

enum class BoundsFault { kNone, kTooManyDimensions, kUpperBound, kTooLarge };

inline const char* Describe(BoundsFault fault) {
  switch (fault) {
    case BoundsFault::kNone: return "";
    case BoundsFault::kTooManyDimensions: return "an array has more than 64 dimensions";
    case BoundsFault::kUpperBound: return "an array's upper bound is past 2147483647";
    case BoundsFault::kTooLarge: return "an array's dimensions are too large";
  }
  return "";
}

// An array's bounds checked one dimension at a time, as a reader meets them.
class BoundsCheck {
 public:
  BoundsFault Add(int32_t lower, uint32_t count) {
    if (++dimensions_ > kMaxDimensions) return BoundsFault::kTooManyDimensions;
    if (int64_t{lower} + count - 1 > kMaxUpperBound) return BoundsFault::kUpperBound;
    if (count != 0) span_ *= count;  // at most 2^31 * 2^32: no overflow
    if (span_ > kMaxSpan) return BoundsFault::kTooLarge;
    count_ *= count;
    return BoundsFault::kNone;
  }
  // The elements so far; never more than kMaxSpan.
  uint64_t count() const { return count_; }

 private:
  int dimensions_ = 0;
  uint64_t span_ = 1;
  uint64_t count_ = 1;
};

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_LIMITS_H_

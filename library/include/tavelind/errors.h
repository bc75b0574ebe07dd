// Failures that are not anticipated faults: they fail the call (a C++
// exception here, a failed status at the automation boundary) and show no box.
#ifndef TAVELIND_ERRORS_H_
#define TAVELIND_ERRORS_H_

#include <cstdint>
#include <stdexcept>

#include "tavelind/export.h"

namespace tavelind {

class TAVELIND_API AutomationError : public std::runtime_error {
 public:
  AutomationError(int32_t code, const char* what) : std::runtime_error(what), code_(code) {}
  // The status a caller at the automation boundary receives.
  int32_t code() const noexcept { return code_; }

 private:
  int32_t code_;
};

// A count or position would pass 32 767.
class TAVELIND_API OverflowError : public AutomationError {
 public:
  OverflowError() : AutomationError(static_cast<int32_t>(0x800A0006), "Overflow") {}
};

// Two values cannot be compared (or a value of a kind the call cannot take).
class TAVELIND_API TypeMismatchError : public AutomationError {
 public:
  TypeMismatchError() : AutomationError(static_cast<int32_t>(0x800A000D), "Type mismatch") {}
};

// The largest count of any list: counts and positions are signed 16-bit.
inline constexpr int kMaxCount = 32767;

}  // namespace tavelind

#endif  // TAVELIND_ERRORS_H_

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

// The statuses of failed calls that have a description of their own.
inline constexpr int32_t kOverflowStatus = static_cast<int32_t>(0x800A0006);
inline constexpr int32_t kTypeMismatchStatus = static_cast<int32_t>(0x800A000D);
inline constexpr int32_t kOutOfMemoryStatus = static_cast<int32_t>(0x8007000E);
inline constexpr int32_t kBadVariableTypeStatus = static_cast<int32_t>(0x80020008);
// A call from a thread other than the one that made the object, as the
// apartment model answers it.
inline constexpr int32_t kWrongThreadStatus = static_cast<int32_t>(0x8001010E);

// The description a late-bound caller receives with a failed status.
constexpr const char16_t* FailureDescription(int32_t status) noexcept {
  switch (status) {
    case kOverflowStatus: return u"Overflow";
    case kTypeMismatchStatus: return u"Type mismatch";
    case kOutOfMemoryStatus: return u"Out of memory";
    case kBadVariableTypeStatus: return u"Bad variable type";
    case kWrongThreadStatus: return u"The object is used from another thread than its own";
    default: return u"Automation error";
  }
}

// A count or position would pass 32 767.
class TAVELIND_API OverflowError : public AutomationError {
 public:
  OverflowError() : AutomationError(kOverflowStatus, "Overflow") {}
};

// Two values cannot be compared (or a value of a kind the call cannot take).
class TAVELIND_API TypeMismatchError : public AutomationError {
 public:
  TypeMismatchError() : AutomationError(kTypeMismatchStatus, "Type mismatch") {}
};

// A store or object used from another thread than the one that made it;
// nothing was read or changed.
class TAVELIND_API WrongThreadError : public AutomationError {
 public:
  WrongThreadError() : AutomationError(kWrongThreadStatus, "Wrong thread") {}
};

// The largest count of any list: counts and positions are signed 16-bit.
inline constexpr int kMaxCount = 32767;

}  // namespace tavelind

#endif  // TAVELIND_ERRORS_H_

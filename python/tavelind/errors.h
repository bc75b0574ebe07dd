// The store's failures as the package's exceptions (tavelind/_errors.py),
// and the choice of what an anticipated fault does: show its box (the
// store's own behaviour), raise FaultError, or neither.
#ifndef TAVELIND_PYTHON_ERRORS_H_
#define TAVELIND_PYTHON_ERRORS_H_

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>

#include "automation/runtime.h"
#include "tavelind/faults.h"

namespace tavelind::python {

enum class FaultMode { kBox, kRaise, kQuiet };

FaultMode FaultModeOf(const std::string& name);  // "box", "raise", "quiet"
const char* FaultModeName(FaultMode mode);

// Shared by a store and the objects taken from it, so that a change of mode
// reaches them all.
struct FaultPolicy {
  FaultMode mode = FaultMode::kBox;
};
using SharedPolicy = std::shared_ptr<FaultPolicy>;

// A fault the caller asked to be raised; translated to FaultError.
struct RaisedFault {
  uint8_t code;
  std::u16string text;
};

// Around one operation: in the raise and quiet modes, this thread's boxes are
// answered OK without showing (so ErrorCode is recorded as with the box);
// Finish then throws RaisedFault in the raise mode. Runs no Python code, so
// it may stand while the interpreter lock is released.
class FaultScope {
 public:
  explicit FaultScope(const FaultPolicy& policy);
  ~FaultScope();
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;

  // `code` names the fault when one was shown: the store's ErrorCode, or an
  // object's own fault.
  void Finish(uint8_t code);

 private:
  static int Present(void* context, const OLECHAR* text, const OLECHAR* caption, UINT style);
  void Restore();

  FaultMode mode_;
  bool installed_ = false;
  bool shown_ = false;
  std::u16string text_;
  AutomationMessageBoxPresenter previous_ = nullptr;
  void* previous_context_ = nullptr;
};

void BindErrors(pybind11::module_& module);

}  // namespace tavelind::python

#endif  // TAVELIND_PYTHON_ERRORS_H_

// Failures of automation calls raised as automation.AutomationError.
#ifndef TAVELIND_PYTHON_AUTOMATION_ERRORS_H_
#define TAVELIND_PYTHON_AUTOMATION_ERRORS_H_

#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "automation/owners.h"

namespace automation_python {

// Raises AutomationError for `hr` with what the caller knows of it.
[[noreturn]] void RaiseStatus(HRESULT hr, const std::string& description = "",
                              std::optional<int> arg_index = std::nullopt);

// Raises AutomationError for a failed Invoke: the object's exception
// (filled in first when it deferred that) when it raised one.
[[noreturn]] void RaiseInvokeFailure(HRESULT hr, automation::UniqueExcepInfo& excep,
                                     std::optional<int> arg_index);

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_ERRORS_H_

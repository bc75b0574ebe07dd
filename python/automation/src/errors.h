// Failures of automation calls raised as automation.AutomationError.
#ifndef TAVELIND_PYTHON_AUTOMATION_ERRORS_H_
#define TAVELIND_PYTHON_AUTOMATION_ERRORS_H_

#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "automation/types.h"

namespace automation_python {

// Raises AutomationError for `hr` with what the caller knows of it.
[[noreturn]] void RaiseStatus(HRESULT hr, const std::string& description = "",
                              std::optional<int> arg_index = std::nullopt);

// Raises AutomationError for a failed Invoke: the object's exception
// (filled in first when it deferred that) when it raised one. Frees the
// exception's strings.
[[noreturn]] void RaiseInvokeFailure(HRESULT hr, EXCEPINFO& excep,
                                     std::optional<int> arg_index);

// Frees the strings an EXCEPINFO holds and empties it.
void ClearExcepInfo(EXCEPINFO& excep) noexcept;

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_ERRORS_H_

// The store's failures as the package's exceptions (tavelind/_errors.py),
// a raised fault (the store's FaultMode::kRaise) as FaultError.
#ifndef TAVELIND_PYTHON_ERRORS_H_
#define TAVELIND_PYTHON_ERRORS_H_

#include <pybind11/pybind11.h>

#include <string>

#include "tavelind/faults.h"

namespace tavelind::python {

// The store's fault modes (faults.h) by their Python names.
FaultMode FaultModeOf(const std::string& name);  // "box", "raise", "quiet"
const char* FaultModeName(FaultMode mode);

void BindErrors(pybind11::module_& module);

}  // namespace tavelind::python

#endif  // TAVELIND_PYTHON_ERRORS_H_

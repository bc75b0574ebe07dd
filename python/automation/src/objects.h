// The Python objects that stand for interface pointers: a late-bound object
// over IDispatch (automation.Object) and an opaque IUnknown
// (automation.Unknown). Each holds exactly one reference, released when the
// Python object goes.
#ifndef TAVELIND_PYTHON_AUTOMATION_OBJECTS_H_
#define TAVELIND_PYTHON_AUTOMATION_OBJECTS_H_

#include <pybind11/pybind11.h>

#include "automation/interfaces.h"

namespace automation_python {

namespace py = pybind11;

// A new Python object over `borrowed`, with a reference of its own; None for
// a null pointer (Nothing).
py::object WrapDispatch(IDispatch* borrowed);
// An automation.Object over the object's IDispatch when it has one, else an
// automation.Unknown.
py::object WrapUnknown(IUnknown* borrowed);

// The interface pointer a Python object holds, borrowed; null when it is
// not one of ours.
IDispatch* DispatchOf(py::handle value);
IUnknown* UnknownOf(py::handle value);

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_OBJECTS_H_

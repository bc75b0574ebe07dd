// automation._automation: the late-bound client's extension; automation's
// __init__ says what each name is.
#include <pybind11/pybind11.h>

#include "dispatch_object.h"
#include "enumeration.h"
#include "value_kinds.h"

namespace py = pybind11;

PYBIND11_MODULE(_automation, module) {
  module.doc() = "Late-bound calls on automation objects through IDispatch.";
  automation_python::LoadValueKinds();
  automation_python::RegisterObjects(module);
  automation_python::RegisterEnumerator(module);
  module.def("Dispatch", &automation_python::CreateObject, py::arg("name"),
             "A new object of the class with that program identifier (\"Tavelind.clsKestrum\") "
             "or class identifier (\"{...}\"), late-bound.");
}

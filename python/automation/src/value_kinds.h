// The Python classes of the value kinds that automation._values defines
// (Null, Error, Currency, ByRef, AutomationError) and of the standard types
// that variants map to (Decimal, datetime), looked up once.
#ifndef TAVELIND_PYTHON_AUTOMATION_VALUE_KINDS_H_
#define TAVELIND_PYTHON_AUTOMATION_VALUE_KINDS_H_

#include <pybind11/pybind11.h>

namespace automation_python {

namespace py = pybind11;

struct ValueKinds {
  py::object null;  // the Null instance
  py::object error, currency, by_ref, automation_error;
  py::object decimal, datetime, date;
  py::object date_to_ole, date_from_ole, decimal_to_parts, decimal_from_parts;
};

// Looks the classes up; called once, when the module is loaded.
void LoadValueKinds();
// What LoadValueKinds found. Never destroyed: the interpreter may be gone
// by the time static objects would be.
const ValueKinds& Kinds();

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_VALUE_KINDS_H_

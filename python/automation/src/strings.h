// Python strings and UTF-16 strings, every code unit kept: a lone surrogate
// becomes the code point of the same number (the "surrogatepass" rule), so
// that any BSTR comes back unit for unit.
#ifndef TAVELIND_PYTHON_AUTOMATION_STRINGS_H_
#define TAVELIND_PYTHON_AUTOMATION_STRINGS_H_

#include <string>

#include <pybind11/pybind11.h>

#include "automation/types.h"

namespace automation_python {

namespace py = pybind11;

py::str StringFromUnits(const char16_t* units, size_t count);
// A BSTR's text; a null BSTR is "". One of an odd number of bytes holds
// binary data, not text, and comes back as those bytes.
py::object StringFromBstr(BSTR text);
// The UTF-16 units of a Python str.
std::u16string UnitsFromString(py::handle text);
// A new BSTR, the caller's to free; throws std::bad_alloc.
BSTR BstrFromString(py::handle text);

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_STRINGS_H_

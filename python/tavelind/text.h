// Python strings and the store's UTF-16 text. Every code unit is kept: a
// lone surrogate goes both ways as it is.
#ifndef TAVELIND_PYTHON_TEXT_H_
#define TAVELIND_PYTHON_TEXT_H_

#include <Python.h>

#include <string>
#include <string_view>

namespace tavelind::python {

// The code units of a str. A str held as 16-bit units is viewed in place;
// others are widened or encoded into `scratch`. The view stands while both
// live. Throws pybind11::type_error for a non-str.
std::u16string_view UnitsOf(PyObject* text, std::u16string& scratch);

// A new str of the units; a pair becomes one character, a lone surrogate
// stays one code point. Null with a Python error set on failure.
PyObject* NewStr(std::u16string_view units);

// Whether a str has exactly these units, without building anything.
bool StrEquals(PyObject* text, std::u16string_view units);

}  // namespace tavelind::python

#endif  // TAVELIND_PYTHON_TEXT_H_

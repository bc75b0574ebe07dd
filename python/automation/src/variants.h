// VARIANT <-> Python, the table in the README's Python section:
//   Empty <-> None, Null <-> automation.Null, integers <-> int (sent as I4,
//   else I8, else UI8), R4/R8 <-> float, BOOL <-> bool, BSTR <-> str,
//   DECIMAL <-> decimal.Decimal, DATE <-> datetime.datetime, CY <->
//   automation.Currency, ERROR <-> automation.Error, DISPATCH <->
//   automation.Object (a null one is None), UNKNOWN <-> automation.Unknown,
//   arrays <-> tuples (lists and tuples are sent as arrays of variants,
//   nested ones as arrays in arrays), arrays of UI1 <-> bytes.
#ifndef TAVELIND_PYTHON_AUTOMATION_VARIANTS_H_
#define TAVELIND_PYTHON_AUTOMATION_VARIANTS_H_

#include <pybind11/pybind11.h>

#include "automation/types.h"

namespace automation_python {

namespace py = pybind11;

// Writes `value` into `out`, which holds nothing: on success `out` owns the
// variant (the caller clears it); on failure it is left Empty and a Python
// exception is thrown (TypeError, ValueError, OverflowError, RecursionError).
void ToVariant(py::handle value, VARIANT* out);

// The Python value of a variant, which stays the caller's: strings are
// copied, objects get a reference of their own. By-reference variants are
// read through.
py::object FromVariant(const VARIANT& raw);

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_VARIANTS_H_

// Python values and the store's variants, both ways (the table in the
// package's docstring). Every conversion keeps the kind and the bits.
#ifndef TAVELIND_PYTHON_VALUES_H_
#define TAVELIND_PYTHON_VALUES_H_

#include <pybind11/pybind11.h>

#include "tavelind/variant.h"

namespace tavelind::python {

// Finds the wrapper classes in tavelind._kinds; called once at import.
void LoadKinds();

// The variant a Python value stands for. Throws pybind11 errors (TypeError,
// OverflowError, ValueError) for what has no variant form.
Variant ToVariant(pybind11::handle value);

// The Python value for a variant (borrowed: nothing of it is taken over).
pybind11::object FromVariant(const VARIANT& value);

// The tavelind.Kind of a variant (an array's is its element kind's, with
// is_array telling).
pybind11::object KindOf(const VARIANT& value);

// A value that refers to an object (a stored object's face, as a load
// rebuilds them): kept as it is, so writing it back keeps the reference.
struct Reference {
  Variant value;
};

void BindValues(pybind11::module_& module);

}  // namespace tavelind::python

#endif  // TAVELIND_PYTHON_VALUES_H_

// A whole type at once (Type.values, Type.names, Type.set_values): one row
// per object, each as long as that object's property count.
#ifndef TAVELIND_PYTHON_TABLES_H_
#define TAVELIND_PYTHON_TABLES_H_

#include <pybind11/pybind11.h>

#include <cstdint>

#include "tavelind/store.h"

namespace tavelind::python {

// `position` is the type's, 1-based, in `store`.
pybind11::list TypeValueRows(const clsKestrum& store, int16_t position);
pybind11::list TypeNameRows(const clsKestrum& store, int16_t position);
// Every row as long as its object's count (else ValueError), every value one
// the store keeps (else its error): nothing is written unless all are.
void SetTypeValueRows(clsKestrum& store, int16_t position, pybind11::handle rows);

}  // namespace tavelind::python

#endif  // TAVELIND_PYTHON_TABLES_H_

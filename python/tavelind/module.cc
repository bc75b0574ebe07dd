// The extension behind the tavelind package: tavelind/__init__.py imports
// its kinds and exceptions first, then this.
#include <pybind11/pybind11.h>

#include "errors.h"
#include "object.h"
#include "store.h"
#include "values.h"

PYBIND11_MODULE(_tavelind, module) {
  module.doc() = "The store's C++ API as Python types (see the tavelind package).";
  tavelind::python::LoadKinds();
  tavelind::python::BindErrors(module);
  tavelind::python::BindValues(module);
  tavelind::python::BindObject(module);
  tavelind::python::BindStore(module);
}

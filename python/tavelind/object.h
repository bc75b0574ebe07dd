// tavelind.Object: one object's properties, by position and by name.
#ifndef TAVELIND_PYTHON_OBJECT_H_
#define TAVELIND_PYTHON_OBJECT_H_

#include <pybind11/pybind11.h>

#include <cstdint>

#include "errors.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/store.h"

namespace tavelind::python {

struct ObjectHandle {
  Ref<clsObject> object;
  // The store it was taken from, null for an Object() of its own: setting
  // `faults` on it sets that store's mode.
  Ref<clsKestrum> store;
};

// The wrapper of an object, or None for a null one.
pybind11::object WrapObject(Ref<clsObject> object, const Ref<clsKestrum>& store);

// A position argument of the store's own members: 16 bits, else the
// overflow the automation face answers (CountOverflowError).
int16_t Position16(long long value);

// Sets an object's properties from a mapping or an iterable of pairs.
void FillObject(clsObject& object, pybind11::handle properties);

void BindObject(pybind11::module_& module);

}  // namespace tavelind::python

#endif  // TAVELIND_PYTHON_OBJECT_H_

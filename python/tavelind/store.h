// tavelind.Store: the store's own members under their names, and its
// Python forms (types as sequences, iteration, search, copy and move).
#ifndef TAVELIND_PYTHON_STORE_H_
#define TAVELIND_PYTHON_STORE_H_

#include <pybind11/pybind11.h>

#include "errors.h"
#include "tavelind/ref.h"
#include "tavelind/store.h"

namespace tavelind::python {

struct StoreHandle {
  Ref<clsKestrum> store;

  // Every member starts here: a store is used from the thread that made it
  // only, its plain reads too, so that no other thread ever reaches it while
  // an operation runs without the interpreter lock.
  clsKestrum& Checked() const {
    store->CheckThread();
    return *store;
  }
};

void BindStore(pybind11::module_& module);
void BindPersistence(pybind11::class_<StoreHandle>& store);

}  // namespace tavelind::python

#endif  // TAVELIND_PYTHON_STORE_H_

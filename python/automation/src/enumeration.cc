#include "enumeration.h"

#include "automation/runtime.h"
#include "errors.h"
#include "variants.h"

namespace automation_python {

namespace {

constexpr int kNextSlot = 3;

template <class R, class... A>
AUTOMATION_CALLS_FOREIGN R CallSlot(void* itf, int slot, A... args) {
  using Fn = R (*)(void*, A...);
  return reinterpret_cast<Fn>((*static_cast<void***>(itf))[slot])(itf, args...);
}

}  // namespace

AUTOMATION_CALLS_FOREIGN Enumerator::Enumerator(IUnknown* source) {
  if (source == nullptr ||
      FAILED(source->QueryInterface(kIidEnumVariant, enumerator_.put_void())) || !enumerator_) {
    throw py::type_error("the collection's _NewEnum gave no enumerator (IEnumVARIANT)");
  }
}

py::object Enumerator::Next() {
  if (!enumerator_) throw py::stop_iteration();
  automation::UniqueVariant item;
  ULONG fetched = 0;
  HRESULT hr;
  {
    py::gil_scoped_release unlocked;
    hr = CallSlot<HRESULT>(enumerator_.get(), kNextSlot, ULONG{1}, item.put(), &fetched);
  }
  if (FAILED(hr)) RaiseStatus(hr, "the collection's enumerator failed");
  if (hr != S_OK || fetched != 1) {
    // At the end: the enumerator is let go at once, not when Python
    // collects the iterator.
    enumerator_.reset();
    throw py::stop_iteration();
  }
  return FromVariant(item);
}

void RegisterEnumerator(py::module_& module) {
  py::class_<Enumerator>(module, "Enumerator",
                         "An iterator over a collection's items, through its enumerator.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &Enumerator::Next);
}

}  // namespace automation_python

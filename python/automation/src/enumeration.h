// Iteration over a collection through its enumerator (IEnumVARIANT, which
// _NewEnum hands out), called through its slot table as the binary contract
// lays it out: 3 Next, 4 Skip, 5 Reset, 6 Clone.
#ifndef TAVELIND_PYTHON_AUTOMATION_ENUMERATION_H_
#define TAVELIND_PYTHON_AUTOMATION_ENUMERATION_H_

#include <pybind11/pybind11.h>

#include "automation/owners.h"

namespace automation_python {

namespace py = pybind11;

inline constexpr IID kIidEnumVariant = {0x00020404, 0x0000, 0x0000,
                                        {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class Enumerator {
 public:
  // Takes the enumerator that `source` (what _NewEnum returned) answers for
  // IEnumVARIANT; TypeError when it has none.
  explicit Enumerator(IUnknown* source);
  py::object Next();

 private:
  automation::ComPtr<IUnknown> enumerator_;  // an IEnumVARIANT
};

void RegisterEnumerator(py::module_& module);

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_ENUMERATION_H_

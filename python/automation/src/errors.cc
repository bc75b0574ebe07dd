#include "errors.h"

#include "automation/runtime.h"
#include "strings.h"
#include "value_kinds.h"

namespace automation_python {

namespace {

[[noreturn]] void Raise(HRESULT hr, const py::object& description, const py::object& source,
                        uint32_t code, std::optional<int> arg_index) {
  py::object error =
      Kinds().automation_error(static_cast<uint32_t>(hr), description, source, code,
                               arg_index ? py::object(py::int_(*arg_index)) : py::none());
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

}  // namespace

void RaiseStatus(HRESULT hr, const std::string& description, std::optional<int> arg_index) {
  Raise(hr, py::str(description), py::str(""), static_cast<uint32_t>(hr), arg_index);
}

void RaiseInvokeFailure(HRESULT hr, automation::UniqueExcepInfo& excep,
                        std::optional<int> arg_index) {
  if (hr != DISP_E_EXCEPTION) RaiseStatus(hr, "", arg_index);
  excep.FillIn();
  uint32_t code = static_cast<uint32_t>(hr);
  if (excep.scode != 0) code = static_cast<uint32_t>(excep.scode);
  else if (excep.wCode != 0) code = excep.wCode;
  py::object description = StringFromBstr(excep.bstrDescription);
  py::object source = StringFromBstr(excep.bstrSource);
  Raise(hr, description, source, code, arg_index);
}

}  // namespace automation_python

#include "errors.h"

#include <cstring>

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

void ClearExcepInfo(EXCEPINFO& excep) noexcept {
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  std::memset(&excep, 0, sizeof excep);
}

void RaiseStatus(HRESULT hr, const std::string& description, std::optional<int> arg_index) {
  Raise(hr, py::str(description), py::str(""), static_cast<uint32_t>(hr), arg_index);
}

void RaiseInvokeFailure(HRESULT hr, EXCEPINFO& excep, std::optional<int> arg_index) {
  if (hr != DISP_E_EXCEPTION) {
    ClearExcepInfo(excep);
    RaiseStatus(hr, "", arg_index);
  }
  if (excep.pfnDeferredFillIn != nullptr) excep.pfnDeferredFillIn(&excep);
  uint32_t code = static_cast<uint32_t>(hr);
  if (excep.scode != 0) code = static_cast<uint32_t>(excep.scode);
  else if (excep.wCode != 0) code = excep.wCode;
  py::object description, source;
  try {
    description = StringFromBstr(excep.bstrDescription);
    source = StringFromBstr(excep.bstrSource);
  } catch (...) {
    ClearExcepInfo(excep);
    throw;
  }
  ClearExcepInfo(excep);
  Raise(hr, description, source, code, arg_index);
}

}  // namespace automation_python

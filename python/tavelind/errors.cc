/*
 * Turns C++ exceptions thrown by the store into the matching Python exceptions of
 * tavelind._errors, and maps fault modes to and from their Python names. BindErrors must run
 * first: it fills the shared table of exception classes and then registers Translate with
 * pybind11. From then on, an exception leaving a bound function reaches Translate, which picks a
 * class from the table and builds its arguments from the exception's fields. Raise then sets the
 * result as the pending Python error.
 */
#include "errors.h"

#include <Python.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "tavelind/errors.h"
#include "tavelind/faults.h"
#include "tavelind/persistence.h"
#include "text.h"

namespace py = pybind11;

namespace tavelind::python {
namespace {

// The exception classes of tavelind._errors, held for the process's life.
struct ErrorClasses {
  PyObject* fault = nullptr;
  PyObject* automation = nullptr;
  PyObject* overflow = nullptr;
  PyObject* type_mismatch = nullptr;
  PyObject* wrong_thread = nullptr;
  PyObject* unstorable = nullptr;
  PyObject* store = nullptr;
  PyObject* file = nullptr;
  PyObject* format = nullptr;
  PyObject* unsavable = nullptr;
};
// Null until BindErrors fills it, and read by Translate afterwards.
ErrorClasses classes;

// Raises `type(*args)`; a failure to build it leaves that error set instead.
void Raise(PyObject* type, const py::tuple& args) {
  // The class is called here, not left to Python, so the instance exists with its arguments when
  // it is set. PyErr_SetObject takes its own reference, hence the Py_DECREF of ours.
  PyObject* error = PyObject_Call(type, args.ptr(), nullptr);
  if (error == nullptr) return;
  PyErr_SetObject(type, error);
  Py_DECREF(error);
}

// Turns a 1-based position into Python's 0-based one: 5 becomes 4, while 0 or less becomes None.
py::object Position(int one_based) {
  return one_based > 0 ? py::object(py::int_(one_based - 1)) : py::object(py::none());
}

py::object Text(const std::u16string& text) {
  PyObject* str = NewStr(text);
  // A null result means that a Python error is already pending, which this carries on as a C++
  // exception.
  if (str == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(str);
}

// Rethrows so that the handlers can select by type, tried from top to bottom. An exception that
// none of them matches leaves this function, and pybind11 offers it to the next translator.
void Translate(std::exception_ptr thrown) {
  try {
    std::rethrow_exception(std::move(thrown));
  } catch (const FaultError& e) {
    Raise(classes.fault, py::make_tuple(static_cast<int>(e.fault()), Text(e.text())));
  } catch (const OverflowError& e) {
    Raise(classes.overflow,
          py::make_tuple(e.code(), "a count or position would pass 32 767; nothing changed"));
  } catch (const TypeMismatchError& e) {
    Raise(classes.type_mismatch, py::make_tuple(e.code(), "type mismatch: the values cannot be compared"));
  } catch (const WrongThreadError& e) {
    Raise(classes.wrong_thread,
          py::make_tuple(e.code(), "the store belongs to the thread that made it; nothing was done"));
  } catch (const UnstorableValueError& e) {
    Raise(classes.unstorable, py::make_tuple(e.code(), e.what()));
  } catch (const AutomationError& e) {
    Raise(classes.automation, py::make_tuple(e.code(), e.what()));
  } catch (const StoreFileError& e) {
    Raise(classes.file, py::make_tuple(e.system_code(), e.system_error(), e.path().string(),
                                       e.step(), e.what()));
  } catch (const StoreFormatError& e) {
    Raise(classes.format, py::make_tuple(e.offset(), e.problem(), e.what()));
  } catch (const UnsavableValueError& e) {
    Raise(classes.unsavable, py::make_tuple(Position(e.type_index()), Position(e.object_index()),
                                            Position(e.property_index()), e.what()));
  } catch (const StoreError& e) {
    PyErr_SetString(classes.store, e.what());
  }
}

}  // namespace

FaultMode FaultModeOf(const std::string& name) {
  if (name == "box") return FaultMode::kBox;
  if (name == "raise") return FaultMode::kRaise;
  if (name == "quiet") return FaultMode::kQuiet;
  throw py::value_error("faults must be \"box\", \"raise\" or \"quiet\", not \"" + name + "\"");
}

const char* FaultModeName(FaultMode mode) {
  switch (mode) {
    case FaultMode::kRaise: return "raise";
    case FaultMode::kQuiet: return "quiet";
    case FaultMode::kBox: break;
  }
  return "box";
}

void BindErrors(py::module_& module) {
  py::module_ errors = py::module_::import("tavelind._errors");
  // The reference is released from its owner, so the raw pointers in the table stay valid.
  auto keep = [&](const char* name) { return py::object(errors.attr(name)).release().ptr(); };
  classes.fault = keep("FaultError");
  classes.automation = keep("AutomationError");
  classes.overflow = keep("CountOverflowError");
  classes.type_mismatch = keep("TypeMismatchError");
  classes.wrong_thread = keep("WrongThreadError");
  classes.unstorable = keep("UnstorableValueError");
  classes.store = keep("StoreError");
  classes.file = keep("StoreFileError");
  classes.format = keep("StoreFormatError");
  classes.unsavable = keep("UnsavableValueError");
  // Registered last: a class missing from the module throws above, before Translate could meet a
  // half-filled table.
  py::register_exception_translator(&Translate);
  (void)module;
}

}  // namespace tavelind::python

#include "strings.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "automation/runtime.h"
#include "automation/values.h"

namespace automation_python {

py::str StringFromUnits(const char16_t* units, size_t count) {
  int little_endian = -1;
  PyObject* text = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units),
                                         static_cast<Py_ssize_t>(count * 2), "surrogatepass",
                                         &little_endian);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

py::object StringFromBstr(BSTR text) {
  const uint32_t bytes = automation::BstrByteLength(text);
  if (bytes % 2 != 0) return py::bytes(reinterpret_cast<const char*>(text), bytes);
  return StringFromUnits(text, bytes / 2);
}

std::u16string UnitsFromString(py::handle text) {
  PyObject* object = text.ptr();
  if (!PyUnicode_Check(object)) throw py::type_error("expected a str");
  const Py_ssize_t length = PyUnicode_GET_LENGTH(object);
  // Latin-1 and two-byte strings are their code units already (a lone
  // surrogate included); only strings beyond the first plane need pairs.
  switch (PyUnicode_KIND(object)) {
    case PyUnicode_1BYTE_KIND: {
      const Py_UCS1* data = PyUnicode_1BYTE_DATA(object);
      return std::u16string(data, data + length);
    }
    case PyUnicode_2BYTE_KIND: {
      const Py_UCS2* data = PyUnicode_2BYTE_DATA(object);
      return std::u16string(data, data + length);
    }
    default: {
      PyObject* encoded = PyUnicode_AsEncodedString(object, "utf-16-le", "surrogatepass");
      if (encoded == nullptr) throw py::error_already_set();
      const auto owner = py::reinterpret_steal<py::bytes>(encoded);
      const char* data = PyBytes_AS_STRING(encoded);
      const Py_ssize_t size = PyBytes_GET_SIZE(encoded);
      std::u16string units(static_cast<size_t>(size / 2), u'\0');
      std::memcpy(units.data(), data, static_cast<size_t>(size));
      return units;
    }
  }
}

BSTR BstrFromString(py::handle text) {
  PyObject* object = text.ptr();
  if (PyUnicode_Check(object) && PyUnicode_KIND(object) == PyUnicode_2BYTE_KIND) {
    // Already UTF-16: no copy on the way.
    const Py_ssize_t length = PyUnicode_GET_LENGTH(object);
    if (length > 0x7FFFFFFF) throw std::length_error("a string of more than 2^31 units");
    BSTR result = SysAllocStringLen(
        reinterpret_cast<const OLECHAR*>(PyUnicode_2BYTE_DATA(object)), static_cast<UINT>(length));
    if (result == nullptr) throw std::bad_alloc();
    return result;
  }
  const std::u16string units = UnitsFromString(text);
  if (units.size() > 0x7FFFFFFF) throw std::length_error("a string of more than 2^31 units");
  BSTR result = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
  if (result == nullptr) throw std::bad_alloc();
  return result;
}

}  // namespace automation_python

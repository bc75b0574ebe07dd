// Saving, loading and JSON exchange. Each runs without the interpreter lock:
// it runs no Python code, and the store's thread check keeps other threads out.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "store.h"
#include "tavelind/persistence.h"

namespace py = pybind11;

namespace tavelind::python {
namespace {

// A path as the file system names it: os.fsencode keeps undecodable bytes.
std::filesystem::path PathOf(py::handle path) {
  // Takes what os.fsencode takes: str, bytes or a path-like object. It can run a caller's
  // __fspath__, so it needs the interpreter lock.
  py::object encoded = py::module_::import("os").attr("fsencode")(path);
  return std::filesystem::path(encoded.cast<std::string>());
}

}  // namespace

// The methods share one order: turn the Python arguments into C++ values, test the thread through
// Checked, release the lock, then call the library. Nothing after the release may touch a Python
// object.
void BindPersistence(py::class_<StoreHandle>& store) {
  store
      .def("save",
           [](StoreHandle& self, py::handle path) {
             const auto file = PathOf(path);
             const clsKestrum& checked = self.Checked();
             // Its destructor takes the lock back when the scope ends, also when SaveStore throws,
             // so the exception is translated with the lock held.
             py::gil_scoped_release unlocked;
             SaveStore(checked, file);
           },
           py::arg("path"), "Writes the store to a file, durably (the old file or the new, never half).")
      .def("load",
           [](StoreHandle& self, py::handle path) {
             // Before Checked and before the release, because the conversion runs Python code.
             const auto file = PathOf(path);
             clsKestrum& checked = self.Checked();
             py::gil_scoped_release unlocked;
             LoadStore(checked, file);
           },
           py::arg("path"), "Replaces the content with a file's; on failure nothing changes.")
      .def("to_bytes",
           [](StoreHandle& self) {
             const clsKestrum& checked = self.Checked();
             // Declared outside the inner block so that the result outlives it: the block's end
             // takes the lock back, which building the Python bytes needs.
             std::vector<uint8_t> bytes;
             {
               py::gil_scoped_release unlocked;
               bytes = SaveStoreToBytes(checked);
             }
             return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
           })
      .def("from_bytes",
           [](StoreHandle& self, const py::bytes& data) {
             clsKestrum& checked = self.Checked();
             char* at = nullptr;
             Py_ssize_t size = 0;
             // Gives a pointer into the bytes object, not a copy. Since the size is asked for as
             // well, zero bytes inside the data are allowed.
             if (PyBytes_AsStringAndSize(data.ptr(), &at, &size) != 0) throw py::error_already_set();
             // The bytes object is held by the caller's frame throughout.
             std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(at),
                                            static_cast<size_t>(size));
             py::gil_scoped_release unlocked;
             LoadStoreFromBytes(checked, bytes);
           },
           py::arg("data"))
      .def("to_json",
           [](StoreHandle& self) {
             const clsKestrum& checked = self.Checked();
             // Outside the block for the same reason as in to_bytes: the str is built once the
             // lock is held again.
             std::string json;
             {
               py::gil_scoped_release unlocked;
               json = ExportStoreJson(checked);
             }
             return py::str(json);
           })
      .def("from_json",
           [](StoreHandle& self, py::handle text) {
             clsKestrum& checked = self.Checked();
             // Bytes are taken as they are; other input goes through py::str and is encoded as
             // UTF-8. Either way the text ends up in a C++ string of our own, which can be read
             // without the lock.
             std::string json = PyBytes_Check(text.ptr()) ? text.cast<std::string>()
                                                          : py::cast<py::str>(text).cast<std::string>();
             py::gil_scoped_release unlocked;
             ImportStoreJson(checked, json);
           },
           py::arg("text"), "Replaces the content with a JSON document to_json wrote.")
      .def("save_json",
           [](StoreHandle& self, py::handle path) {
             // A path that cannot be converted raises here, before the store is looked at or a
             // file is opened.
             const auto file = PathOf(path);
             const clsKestrum& checked = self.Checked();
             py::gil_scoped_release unlocked;
             ExportStoreJsonFile(checked, file);
           },
           py::arg("path"))
      .def("load_json",
           [](StoreHandle& self, py::handle path) {
             const auto file = PathOf(path);
             clsKestrum& checked = self.Checked();
             // Declared last, so it is destroyed first: the lock is back before the other locals
             // go.
             py::gil_scoped_release unlocked;
             ImportStoreJsonFile(checked, file);
           },
           py::arg("path"));
}

}  // namespace tavelind::python

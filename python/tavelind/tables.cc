/*
 * Reads and writes a whole type as Python rows, one row per object. A read checks the position,
 * takes the property counts, fetches the store's rectangular table and trims each row to its
 * object's count. A write goes the other way: it converts the rows to variants, checks their shape
 * against the counts, packs them into a rectangular table and hands that to the store in one call.
 * Object and property positions count from 1, the vectors from 0.
 */
#include "tables.h"

#include <Python.h>

#include <string>
#include <utility>
#include <vector>

#include "tavelind/stored_object.h"
#include "text.h"
#include "values.h"

namespace py = pybind11;

namespace tavelind::python {
namespace {

// Each object's count (0 for a refused one), read before the table: the
// table's shape is taken at the same point, before any callers' code runs.
std::vector<int16_t> CountsOf(const clsKestrum& store, int16_t position) {
  const auto objects = store.types().Item(position).objects();
  std::vector<int16_t> counts;
  counts.reserve(static_cast<size_t>(objects.Count()));
  for (int o = 1; o <= objects.Count(); ++o) {
    const int16_t count = objects.Item(o).CurrentObjectPropertyCount();
    counts.push_back(count > 0 ? count : int16_t{0});
  }
  return counts;
}

// Takes each row's length from `counts`, not from the table's width, so cells past an object's own
// count never reach Python.
template <class T, class Convert>
py::list Rows(const TypeTable<T>& table, const std::vector<int16_t>& counts, Convert convert) {
  py::list rows(table.objects);
  for (int o = 1; o <= table.objects; ++o) {
    const int16_t count = counts[static_cast<size_t>(o - 1)];
    py::list row(count);
    // int positions: a count of 32 767 ends the loop.
    for (int p = 1; p <= count; ++p)
      row[p - 1] = convert(table.at(static_cast<int16_t>(o), static_cast<int16_t>(p)));
    rows[o - 1] = std::move(row);
  }
  return rows;
}

// The thread is checked before the type count is read, as that read already touches the store.
void CheckType(const clsKestrum& store, int16_t position) {
  store.CheckThread();
  if (position < 1 || position > store.TypeCount())
    throw py::value_error("the type is no longer in the store");
}

}  // namespace

py::list TypeValueRows(const clsKestrum& store, int16_t position) {
  CheckType(store, position);
  const std::vector<int16_t> counts = CountsOf(store, position);
  const TypeTable<Variant> table = store.TypeValues(position);
  return Rows(table, counts, [](const Variant& cell) { return FromVariant(cell.raw()); });
}

py::list TypeNameRows(const clsKestrum& store, int16_t position) {
  CheckType(store, position);
  const std::vector<int16_t> counts = CountsOf(store, position);
  const TypeTable<std::u16string> table = store.TypeNames(position);
  return Rows(table, counts, [](const std::u16string& name) {
    PyObject* str = NewStr(name);
    // NewStr has already set the Python error; this carries it on as a C++ exception.
    if (str == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(str);
  });
}

void SetTypeValueRows(clsKestrum& store, int16_t position, py::handle rows) {
  CheckType(store, position);
  // Converted first: a value's conversion runs Python code, which may change
  // the store; the shape is checked against the store as it then stands.
  std::vector<std::vector<Variant>> converted;
  for (py::handle row : rows) {
    std::vector<Variant> cells;
    for (py::handle value : row) cells.push_back(ToVariant(value));
    converted.push_back(std::move(cells));
  }
  // Python code run by the conversion may have removed types, so the position must be proved again
  // before CountsOf uses it.
  CheckType(store, position);
  const std::vector<int16_t> counts = CountsOf(store, position);
  if (converted.size() != counts.size())
    throw py::value_error("a row per object: the type has " + std::to_string(counts.size()) +
                          " objects, not " + std::to_string(converted.size()));
  TypeTable<Variant> table;
  table.objects = static_cast<int16_t>(counts.size());
  for (size_t o = 0; o < counts.size(); ++o) {
    if (converted[o].size() != static_cast<size_t>(counts[o]))
      throw py::value_error("row " + std::to_string(o) + " has " +
                            std::to_string(converted[o].size()) + " values, its object " +
                            std::to_string(counts[o]) + " properties");
    if (counts[o] > table.positions) table.positions = counts[o];
  }
  // The table is a full rectangle, as wide as the longest row. With counts 2, 0 and 3 it is 3 by
  // 3: nine cells, of which five are filled below and four keep their default variant.
  table.cells.resize(static_cast<size_t>(table.objects) * static_cast<size_t>(table.positions));
  for (int o = 1; o <= table.objects; ++o) {
    auto& cells = converted[static_cast<size_t>(o - 1)];
    for (int p = 1; p <= counts[static_cast<size_t>(o - 1)]; ++p)
      table.at(static_cast<int16_t>(o), static_cast<int16_t>(p)) =
          std::move(cells[static_cast<size_t>(p - 1)]);
  }
  store.SetTypeValues(position, std::move(table));
}

}  // namespace tavelind::python

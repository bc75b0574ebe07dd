/*
 * Converts between Python's str, which holds one, two or four bytes per code point, and UTF-16
 * code units. UnitsOf goes from str to units, NewStr from units to str, and StrEquals compares the
 * two, falling back on UnitsOf for a four-byte str. Surrogates are not validated, so text with an
 * unpaired one still converts.
 */
#include "text.h"

#include <pybind11/pybind11.h>

namespace tavelind::python {
namespace {

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string_view UnitsOf(PyObject* text, std::u16string& scratch) {
  if (!PyUnicode_Check(text)) throw pybind11::type_error("a name or text must be a str");
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  const void* data = PyUnicode_DATA(text);
  switch (PyUnicode_KIND(text)) {
    // A two-byte str holds no code point above 0xFFFF, so its data already is the list of code
    // units and `scratch` stays untouched.
    case PyUnicode_2BYTE_KIND:
      return {static_cast<const char16_t*>(data), static_cast<size_t>(length)};
    case PyUnicode_1BYTE_KIND: {
      const auto* bytes = static_cast<const Py_UCS1*>(data);
      scratch.assign(bytes, bytes + length);
      return scratch;
    }
    default: {
      const auto* points = static_cast<const Py_UCS4*>(data);
      scratch.clear();
      scratch.reserve(static_cast<size_t>(length) + 8);
      for (Py_ssize_t i = 0; i < length; ++i) {
        const Py_UCS4 point = points[i];
        if (point < 0x10000) {
          scratch.push_back(static_cast<char16_t>(point));
        } else {
          // U+1F600 less 0x10000 is 0xF600: its top bits, 0x3D, give 0xD83D and its low ten,
          // 0x200, give 0xDE00.
          scratch.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
          scratch.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        }
      }
      return scratch;
    }
  }
}

// The first pass finds the widest unit, which decides how PyUnicode_New stores the text, and
// whether there is a pair to join, which makes the str shorter than the units.
PyObject* NewStr(std::u16string_view units) {
  char16_t widest = 0;
  bool pairs = false;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit > widest) widest = unit;
    if (IsHigh(unit) && i + 1 < units.size() && IsLow(units[i + 1])) pairs = true;
  }
  const auto length = static_cast<Py_ssize_t>(units.size());
  if (!pairs) {
    // No pair to join: each unit is one code point, lone surrogates included.
    PyObject* text = PyUnicode_New(length, widest);
    if (text == nullptr) return nullptr;
    // No unit is above 0xFFFF, so the new str is one-byte or two-byte here.
    if (PyUnicode_KIND(text) == PyUnicode_1BYTE_KIND) {
      auto* out = static_cast<Py_UCS1*>(PyUnicode_DATA(text));
      for (size_t i = 0; i < units.size(); ++i) out[i] = static_cast<Py_UCS1>(units[i]);
    } else {
      auto* out = static_cast<Py_UCS2*>(PyUnicode_DATA(text));
      for (size_t i = 0; i < units.size(); ++i) out[i] = units[i];
    }
    return text;
  }
  std::u32string points;
  points.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (IsHigh(unit) && i + 1 < units.size() && IsLow(units[i + 1])) {
      // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step then passes the
      // low half.
      points.push_back(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit);
    }
  }
  return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, points.data(),
                                   static_cast<Py_ssize_t>(points.size()));
}

// `text` must be a str: its type is not checked here.
bool StrEquals(PyObject* text, std::u16string_view units) {
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  const void* data = PyUnicode_DATA(text);
  switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND: {
      if (static_cast<size_t>(length) != units.size()) return false;
      const auto* bytes = static_cast<const Py_UCS1*>(data);
      for (Py_ssize_t i = 0; i < length; ++i)
        if (bytes[i] != units[static_cast<size_t>(i)]) return false;
      return true;
    }
    case PyUnicode_2BYTE_KIND:
      return std::u16string_view(static_cast<const char16_t*>(data),
                                 static_cast<size_t>(length)) == units;
    // A character above 0xFFFF takes two units, so the lengths cannot be compared before encoding.
    default: {
      std::u16string scratch;
      return UnitsOf(text, scratch) == units;
    }
  }
}

}  // namespace tavelind::python

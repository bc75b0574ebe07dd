/*
 * Converts values between Python and the store's VARIANTs, keeping the variant kind where a plain
 * Python type would lose it. ToVariant tests exact built-in types first, then the wrapper classes
 * and other subclasses; lists and Arrays go through MakeArray, which converts their elements with
 * a depth count. FromVariant switches on the kind and gives a scalar as a plain Python value where
 * that converts back to the same kind, else as a wrapper. Both use the pointers that LoadKinds
 * stores, so it must run before either.
 */
#include "values.h"

#include <Python.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "automation/values.h"
#include "tavelind/errors.h"
#include "text.h"

namespace py = pybind11;

namespace tavelind::python {
namespace {

// The classes of tavelind._kinds, held for the process's life (a module's
// classes outlive every value made of them).
struct Kinds {
  PyObject* kind = nullptr;
  PyObject* boolean = nullptr;
  PyObject* error_value = nullptr;
  PyObject* single = nullptr;
  PyObject* date = nullptr;
  PyObject* currency = nullptr;
  PyObject* currency_from_scaled = nullptr;
  // `null` and `empty` are single objects, which ToVariantAt recognises by address rather than by
  // class.
  PyObject* null = nullptr;
  PyObject* empty = nullptr;
  PyObject* null_string_type = nullptr;
  PyObject* null_string = nullptr;
  PyObject* array = nullptr;
  PyObject* decimal_type = nullptr;
  PyObject* date_type = nullptr;
  // The next three are called, not tested against: a Decimal to its four parts, the parts back to
  // a Decimal, and a date to a day count.
  PyObject* decimal_parts = nullptr;
  PyObject* decimal_of_parts = nullptr;
  PyObject* days_of = nullptr;
};
Kinds kinds;

// The exact integer kinds and their wrappers.
struct IntegerKind {
  const char* name;
  VARTYPE vt;
  // Both ends are included. `high` is unsigned because 2^64-1 does not fit a signed 64-bit field,
  // and `low` is signed because -2^63 does not fit an unsigned one.
  long long low;
  unsigned long long high;
  // Null until LoadKinds looks up the class called `name`.
  PyObject* type;
};
IntegerKind integer_kinds[] = {
    {"SByte", VT_I1, -128, 127, nullptr},
    {"Byte", VT_UI1, 0, 255, nullptr},
    {"Integer", VT_I2, -32768, 32767, nullptr},
    {"UInteger", VT_UI2, 0, 65535, nullptr},
    {"Long", VT_I4, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), nullptr},
    {"ULong", VT_UI4, 0, std::numeric_limits<uint32_t>::max(), nullptr},
    {"LongLong", VT_I8, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
     nullptr},
    {"ULongLong", VT_UI8, 0, std::numeric_limits<uint64_t>::max(), nullptr},
    {"Int", VT_INT, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), nullptr},
    {"UInt", VT_UINT, 0, std::numeric_limits<uint32_t>::max(), nullptr},
};

const IntegerKind* IntegerKindOf(VARTYPE vt) {
  for (const IntegerKind& k : integer_kinds)
    if (k.vt == vt) return &k;
  return nullptr;
}

// Deeper than any array a store keeps: a list that holds itself stops here.
constexpr int kMaxNesting = 32;

// Takes over the new reference a C API call returned. Null means that call has set a Python error,
// which is thrown on.
py::object Steal(PyObject* object) {
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

Variant Adopt(VARIANT raw) { return Variant::Adopt(raw); }

VARIANT RawOf(VARTYPE vt) {
  VARIANT raw;
  ::automation::InitVariant(&raw);
  raw.vt = vt;
  return raw;
}

// Singles by their bits: a conversion would quiet a signalling NaN.
float NarrowSingle(double value) {
  if (!std::isnan(value)) return static_cast<float>(value);
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Keeps the top 23 of the double's 52 mantissa bits. WidenSingle puts a single's mantissa in
  // just those places, so its NaN comes back bit for bit.
  uint32_t mantissa = static_cast<uint32_t>(bits >> 29) & 0x7FFFFF;
  // With an all-zero mantissa the word would mean infinity, not NaN. That happens when the
  // double's set mantissa bits all lie in the lower 29.
  if (mantissa == 0) mantissa = 0x400000;
  const uint32_t word = (static_cast<uint32_t>(bits >> 63) << 31) | 0x7F800000 | mantissa;
  float out;
  std::memcpy(&out, &word, sizeof out);
  return out;
}

double WidenSingle(float value) {
  if (!std::isnan(value)) return static_cast<double>(value);
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  // The sign goes to bit 63, the exponent is all ones and the mantissa moves up 29 places:
  // 0x7FC00000 becomes 0x7FF8000000000000.
  const uint64_t bits = (uint64_t{word >> 31} << 63) | (uint64_t{0x7FF} << 52) |
                        (uint64_t{word & 0x7FFFFF} << 29);
  double out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

// An instance of an int or float subclass made by the base's own
// constructor: exact, and without the wrapper's Python-level checks.
py::object MakeSubclass(PyTypeObject* base, PyObject* type, PyObject* number) {
  // Taken over first, so the number is released on every way out, and a null one throws the error
  // its maker set.
  py::object held = Steal(number);
  if (type == nullptr) return held;
  py::object args = Steal(PyTuple_Pack(1, held.ptr()));
  return Steal(base->tp_new(reinterpret_cast<PyTypeObject*>(type), args.ptr(), nullptr));
}

py::object MakeInt(PyObject* type, long long value) {
  return MakeSubclass(&PyLong_Type, type, PyLong_FromLongLong(value));
}
py::object MakeUnsigned(PyObject* type, unsigned long long value) {
  return MakeSubclass(&PyLong_Type, type, PyLong_FromUnsignedLongLong(value));
}
py::object MakeFloat(PyObject* type, double value) {
  return MakeSubclass(&PyFloat_Type, type, PyFloat_FromDouble(value));
}

// Looks only at the type and its bases, so no Python code runs, not even a class's own instance
// check.
bool IsInstance(PyObject* value, PyObject* type) {
  return PyObject_TypeCheck(value, reinterpret_cast<PyTypeObject*>(type)) != 0;
}

Variant PlainInteger(PyObject* value) {
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (overflow == 0) {
    // -1 is both a valid number and the error mark; only the error state tells them apart.
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    // The first of three kinds that holds the number is chosen: 5 becomes a signed 32-bit integer,
    // 3000000000 a signed 64-bit one and 2^63 an unsigned 64-bit one. FromVariant relies on this
    // choice when it returns plain ints.
    if (number >= std::numeric_limits<int32_t>::min() &&
        number <= std::numeric_limits<int32_t>::max())
      return Variant(static_cast<int32_t>(number));
    return Variant(static_cast<int64_t>(number));
  }
  if (overflow > 0) {
    const unsigned long long unsigned_number = PyLong_AsUnsignedLongLong(value);
    if (!PyErr_Occurred()) return Variant(static_cast<uint64_t>(unsigned_number));
    PyErr_Clear();
  }
  throw py::value_error();  // replaced below: OverflowError is the right class
}

Variant IntegerOfKind(PyObject* value, const IntegerKind& kind) {
  int overflow = 0;
  long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
  unsigned long long unsigned_number = 0;
  // Only ULongLong reaches past the signed range, so only it gets a second, unsigned read. Its
  // other limits still hold: -1 is below `low`, and 2^64 fails in the read itself.
  if (overflow > 0 && kind.vt == VT_UI8) {
    unsigned_number = PyLong_AsUnsignedLongLong(value);
    if (PyErr_Occurred()) throw py::error_already_set();
  } else if (overflow != 0 || number < kind.low ||
             (number >= 0 && static_cast<unsigned long long>(number) > kind.high)) {
    PyErr_Format(PyExc_OverflowError, "%s holds %lld..%llu", kind.name, kind.low, kind.high);
    throw py::error_already_set();
  } else {
    unsigned_number = static_cast<unsigned long long>(number);
  }
  VARIANT raw = RawOf(kind.vt);
  switch (kind.vt) {
    case VT_I1: raw.cVal = static_cast<char>(number); break;
    case VT_UI1: raw.bVal = static_cast<uint8_t>(number); break;
    case VT_I2: raw.iVal = static_cast<int16_t>(number); break;
    case VT_UI2: raw.uiVal = static_cast<uint16_t>(number); break;
    case VT_I4: raw.lVal = static_cast<int32_t>(number); break;
    case VT_UI4: raw.ulVal = static_cast<uint32_t>(number); break;
    case VT_INT: raw.intVal = static_cast<int32_t>(number); break;
    case VT_UINT: raw.uintVal = static_cast<uint32_t>(number); break;
    case VT_I8: raw.llVal = number; break;
    default: raw.ullVal = unsigned_number; break;  // VT_UI8
  }
  return Adopt(raw);
}

// A BSTR whose pointer is null. StringOf turns it back into the NullString object, so it survives
// a round trip.
Variant NullString() {
  VARIANT raw = RawOf(VT_BSTR);
  raw.bstrVal = nullptr;
  return Adopt(raw);
}

Variant DecimalOf(PyObject* value) {
  // The parts are the sign, the scale, and the high 32 and low 64 bits of a 96-bit integer. The
  // integer 125 with scale 2 stands for 1.25.
  py::object parts = Steal(PyObject_CallOneArg(kinds.decimal_parts, value));
  const auto tuple = parts.cast<std::tuple<int, int, uint32_t, uint64_t>>();
  DECIMAL decimal{};
  decimal.sign = std::get<0>(tuple) != 0 ? DECIMAL_NEG : 0;
  decimal.scale = static_cast<uint8_t>(std::get<1>(tuple));
  decimal.Hi32 = std::get<2>(tuple);
  decimal.Lo64 = std::get<3>(tuple);
  return Variant::Decimal(decimal);
}

Variant ToVariantAt(PyObject* value, int depth);

// Writes the variants `convert` makes into a new array's cells.
template <class Convert>
Variant MakeArray(VARTYPE kind, std::vector<SAFEARRAYBOUND>& bounds, PyObject* const* items,
                  Py_ssize_t count, Convert convert) {
  SAFEARRAY* array = SafeArrayCreate(kind, static_cast<UINT>(bounds.size()), bounds.data());
  if (array == nullptr) {
    PyErr_Format(PyExc_ValueError, "no array of kind %d with these bounds", int{kind});
    throw py::error_already_set();
  }
  VARIANT raw = RawOf(static_cast<VARTYPE>(VT_ARRAY | kind));
  raw.parray = array;
  Variant held = Adopt(raw);  // frees the array if a conversion throws
  auto* cells = static_cast<unsigned char*>(array->pvData);
  const size_t size = array->cbElements;
  for (Py_ssize_t i = 0; i < count; ++i) {
    Variant element = convert(items[i]);
    // Compared before Detach, so an element of the wrong kind is still freed by its own Variant.
    if (kind != VT_VARIANT && element.vt() != kind)
      throw py::type_error("an array element is not of the array's kind");
    unsigned char* cell = cells + static_cast<size_t>(i) * size;
    // The cell gets a raw copy of the bits, so the Variant must give up its string or inner array
    // first; otherwise both would free it.
    VARIANT moved = element.Detach();
    switch (kind) {
      case VT_VARIANT: std::memcpy(cell, &moved, sizeof moved); break;
      case VT_BSTR: std::memcpy(cell, &moved.bstrVal, sizeof moved.bstrVal); break;
      case VT_DECIMAL:
        // In a VARIANT this field shares its place with vt, so without the reset the kind would be
        // copied into the cell.
        moved.decVal.wReserved = 0;
        std::memcpy(cell, &moved.decVal, sizeof moved.decVal);
        break;
      // The scalar fields share one address in the union, so the bytes from cVal on are the value:
      // two for VT_I2, eight for VT_R8.
      default: std::memcpy(cell, &moved.cVal, size); break;
    }
  }
  return held;
}

// Makes a one-dimensional, zero-based array of variants, the shape ArrayOf gives back as a plain
// list. Elements may differ in kind, and each is converted one level deeper.
Variant ListOf(PyObject* list, int depth) {
  if (depth >= kMaxNesting) throw UnstorableValueError("an array nested more than 16 deep");
  py::object items = Steal(PySequence_Fast(list, "a list"));
  const Py_ssize_t count = PySequence_Fast_GET_SIZE(items.ptr());
  if (count > std::numeric_limits<int32_t>::max())
    throw UnstorableValueError("an array of more than 2^31 elements");
  std::vector<SAFEARRAYBOUND> bounds{{static_cast<ULONG>(count), 0}};
  return MakeArray(VT_VARIANT, bounds, PySequence_Fast_ITEMS(items.ptr()), count,
                   [depth](PyObject* item) { return ToVariantAt(item, depth + 1); });
}

// The class that makes a value of `kind` from what an Array's element is.
PyObject* MakerOf(VARTYPE kind) {
  // Null covers two cases for TypedArrayOf: variants and strings, which need no maker, and kinds
  // it refuses.
  if (const IntegerKind* integer = IntegerKindOf(kind)) return integer->type;
  switch (kind) {
    case VT_R4: return kinds.single;
    case VT_R8: return reinterpret_cast<PyObject*>(&PyFloat_Type);
    case VT_CY: return kinds.currency;
    case VT_DATE: return kinds.date;
    case VT_BOOL: return kinds.boolean;
    case VT_ERROR: return kinds.error_value;
    case VT_DECIMAL: return kinds.decimal_type;
    default: return nullptr;
  }
}

Variant TypedArrayOf(PyObject* array, int depth) {
  if (depth >= kMaxNesting) throw UnstorableValueError("an array nested more than 16 deep");
  py::handle wrapper(array);
  const int kind_code = wrapper.attr("kind").cast<int>();
  const auto kind = static_cast<VARTYPE>(kind_code);
  if (kind != VT_VARIANT && kind != VT_BSTR && MakerOf(kind) == nullptr)
    throw py::type_error("an Array holds variants, strings or one scalar kind");
  std::vector<SAFEARRAYBOUND> bounds;
  for (py::handle bound : wrapper.attr("bounds")) {
    // A bound is the lower bound, then the element count, as ArrayOf gives it; SAFEARRAYBOUND
    // takes the count first. The pair (1, 3) covers indexes 1 to 3.
    const auto pair = bound.cast<std::pair<long long, long long>>();
    if (pair.first < std::numeric_limits<int32_t>::min() ||
        pair.first > std::numeric_limits<int32_t>::max() || pair.second < 0 ||
        pair.second > std::numeric_limits<int32_t>::max())
      throw UnstorableValueError("an array bound past 32 bits");
    bounds.push_back({static_cast<ULONG>(pair.second), static_cast<LONG>(pair.first)});
  }
  py::object elements = wrapper.attr("elements");
  py::object items = Steal(PySequence_Fast(elements.ptr(), "elements"));
  PyObject* maker = MakerOf(kind);
  return MakeArray(kind, bounds, PySequence_Fast_ITEMS(items.ptr()),
                   PySequence_Fast_GET_SIZE(items.ptr()), [&](PyObject* item) {
                     if (kind == VT_VARIANT) return ToVariantAt(item, depth + 1);
                     // Text is refused even where the maker would parse it: float("1.5") would
                     // otherwise let a string into a VT_R8 array.
                     if (PyUnicode_Check(item) != (kind == VT_BSTR))
                       throw py::type_error("an array element is not of the array's kind");
                     // Being an instance is not yet enough, as MakeArray compares the kinds too: a
                     // Single is a float, but its VT_R4 is refused in a VT_R8 array.
                     if (maker == nullptr || IsInstance(item, maker)) return ToVariantAt(item, depth);
                     // A plain item is wrapped first. In a VT_I8 array a bare 5 would convert to
                     // VT_I4 and be refused, while LongLong(5) gives VT_I8.
                     py::object made = Steal(PyObject_CallOneArg(maker, item));
                     return ToVariantAt(made.ptr(), depth);
                   });
}

// The exact tests come first because a wrapper never matches them. Several wrappers subclass int,
// float or str, so below each subclass is tried against the wrappers before it is taken as a plain
// value.
Variant ToVariantAt(PyObject* value, int depth) {
  PyTypeObject* type = Py_TYPE(value);
  if (value == Py_None || value == kinds.empty) return Variant();
  if (type == &PyUnicode_Type) {
    std::u16string scratch;
    return Variant(UnitsOf(value, scratch));
  }
  if (type == &PyFloat_Type) return Variant(PyFloat_AS_DOUBLE(value));
  if (type == &PyBool_Type) return Variant::Boolean(value == Py_True);
  if (type == &PyLong_Type) {
    try {
      return PlainInteger(value);
    } catch (const py::value_error&) {
      PyErr_SetString(PyExc_OverflowError,
                      "an int is stored in 64 bits: -2**63..2**64-1 (Decimal holds more)");
      throw py::error_already_set();
    }
  }
  if (value == kinds.null) return Variant::Null();
  if (type == &PyList_Type || type == &PyTuple_Type) return ListOf(value, depth);
  if (PyLong_Check(value)) {
    for (const IntegerKind& kind : integer_kinds)
      if (IsInstance(value, kind.type)) return IntegerOfKind(value, kind);
    if (IsInstance(value, kinds.boolean)) {
      // Boolean carries the bit patterns that True and False cannot, such as 1, so the number is
      // stored as it is.
      const long bits = PyLong_AsLong(value);
      if (bits < -32768 || bits > 32767) throw py::value_error("Boolean holds 16 bits");
      VARIANT raw = RawOf(VT_BOOL);
      raw.boolVal = static_cast<VARIANT_BOOL>(bits);
      return Adopt(raw);
    }
    if (IsInstance(value, kinds.error_value)) {
      const unsigned long long code = PyLong_AsUnsignedLongLong(value);
      if (PyErr_Occurred() || code > 0xFFFFFFFFu)
        throw py::value_error("an error code holds 32 bits");
      // The code is unsigned in Python but signed in the VARIANT: 4294967295 is stored as -1, and
      // FromVariant casts it back.
      return Variant::Error(static_cast<SCODE>(static_cast<uint32_t>(code)));
    }
    py::object plain = Steal(PyNumber_Index(value));  // a caller's own int subclass
    return ToVariantAt(plain.ptr(), depth);
  }
  if (PyUnicode_Check(value)) {
    if (IsInstance(value, kinds.null_string_type)) return NullString();
    std::u16string scratch;
    return Variant(UnitsOf(value, scratch));
  }
  if (PyFloat_Check(value)) {
    if (IsInstance(value, kinds.single)) return Variant(NarrowSingle(PyFloat_AS_DOUBLE(value)));
    if (IsInstance(value, kinds.date)) return Variant::Date(PyFloat_AS_DOUBLE(value));
    return Variant(PyFloat_AS_DOUBLE(value));
  }
  if (IsInstance(value, kinds.currency)) {
    // The scaled integer passes unchanged in both directions, so nothing is rounded.
    const auto scaled = py::handle(value).attr("scaled").cast<int64_t>();
    return Variant::Currency(scaled);
  }
  if (IsInstance(value, kinds.decimal_type)) return DecimalOf(value);
  // A datetime is a date too and lands here. The Date wrapper is a float and was taken above.
  if (IsInstance(value, kinds.date_type)) {
    py::object days = Steal(PyObject_CallOneArg(kinds.days_of, value));
    return Variant::Date(days.cast<double>());
  }
  if (IsInstance(value, kinds.array)) return TypedArrayOf(value, depth);
  if (py::isinstance<Reference>(value)) return py::handle(value).cast<const Reference&>().value;
  if (PyList_Check(value) || PyTuple_Check(value)) return ListOf(value, depth);
  PyErr_Format(PyExc_TypeError, "a property cannot hold a value of type %s", type->tp_name);
  throw py::error_already_set();
}

py::object StringOf(const VARIANT& value) {
  if (value.bstrVal == nullptr) return py::reinterpret_borrow<py::object>(kinds.null_string);
  // The length comes from BstrLength, not from a search for a zero unit, so zeros inside the text
  // are kept.
  const std::u16string_view units(reinterpret_cast<const char16_t*>(value.bstrVal),
                                  ::automation::BstrLength(value.bstrVal));
  return Steal(NewStr(units));
}

py::object ArrayOf(const VARIANT& value) {
  const SAFEARRAY* array = value.parray;
  const auto kind = static_cast<VARTYPE>(value.vt & VT_TYPEMASK);
  if (array == nullptr) return py::none();
  const USHORT dims = array->cDims;
  size_t total = 1;
  py::tuple bounds(dims);
  for (USHORT d = 0; d < dims; ++d) {
    const SAFEARRAYBOUND& bound = array->rgsabound[dims - 1 - d];  // kept last dimension first
    // Bounds of (1, 2) and (0, 3) make six elements, which are listed flat in the order they have
    // in memory.
    total *= bound.cElements;
    bounds[d] = py::make_tuple(bound.lLbound, bound.cElements);
  }
  const auto* cells = static_cast<const unsigned char*>(array->pvData);
  const size_t size = array->cbElements;
  py::list elements(static_cast<Py_ssize_t>(total));
  for (size_t i = 0; i < total; ++i) {
    const unsigned char* cell = cells + i * size;
    // Only a bitwise view of the cell: the array still owns any string or object, so `element`
    // must not be cleared.
    VARIANT element = RawOf(kind);
    switch (kind) {
      case VT_VARIANT: std::memcpy(&element, cell, sizeof element); break;
      case VT_BSTR: std::memcpy(&element.bstrVal, cell, sizeof element.bstrVal); break;
      case VT_DISPATCH:
      // NOLINTNEXTLINE(bugprone-sizeof-expression): the pointer itself.
      case VT_UNKNOWN: std::memcpy(&element.punkVal, cell, sizeof element.punkVal); break;
      case VT_DECIMAL:
        std::memcpy(&element.decVal, cell, sizeof element.decVal);
        // The copy above overwrote vt with the DECIMAL's reserved field, so the kind must be set
        // again before FromVariant reads it.
        element.vt = VT_DECIMAL;
        break;
      default: std::memcpy(&element.cVal, cell, size < 8 ? size : 8); break;
    }
    elements[i] = FromVariant(element);
  }
  // ListOf rebuilds exactly this shape from a plain list. Another kind, lower bound or number of
  // dimensions would be lost, so it goes out as an Array.
  if (kind == VT_VARIANT && dims == 1 && array->rgsabound[0].lLbound == 0) return elements;
  py::object kind_value = Steal(PyObject_CallOneArg(kinds.kind, py::int_(kind).ptr()));
  return py::reinterpret_borrow<py::object>(kinds.array)(kind_value, elements, bounds);
}

}  // namespace

// Until this has run the class pointers are null, and IsInstance would follow them. Each reference
// is released from its py::object and so is never dropped. A name the module lacks makes this
// throw.
void LoadKinds() {
  py::module_ module = py::module_::import("tavelind._kinds");
  auto keep = [&](const char* name) { return py::object(module.attr(name)).release().ptr(); };
  kinds.kind = keep("Kind");
  kinds.boolean = keep("Boolean");
  kinds.error_value = keep("ErrorValue");
  kinds.single = keep("Single");
  kinds.date = keep("Date");
  kinds.currency = keep("Currency");
  kinds.currency_from_scaled = py::object(module.attr("Currency").attr("from_scaled")).release().ptr();
  kinds.null = keep("Null");
  kinds.empty = keep("Empty");
  kinds.null_string_type = keep("NullStringType");
  kinds.null_string = keep("NullString");
  kinds.array = keep("Array");
  kinds.decimal_parts = keep("_decimal_parts");
  kinds.decimal_of_parts = keep("_decimal_of_parts");
  kinds.days_of = keep("_days_of");
  kinds.decimal_type = py::object(py::module_::import("decimal").attr("Decimal")).release().ptr();
  kinds.date_type = py::object(py::module_::import("datetime").attr("date")).release().ptr();
  for (IntegerKind& kind : integer_kinds) kind.type = keep(kind.name);
}

Variant ToVariant(py::handle value) { return ToVariantAt(value.ptr(), 0); }

// Only reads `value`; the caller still owns it and whatever it points to.
py::object FromVariant(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY: return py::none();
    case VT_NULL: return py::reinterpret_borrow<py::object>(kinds.null);
    case VT_BSTR: return StringOf(value);
    case VT_I4: return Steal(PyLong_FromLong(value.lVal));
    case VT_R8: return Steal(PyFloat_FromDouble(value.dblVal));
    case VT_BOOL:
      // VARIANT_TRUE is -1. Just -1 and 0 have a bool that converts back to the same bits; 1
      // becomes a Boolean.
      if (value.boolVal == VARIANT_TRUE) return py::bool_(true);
      if (value.boolVal == VARIANT_FALSE) return py::bool_(false);
      return MakeInt(kinds.boolean, value.boolVal);
    case VT_I8:
      // A plain 5 would convert back to VT_I4, so a small VT_I8 goes out as LongLong. 3000000000
      // returns to VT_I8 by itself and stays plain.
      if (value.llVal >= std::numeric_limits<int32_t>::min() &&
          value.llVal <= std::numeric_limits<int32_t>::max())
        return MakeInt(IntegerKindOf(VT_I8)->type, value.llVal);
      return Steal(PyLong_FromLongLong(value.llVal));
    case VT_UI8:
      // PlainInteger picks the unsigned kind only above 2^63-1; a smaller value needs ULongLong to
      // keep it.
      if (value.ullVal > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return Steal(PyLong_FromUnsignedLongLong(value.ullVal));
      return MakeUnsigned(IntegerKindOf(VT_UI8)->type, value.ullVal);
    // Whether char is signed depends on the platform; the cast makes the byte 0xFF read as -1 on
    // each.
    case VT_I1: return MakeInt(IntegerKindOf(VT_I1)->type, static_cast<signed char>(value.cVal));
    case VT_UI1: return MakeInt(IntegerKindOf(VT_UI1)->type, value.bVal);
    case VT_I2: return MakeInt(IntegerKindOf(VT_I2)->type, value.iVal);
    case VT_UI2: return MakeInt(IntegerKindOf(VT_UI2)->type, value.uiVal);
    case VT_UI4: return MakeUnsigned(IntegerKindOf(VT_UI4)->type, value.ulVal);
    case VT_INT: return MakeInt(IntegerKindOf(VT_INT)->type, value.intVal);
    case VT_UINT: return MakeUnsigned(IntegerKindOf(VT_UINT)->type, value.uintVal);
    case VT_R4: return MakeFloat(kinds.single, WidenSingle(value.fltVal));
    case VT_DATE: return MakeFloat(kinds.date, value.date);
    case VT_CY:
      return Steal(PyObject_CallOneArg(kinds.currency_from_scaled,
                                       py::int_(static_cast<long long>(value.cyVal.int64)).ptr()));
    case VT_ERROR: return MakeUnsigned(kinds.error_value, static_cast<uint32_t>(value.scode));
    case VT_DECIMAL:
      return py::reinterpret_borrow<py::object>(kinds.decimal_of_parts)(
          value.decVal.sign == DECIMAL_NEG ? 1 : 0, value.decVal.scale, value.decVal.Hi32,
          value.decVal.Lo64);
    case VT_DISPATCH:
    case VT_UNKNOWN: return py::cast(Reference{Variant::FromRaw(value)});
    default:
      // Arrays held by reference are refused along with the unknown kinds.
      if ((value.vt & VT_ARRAY) != 0 && (value.vt & VT_BYREF) == 0) return ArrayOf(value);
      PyErr_Format(PyExc_TypeError, "a value of variant kind 0x%04X has no Python form",
                   unsigned{value.vt});
      throw py::error_already_set();
  }
}

void BindValues(py::module_& module) {
  py::class_<Reference>(module, "Reference",
                        "A value that refers to an object; writing it back keeps the reference.")
      .def("__eq__",
           [](const Reference& self, const py::object& other) {
             if (!py::isinstance<Reference>(other)) return false;
             // Equality is that of the pointers; the objects themselves are not asked. The hash
             // uses the same pointer, since equal References must hash alike.
             return self.value.raw().punkVal == other.cast<const Reference&>().value.raw().punkVal;
           })
      .def("__hash__",
           [](const Reference& self) {
             return reinterpret_cast<uintptr_t>(self.value.raw().punkVal);
           })
      .def("__repr__", [](const Reference& self) {
        return "<tavelind.Reference to an object at " +
               std::to_string(reinterpret_cast<uintptr_t>(self.value.raw().punkVal)) + ">";
      });
}

}  // namespace tavelind::python

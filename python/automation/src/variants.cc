/*
 * Converts values between Python and VARIANT in both directions: ToVariant tests the Python type
 * in a fixed order and fills the caller's variant, FromVariant switches on the variant's type tag.
 * Both recurse through the array helpers for nested data, with NestingGuard bounding the depth. On
 * the way out the payload is made first and the tag written last, so a conversion that throws
 * leaves the variant Empty. LoadValueKinds must have run before either direction is used.
 */
#include "variants.h"

#include <cstring>
#include <new>
#include <vector>

#include "automation/owners.h"
#include "automation/runtime.h"
#include "automation/values.h"
#include "errors.h"
#include "objects.h"
#include "strings.h"
#include "value_kinds.h"

namespace automation_python {

namespace {

// Python's own guard against deep nesting (a list that holds itself, an
// array a server nested a million deep): RecursionError, not a crash.
class NestingGuard {
 public:
  explicit NestingGuard(const char* where) {
    // The failed call has already set RecursionError. Throwing from the constructor means the
    // destructor does not run, so enter and leave calls stay paired.
    if (Py_EnterRecursiveCall(where) != 0) throw py::error_already_set();
  }
  ~NestingGuard() { Py_LeaveRecursiveCall(); }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

void ToArrayOfVariants(py::handle sequence, VARIANT* out) {
  NestingGuard guard(" while converting a sequence to an automation array");
  // For a list or tuple this is a new reference to the same object, not a copy; items_owner gives
  // it back on every way out.
  PyObject* items = PySequence_Fast(sequence.ptr(), "expected a sequence");
  if (items == nullptr) throw py::error_already_set();
  const auto items_owner = py::reinterpret_steal<py::object>(items);
  const Py_ssize_t count = PySequence_Fast_GET_SIZE(items);
  if (count > 0x7FFFFFFF) throw py::value_error("an automation array has at most 2^31 elements");
  automation::UniqueSafeArray owner(
      SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count)));
  if (!owner) throw std::bad_alloc();
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(owner.get(), &data))) throw std::bad_alloc();
  auto* elements = static_cast<VARIANT*>(data);
  try {
    for (Py_ssize_t i = 0; i < count; ++i) {
      ToVariant(PySequence_Fast_GET_ITEM(items, i), &elements[i]);
    }
  } catch (...) {
    // The array has to be unlocked before `owner` goes out of scope, since SafeArrayDestroy
    // refuses a locked array.
    SafeArrayUnaccessData(owner.get());
    throw;
  }
  SafeArrayUnaccessData(owner.get());
  // From here the variant owns the array, and nothing below can throw.
  out->parray = owner.release();
  out->vt = VT_ARRAY | VT_VARIANT;
}

// Sends bytes and bytearray as one block of VT_UI1, which FromArray turns back into bytes. An
// empty input gives an array of no elements, and the copy is then skipped because `data` need not
// point anywhere.
void ToByteArray(const char* bytes, size_t count, VARIANT* out) {
  if (count > 0x7FFFFFFF) throw py::value_error("an automation array has at most 2^31 elements");
  automation::UniqueSafeArray owner(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count)));
  if (!owner) throw std::bad_alloc();
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(owner.get(), &data))) throw std::bad_alloc();
  if (count != 0) std::memcpy(data, bytes, count);
  SafeArrayUnaccessData(owner.get());
  out->parray = owner.release();
  out->vt = VT_ARRAY | VT_UI1;
}

[[noreturn]] void ThrowPythonError(PyObject* kind, const std::string& message) {
  PyErr_SetString(kind, message.c_str());
  throw py::error_already_set();
}

// Takes the first of I4, I8 and UI8 that holds the value: 5 goes as I4, 2**31 as I8, 2**63 as UI8,
// and 2**64 raises OverflowError.
void ToInteger(PyObject* value, VARIANT* out) {
  int overflow = 0;
  const long long signed_value = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (overflow == 0) {
    // -1 is both a legal value and the error return; only a pending Python error tells them apart.
    if (signed_value == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (signed_value >= INT32_MIN && signed_value <= INT32_MAX) {
      out->lVal = static_cast<LONG>(signed_value);
      out->vt = VT_I4;
    } else {
      out->llVal = signed_value;
      out->vt = VT_I8;
    }
    return;
  }
  // Below -2**63 `overflow` is negative, no unsigned kind can help, and control falls to the error
  // at the end.
  if (overflow > 0) {
    const unsigned long long unsigned_value = PyLong_AsUnsignedLongLong(value);
    if (!(unsigned_value == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
      out->ullVal = unsigned_value;
      out->vt = VT_UI8;
      return;
    }
    // The failed conversion left Python's own OverflowError pending; it is dropped in favour of
    // the message below.
    PyErr_Clear();
  }
  ThrowPythonError(PyExc_OverflowError, "an automation integer lies within -2**63 and 2**64 - 1");
}

// The size in bytes of one element of an array of `kind`.
size_t ElementSize(VARTYPE kind) {
  switch (kind) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_DECIMAL: return sizeof(DECIMAL);
    case VT_VARIANT: return sizeof(VARIANT);
    // Zero marks a kind that cannot be read as an element; FromArray refuses such arrays.
    default: return 0;
  }
}

// One element of an array, as a variant that borrows it.
VARIANT ElementAsVariant(VARTYPE kind, const unsigned char* cell) {
  VARIANT element;
  automation::InitVariant(&element);
  if (kind == VT_VARIANT) {
    std::memcpy(&element, cell, sizeof element);
    return element;
  }
  // A DECIMAL covers the whole variant, tag included, so the tag is set only after either copy.
  if (kind == VT_DECIMAL) {
    std::memcpy(&element.decVal, cell, sizeof(DECIMAL));
  } else {
    // All members of the union start at the same address, so the cell's bytes land in the member
    // the tag names: the two bytes of a VT_I2 cell become iVal.
    std::memcpy(&element.llVal, cell, ElementSize(kind));
  }
  element.vt = kind;
  return element;
}

// Keeps an array locked while it is read: a server's AddRef or Release
// that the reading leads to cannot destroy it under us.
class ArrayAccess {
 public:
  explicit ArrayAccess(SAFEARRAY* array) : array_(array) {
    // When this throws the destructor does not run, so an array that was never locked is not
    // unlocked.
    if (FAILED(SafeArrayAccessData(array_, &data_))) RaiseStatus(E_INVALIDARG, "unreadable array");
  }
  ~ArrayAccess() { SafeArrayUnaccessData(array_); }
  ArrayAccess(const ArrayAccess&) = delete;
  ArrayAccess& operator=(const ArrayAccess&) = delete;
  const unsigned char* data() const { return static_cast<const unsigned char*>(data_); }

 private:
  SAFEARRAY* array_;
  void* data_ = nullptr;
};

py::object FromArray(SAFEARRAY* array, VARTYPE kind) {
  NestingGuard guard(" while reading an automation array");
  if (array == nullptr) return py::tuple();
  const UINT dims = SafeArrayGetDim(array);
  const size_t size = ElementSize(kind);
  // The array's own element size must agree with its kind, or the offsets computed below would
  // point into the wrong cells.
  if (size == 0 || size != array->cbElements) {
    RaiseStatus(DISP_E_BADVARTYPE, "an array of elements of unknown kind");
  }
  std::vector<size_t> counts(dims), strides(dims);
  size_t stride = 1;
  // For a 2 x 3 array, counts are {2, 3} and strides {1, 2}, so element (i, j) counted from zero
  // lies at i + 2 * j.
  for (UINT d = 0; d < dims; ++d) {
    // The bounds are stored last dimension first; the first varies fastest.
    counts[d] = array->rgsabound[dims - 1 - d].cElements;
    strides[d] = stride;
    stride *= counts[d];
  }
  ArrayAccess access(array);
  // Only a one-dimensional byte array becomes bytes; one with more dimensions becomes nested
  // tuples of ints.
  if (dims == 1 && kind == VT_UI1) {
    return py::bytes(reinterpret_cast<const char*>(access.data()), counts[0]);
  }
  // Dimension d's tuples, the first dimension outermost.
  auto build = [&](auto& self, UINT d, size_t offset) -> py::object {
    py::tuple items(counts[d]);
    for (size_t i = 0; i < counts[d]; ++i) {
      // Offsets count elements and are turned into bytes only at the innermost dimension. In the 2
      // x 3 case, (1, 2) is 1 + 2 * 2 = 5, the last cell. The lambda receives itself as `self`
      // because it cannot name itself.
      const size_t at = offset + i * strides[d];
      items[i] = d + 1 == dims ? FromVariant(ElementAsVariant(kind, access.data() + at * size))
                               : self(self, d + 1, at);
    }
    return py::object(std::move(items));
  };
  // Without dimensions `build` would index empty vectors.
  if (dims == 0) return py::tuple();
  return build(build, 0, 0);
}

// The 96-bit magnitude is handed over in two pieces, Hi32 above Lo64, with the sign and scale
// beside it.
py::object FromDecimal(const DECIMAL& value) {
  return Kinds().decimal_from_parts(value.sign == DECIMAL_NEG, int{value.scale},
                                    static_cast<uint32_t>(value.Hi32),
                                    static_cast<unsigned long long>(value.Lo64));
}

}  // namespace

// The order of the tests matters where Python types overlap, and a value that matches none raises
// TypeError. None needs no more than the Empty variant set up at the start.
void ToVariant(py::handle value, VARIANT* out) {
  automation::InitVariant(out);
  PyObject* object = value.ptr();
  const ValueKinds& kinds = Kinds();
  if (object == Py_None) return;
  // bool is a subclass of int, so it has to be tested first; otherwise True would be sent as the
  // I4 value 1.
  if (PyBool_Check(object)) {
    out->boolVal = object == Py_True ? VARIANT_TRUE : VARIANT_FALSE;
    out->vt = VT_BOOL;
    return;
  }
  if (PyLong_Check(object)) {
    ToInteger(object, out);
    return;
  }
  if (PyFloat_Check(object)) {
    out->dblVal = PyFloat_AS_DOUBLE(object);
    out->vt = VT_R8;
    return;
  }
  if (PyUnicode_Check(object)) {
    out->bstrVal = BstrFromString(value);
    out->vt = VT_BSTR;
    return;
  }
  if (IDispatch* dispatch = DispatchOf(value)) {
    // The caller will clear the variant, which releases one reference, so the variant needs one of
    // its own. The same holds for IUnknown below.
    dispatch->AddRef();
    out->pdispVal = dispatch;
    out->vt = VT_DISPATCH;
    return;
  }
  if (IUnknown* unknown = UnknownOf(value)) {
    unknown->AddRef();
    out->punkVal = unknown;
    out->vt = VT_UNKNOWN;
    return;
  }
  if (object == kinds.null.ptr()) {
    out->vt = VT_NULL;
    return;
  }
  if (py::isinstance(value, kinds.error)) {
    // Read as unsigned first, because a failure code such as 0x80020004 does not fit a signed
    // 32-bit integer.
    out->scode = static_cast<SCODE>(value.attr("scode").cast<uint32_t>());
    out->vt = VT_ERROR;
    return;
  }
  if (py::isinstance(value, kinds.currency)) {
    out->cyVal.int64 = value.attr("units").cast<int64_t>();
    out->vt = VT_CY;
    return;
  }
  if (py::isinstance(value, kinds.decimal)) {
    // The parts are sign, scale, high 32 bits and low 64 bits, the order in which FromDecimal
    // passes them back. A part that does not fit its field throws before `out` is touched.
    const auto parts = kinds.decimal_to_parts(value).cast<py::tuple>();
    DECIMAL decimal{};
    decimal.sign = parts[0].cast<bool>() ? DECIMAL_NEG : 0;
    decimal.scale = parts[1].cast<uint8_t>();
    decimal.Hi32 = parts[2].cast<uint32_t>();
    decimal.Lo64 = parts[3].cast<uint64_t>();
    out->decVal = decimal;
    out->vt = VT_DECIMAL;  // after the value, which overlays it
    return;
  }
  if (py::isinstance(value, kinds.date)) {  // datetime is a date too
    out->date = kinds.date_to_ole(value).cast<double>();
    out->vt = VT_DATE;
    return;
  }
  if (PyBytes_Check(object)) {
    ToByteArray(PyBytes_AS_STRING(object), static_cast<size_t>(PyBytes_GET_SIZE(object)), out);
    return;
  }
  if (PyByteArray_Check(object)) {
    ToByteArray(PyByteArray_AS_STRING(object), static_cast<size_t>(PyByteArray_GET_SIZE(object)),
                out);
    return;
  }
  if (PyList_Check(object) || PyTuple_Check(object)) {
    ToArrayOfVariants(value, out);
    return;
  }
  // Tested only to give a clearer message than the general one below.
  if (py::isinstance(value, kinds.by_ref)) {
    throw py::type_error("automation.ByRef is an argument of a call, not a value to send");
  }
  ThrowPythonError(PyExc_TypeError, std::string("no automation value for a ") +
                                        Py_TYPE(object)->tp_name);
}

py::object FromVariant(const VARIANT& raw) {
  // This test comes before the array test because a by-reference array carries both bits, and its
  // union then holds a pointer to the array pointer.
  if (raw.vt & VT_BYREF) {
    VARIANT through;
    const HRESULT hr = automation::ReadThroughReference(raw, &through);
    if (FAILED(hr)) RaiseStatus(hr, "a reference that cannot be read");
    NestingGuard guard(" while reading an automation reference");
    return FromVariant(through);
  }
  // The mask strips the array flag and leaves the elements' kind.
  if (raw.vt & VT_ARRAY) return FromArray(raw.parray, raw.vt & VT_TYPEMASK);
  switch (raw.vt) {
    case VT_EMPTY: return py::none();
    case VT_NULL: return Kinds().null;
    case VT_I1: return py::int_(raw.cVal);
    case VT_UI1: return py::int_(raw.bVal);
    case VT_I2: return py::int_(raw.iVal);
    case VT_UI2: return py::int_(raw.uiVal);
    case VT_I4: return py::int_(raw.lVal);
    case VT_UI4: return py::int_(raw.ulVal);
    case VT_INT: return py::int_(raw.intVal);
    case VT_UINT: return py::int_(raw.uintVal);
    case VT_I8: return py::int_(raw.llVal);
    case VT_UI8: return py::int_(raw.ullVal);
    case VT_R4: return py::float_(raw.fltVal);
    case VT_R8: return py::float_(raw.dblVal);
    case VT_BOOL: return py::bool_(raw.boolVal != VARIANT_FALSE);
    case VT_BSTR: return StringFromBstr(raw.bstrVal);
    case VT_CY: return Kinds().currency.attr("from_units")(raw.cyVal.int64);
    case VT_DATE: return Kinds().date_from_ole(raw.date);
    case VT_ERROR: return Kinds().error(static_cast<uint32_t>(raw.scode));
    case VT_DECIMAL: return FromDecimal(raw.decVal);
    case VT_DISPATCH: return WrapDispatch(raw.pdispVal);
    case VT_UNKNOWN: return raw.punkVal == nullptr ? py::none() : WrapUnknown(raw.punkVal);
    default:
      RaiseStatus(DISP_E_BADVARTYPE,
                  "a variant of kind " + std::to_string(raw.vt) + " has no Python value");
  }
}

}  // namespace automation_python

/*
 * Exposes one object's properties to Python as a mix of sequence and mapping, next to the object's
 * own members under their own names. Python keys are resolved to 1-based int16_t positions, by
 * PositionOf for numbers and Find for names, and the value then goes through ValueAt or PutValue.
 * Adding or deleting a property has no direct route: Rebuild reads the whole list, changes a copy
 * and writes it back. The bindings reach the object through Checked, which tests the calling
 * thread first.
 */
#include "object.h"

#include <Python.h>

#include <string>
#include <utility>
#include <vector>

#include "tavelind/errors.h"
#include "tavelind/stored_object.h"
#include "text.h"
#include "values.h"

namespace py = pybind11;

namespace tavelind::python {
namespace {

using Properties = std::vector<std::pair<std::u16string, Variant>>;

// The positions 1..count as the object takes them. The loop counts in int:
// an int16_t one never ends at a count of 32 767.
class Positions {
 public:
  // A count of 3 gives an end of 4 and the positions 1, 2, 3. A count of 0 or less gives an end of
  // 1, equal to begin(), so the loop body never runs.
  explicit Positions(int count) : end_(count > 0 ? count + 1 : 1) {}
  struct Iterator {
    int at;
    int16_t operator*() const { return static_cast<int16_t>(at); }
    Iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at != other.at; }
  };
  Iterator begin() const { return {1}; }
  Iterator end() const { return {end_}; }

 private:
  int end_;
};

// Negative counts become 0 here, so callers can size a list or reserve from the result without
// another test.
int Count(const clsObject& object) {
  const int count = object.CurrentObjectPropertyCount();  // checks the thread
  return count > 0 ? count : 0;
}

// The first property named `name` (1-based), or 0.
int16_t Find(const clsObject& object, PyObject* name) {
  // Names need not be unique: the scan runs upwards from 1, so the lowest position wins among
  // duplicates.
  const int count = Count(object);
  if (const StoredObject* stored = object.AsStored()) {
    for (const int16_t p : Positions(count))
      if (StrEquals(name, stored->PropertyNameAt(p))) return p;
    return 0;
  }
  for (const int16_t p : Positions(count))
    if (StrEquals(name, object.GetPropertyName(p))) return p;
  return 0;
}

// A Python position (0-based, negative from the end) as the object's own.
int16_t PositionOf(const clsObject& object, py::handle key) {
  // With three properties, key -1 becomes 2 and returns position 3, key 0 returns 1, and key -4
  // becomes -1 and raises IndexError.
  const int count = Count(object);
  const Py_ssize_t index = PyNumber_AsSsize_t(key.ptr(), PyExc_IndexError);
  // -1 is both a valid index and the error result, so the pending error decides which it is.
  if (index == -1 && PyErr_Occurred()) throw py::error_already_set();
  const Py_ssize_t at = index < 0 ? index + count : index;
  if (at < 0 || at >= count) throw py::index_error("property index out of range");
  return static_cast<int16_t>(at + 1);
}

// Subclasses of str count as names too; any other key is treated as a position.
bool IsName(py::handle key) { return PyUnicode_Check(key.ptr()) != 0; }

// For reads and deletions, where the property must be there: a missing name is a KeyError, a bad
// position an IndexError. SetItem does its own lookup because there a missing name means an
// append.
int16_t Existing(const clsObject& object, py::handle key) {
  if (!IsName(key)) return PositionOf(object, key);
  const int16_t at = Find(object, key.ptr());
  if (at == 0) throw py::key_error(py::repr(key).cast<std::string>());
  return at;
}

py::object ValueAt(const clsObject& object, int16_t position) {
  if (const StoredObject* stored = object.AsStored())
    return FromVariant(stored->PropertyValueAt(position).raw());
  // A temporary value would live until the whole return expression ends, so raw() is still valid
  // while FromVariant reads it.
  return FromVariant(object.GetPropertyValue(position).raw());
}

void PutValue(clsObject& object, int16_t position, py::handle value) {
  // Text the object lays out in its own block: one allocation fewer.
  if (Py_TYPE(value.ptr()) == &PyUnicode_Type) {
    // Declared before the call so that it outlives the units, which may lie in it. The exact type
    // test above sends str subclasses through ToVariant instead.
    std::u16string scratch;
    object.SetPropertyText(UnitsOf(value.ptr(), scratch), position);
    return;
  }
  object.SetPropertyValue(ToVariant(value), position);
}

// Copies names and values out in position order, so list element i is position i + 1.
Properties Read(const clsObject& object) {
  Properties out;
  const int count = Count(object);
  out.reserve(static_cast<size_t>(count));
  for (const int16_t p : Positions(count))
    out.emplace_back(object.GetPropertyName(p), object.GetPropertyValue(p));
  return out;
}

// Rebuilds the list as `properties`; a count of 0 without its box.
void Write(clsObject& object, Properties properties) {
  // Tested before the object is touched, so a list that is too long changes nothing, and the
  // narrowing below cannot lose bits.
  if (properties.size() > static_cast<size_t>(kMaxCount)) throw OverflowError();
  const auto count = static_cast<int16_t>(properties.size());
  if (StoredObject* stored = count == 0 ? object.AsStored() : nullptr) {
    // Quiet for this one write: emptying is no fault here. Nothing between
    // the two mode writes runs callers' code (the old values are kept).
    const FaultMode mode = stored->GetFaultMode();
    stored->SetFaultMode(FaultMode::kQuiet);
    stored->CurrentObjectPropertyCount(0);
    stored->SetFaultMode(mode);
    return;
  }
  // The count comes first, so that positions 1..count exist when the loop fills them. An empty
  // list for an object that is not a stored one also ends here, with no loop pass.
  object.CurrentObjectPropertyCount(count);
  for (const int16_t p : Positions(count)) {
    // Position 1 is list element 0. The name is a reference into the list and the value is moved
    // out of it, which is fine because Write owns its copy.
    auto& [name, value] = properties[static_cast<size_t>(p - 1)];
    object.SetPropertyName(name, p);
    object.SetPropertyValue(std::move(value), p);
  }
}

// Rebuilds the list with `change` applied; on failure the old list is put back.
template <class Change>
void Rebuild(clsObject& object, Change change) {
  // Two copies: `next` takes the change while `old` stays whole for the restore. `change` runs
  // before the first write, so an exception from it leaves the object as it was.
  Properties old = Read(object);
  Properties next = old;
  change(next);
  try {
    Write(object, std::move(next));
  } catch (...) {
    // The old list came from this object, so its length passes the count test in Write.
    Write(object, std::move(old));
    throw;
  }
}

void Append(clsObject& object, PyObject* name, py::handle value) {
  std::u16string scratch;
  // Name and value are both converted before the object is read or written, so a failed conversion
  // changes nothing. Rebuild then rewrites the entire list, so the cost of one append grows with
  // the number of properties.
  std::u16string units(UnitsOf(name, scratch));
  Variant converted = ToVariant(value);
  Rebuild(object, [&](Properties& list) { list.emplace_back(std::move(units), std::move(converted)); });
}

// A position must already exist and is overwritten; a name is overwritten where it is found first
// and appended when it is not found. So obj[3] = x never lengthens the list, while obj["new"] = x
// does.
void SetItem(clsObject& object, py::handle key, py::handle value) {
  if (!IsName(key)) return PutValue(object, PositionOf(object, key), value);
  const int16_t at = Find(object, key.ptr());
  if (at != 0) return PutValue(object, at, value);
  Append(object, key.ptr(), value);
}

py::list Names(const clsObject& object) {
  const int count = Count(object);
  // Made at full length and then filled by slot: position p goes to index p - 1, which keeps the
  // object's order.
  py::list out(count);
  for (const int16_t p : Positions(count)) {
    const std::u16string name = object.GetPropertyName(p);
    out[p - 1] = py::reinterpret_steal<py::object>(NewStr(name));
  }
  return out;
}

py::list Values(const clsObject& object) {
  const int count = Count(object);
  py::list out(count);
  for (const int16_t p : Positions(count)) out[p - 1] = ValueAt(object, p);
  return out;
}

py::list Items(const clsObject& object) {
  const int count = Count(object);
  py::list out(count);
  for (const int16_t p : Positions(count)) {
    const std::u16string name = object.GetPropertyName(p);
    // The pairs have the shape FillObject accepts, so items() of one object can be used to fill
    // another.
    out[p - 1] = py::make_tuple(py::reinterpret_steal<py::object>(NewStr(name)), ValueAt(object, p));
  }
  return out;
}

// The gate for the bindings below: the thread test comes before the reference is handed out, so a
// call from the wrong thread fails before it reads or writes a property.
clsObject& Checked(ObjectHandle& self) {
  self.object->CheckThread();
  return *self.object;
}

// The object's own mode; a caller's object (not the library's) reports as
// its store says, if any.
const char* ObjectFaults(ObjectHandle& self) {
  clsObject& object = Checked(self);
  if (const StoredObject* stored = object.AsStored()) return FaultModeName(stored->GetFaultMode());
  return FaultModeName(self.store ? self.store->GetFaultMode() : FaultMode::kBox);
}

void SetObjectFaults(ObjectHandle& self, const std::string& name) {
  clsObject& object = Checked(self);
  // Parsed before either mode is written, so an unknown name changes neither the store nor the
  // object.
  const FaultMode mode = FaultModeOf(name);
  if (self.store) self.store->SetFaultMode(mode);
  // Also once the object left that store, which no longer reaches it.
  if (StoredObject* stored = object.AsStored()) stored->SetFaultMode(mode);
}

}  // namespace

// Takes a long long so that the range is tested before narrowing: 32767 passes, 32768 throws
// instead of wrapping to -32768. Negative values down to -32768 pass and are left to the called
// member to judge.
int16_t Position16(long long value) {
  if (value < -32768 || value > 32767) throw OverflowError();
  return static_cast<int16_t>(value);
}

py::object WrapObject(Ref<clsObject> object, const Ref<clsKestrum>& store) {
  // Lets callers pass on a null current object without testing it; Python then sees None, not a
  // wrapper around nothing.
  if (!object) return py::none();
  return py::cast(ObjectHandle{std::move(object), store});
}

// None leaves the object as it is, while an empty dict or iterable empties it. Names are not
// merged, so two pairs with the same name become two properties.
void FillObject(clsObject& object, py::handle properties) {
  if (properties.is_none()) return;
  // Iterating a dict would give its keys alone, hence items(). Anything that is not a dict is
  // iterated as it stands and must yield the pairs itself.
  py::object pairs = py::isinstance<py::dict>(properties) ? properties.attr("items")()
                                                          : py::reinterpret_borrow<py::object>(properties);
  Properties list;
  for (py::handle pair : pairs) {
    auto items = py::reinterpret_borrow<py::sequence>(pair);
    if (items.size() != 2) throw py::value_error("a property is a (name, value) pair");
    std::u16string scratch;
    list.emplace_back(std::u16string(UnitsOf(items[0].ptr(), scratch)), ToVariant(items[1]));
  }
  // Written once, after every pair has been converted, so a malformed pair raises before the
  // object changes.
  Write(object, std::move(list));
}

void BindObject(py::module_& module) {
  py::class_<ObjectHandle>(module, "Object",
                           "An object's properties: by position (0-based) and by name.")
      .def(py::init([](py::object properties) {
             Ref<clsObject> object = clsObject::Create();
             FillObject(*object, std::move(properties));
             // The store is left null, so setting `faults` on this wrapper affects no store.
             return ObjectHandle{std::move(object), Ref<clsKestrum>()};
           }),
           py::arg("properties") = py::none())
      .def("__len__", [](ObjectHandle& self) { return Count(Checked(self)); })
      .def("__getitem__",
           [](ObjectHandle& self, py::handle key) {
             clsObject& object = Checked(self);
             return ValueAt(object, Existing(object, key));
           })
      .def("__setitem__", [](ObjectHandle& self, py::handle key,
                             py::handle value) { SetItem(Checked(self), key, value); })
      .def("__delitem__",
           [](ObjectHandle& self, py::handle key) {
             clsObject& object = Checked(self);
             // Back to a 0-based list offset: with three properties, key -1 resolves to position 3
             // and erases element 2.
             const size_t at = static_cast<size_t>(Existing(object, key) - 1);
             Rebuild(object, [at](Properties& list) { list.erase(list.begin() + static_cast<long>(at)); });
           })
      .def("__contains__",
           [](ObjectHandle& self, py::handle name) {
             // A key that is not a str gives False without a lookup, so `0 in obj` is False even
             // when position 0 exists.
             return IsName(name) && Find(Checked(self), name.ptr()) != 0;
           })
      .def("__iter__", [](ObjectHandle& self) { return py::iter(Names(Checked(self))); })
      .def(
          "get",
          [](ObjectHandle& self, py::handle name, py::object fallback) -> py::object {
            clsObject& object = Checked(self);
            // Looks up names only; a number gives the default, not the property at that position.
            const int16_t at = IsName(name) ? Find(object, name.ptr()) : 0;
            return at == 0 ? std::move(fallback) : ValueAt(object, at);
          },
          py::arg("name"), py::arg("default") = py::none())
      .def("names", [](ObjectHandle& self) { return Names(Checked(self)); })
      .def("values", [](ObjectHandle& self) { return Values(Checked(self)); })
      .def("items", [](ObjectHandle& self) { return Items(Checked(self)); })
      .def("update",
           [](ObjectHandle& self, py::handle properties) {
             clsObject& object = Checked(self);
             py::object pairs = py::isinstance<py::dict>(properties)
                                    ? properties.attr("items")()
                                    : py::reinterpret_borrow<py::object>(properties);
             // Pairs are applied one by one through SetItem, so those before a failing pair stay
             // written, a repeated name keeps its last value, and a number is accepted as a key.
             // FillObject, by contrast, collects everything first and replaces the list.
             for (py::handle pair : pairs) {
               auto items = py::reinterpret_borrow<py::sequence>(pair);
               if (items.size() != 2) throw py::value_error("a property is a (name, value) pair");
               SetItem(object, items[0], items[1]);
             }
           })
      .def(
          "vartype",
          [](ObjectHandle& self, py::handle key) {
            clsObject& object = Checked(self);
            return int{object.GetPropertyValue(Existing(object, key)).vt()};
          },
          "The value's automation type code (an array's has 0x2000 set).")
      .def_property("faults", &ObjectFaults, &SetObjectFaults,
                    "What the object's faults do; on an object taken from a store, the store's.")
      .def_property(
          "CurrentObjectPropertyCount",
          [](ObjectHandle& self) { return Checked(self).CurrentObjectPropertyCount(); },
          [](ObjectHandle& self, long long count) {
            Checked(self).CurrentObjectPropertyCount(Position16(count));
          })
      .def(
          "SetPropertyValue",
          [](ObjectHandle& self, py::handle value, long long index) {
            // Converted before the object is reached, so an unusable value fails with nothing
            // written. The index is passed on unshifted, unlike the key of obj[key], which
            // PositionOf raises by one.
            Variant converted = ToVariant(value);
            Checked(self).SetPropertyValue(std::move(converted), Position16(index));
          },
          py::arg("PropertyValue"), py::arg("PropertyIndex") = 0)
      .def(
          "GetPropertyValue",
          [](ObjectHandle& self, long long index) {
            // Kept in a local so that raw() stays valid while FromVariant reads it.
            const Variant value = Checked(self).GetPropertyValue(Position16(index));
            return FromVariant(value.raw());
          },
          py::arg("PropertyIndex") = 0)
      .def(
          "SetPropertyName",
          [](ObjectHandle& self, py::handle name, long long index) {
            // Backs the view on the next line, so it has to live until SetPropertyName returns.
            std::u16string scratch;
            const std::u16string_view units = UnitsOf(name.ptr(), scratch);
            Checked(self).SetPropertyName(units, Position16(index));
          },
          py::arg("PropertyNameValue"), py::arg("PropertyIndex") = 0)
      .def(
          "GetPropertyName",
          [](ObjectHandle& self, long long index) {
            const std::u16string name = Checked(self).GetPropertyName(Position16(index));
            return py::reinterpret_steal<py::object>(NewStr(name));
          },
          py::arg("PropertyIndex") = 0)
      .def("__eq__",
           [](const ObjectHandle& self, py::handle other) {
             // Equality is identity of the underlying object: two wrappers of one object are
             // equal, two objects with the same properties are not. __hash__ uses the same
             // pointer, so equal wrappers hash alike and work as dict keys.
             return py::isinstance<ObjectHandle>(other) &&
                    other.cast<const ObjectHandle&>().object.get() == self.object.get();
           })
      .def("__hash__",
           [](const ObjectHandle& self) { return reinterpret_cast<uintptr_t>(self.object.get()); })
      .def("__repr__", [](ObjectHandle& self) {
        return "tavelind.Object(" + py::repr(Items(Checked(self))).cast<std::string>() + ")";
      });
}

}  // namespace tavelind::python

/*
 * Exposes the store to Python in two layers: the store's own members, whose positions pass through
 * unshifted, and Python forms such as types, search, copy and move, which take 0-based indexes
 * with negatives from the end. Index and InsertPosition turn Python indexes into the store's
 * 1-based positions, and Narrow or Position16 cuts positions to 16 bits or throws. Type handles
 * name a type by identity and look its position up again when the store needs one. Long operations
 * go through Unlocked, which tests the thread before it gives up the interpreter lock. Views and
 * iterators hold a reference to the store, so they stay usable after the Store wrapper is gone.
 */
#include "store.h"

#include <Python.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "object.h"
#include "tavelind/errors.h"
#include "tables.h"
#include "tavelind/stored_object.h"
#include "text.h"
#include "values.h"

namespace py = pybind11;

namespace tavelind::python {
namespace {

// A type of a store, known by identity: it keeps naming the same type when
// others are added, moved or deleted around it.
struct TypeHandle {
  // Needed beside the type: it answers the thread test, turns the type into a position, and is
  // passed on to the objects taken from the type.
  Ref<clsKestrum> store;
  Ref<ObjectType> type;
};

// Holds no members, so each access through it sees the store's types as they are at that moment.
struct TypesHandle {
  Ref<clsKestrum> store;
};

// Iterators walk the membership as it was when they were made, holding
// each member: edits in the loop neither skip nor repeat one.
struct TypeIterator {
  Ref<clsKestrum> store;
  std::vector<Ref<ObjectType>> members;
  // The 0-based index of the member to hand out next; equal to the size once the walk is over.
  size_t next = 0;
};

struct ObjectIterator {
  Ref<clsKestrum> store;
  std::vector<Ref<clsObject>> members;
  size_t next = 0;
};

// The store's views give const references, while the handles need a Ref to a non-const object; the
// cast is kept in these two helpers.
ObjectType& Mutable(const ObjectType& type) { return const_cast<ObjectType&>(type); }
clsObject& Mutable(const StoredObject& object) { return const_cast<StoredObject&>(object); }

// The store's own 1-based position of a type, or 0 once it left the store.
int PositionOfType(const clsKestrum& store, const ObjectType* type) {
  // Compares addresses, not content, in a scan from 1, so the cost grows with the number of types.
  // The result holds until types are next added, moved or deleted.
  const auto types = store.types();
  for (int t = 1; t <= types.Count(); ++t)
    if (&types.Item(t) == type) return t;
  return 0;
}

// A Python index into n members, as the store's 1-based position.
int Index(py::handle index, int n) {
  // With four members, 0 gives 1, -1 gives 4, and 4 or -5 raises IndexError. A number too large
  // for Py_ssize_t raises IndexError as well.
  const Py_ssize_t value = PyNumber_AsSsize_t(index.ptr(), PyExc_IndexError);
  // -1 is also what a caller passes for the last member, so only a pending error makes it a
  // failure.
  if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
  const Py_ssize_t at = value < 0 ? value + n : value;
  if (at < 0 || at >= n) throw py::index_error("index out of range");
  return static_cast<int>(at + 1);
}

// Where list.insert puts an item among n: clamped, negative from the end.
int InsertPosition(long long index, int n) {
  // Never fails, unlike Index. Among three items, 0 gives 1, -1 gives 3, 10 is clamped to 3 and
  // gives 4 (after the last), and -9 is clamped to 0 and gives 1.
  long long at = index < 0 ? index + n : index;
  if (at < 0) at = 0;
  if (at > n) at = n;
  return static_cast<int>(at + 1);
}

int16_t Narrow(int position) {
  // Tests the upper end alone: callers pass results of Index, InsertPosition or a position scan,
  // which are 1 or more. A count plus one is the case that can go past the limit.
  if (position > kMaxCount) throw OverflowError();
  return static_cast<int16_t>(position);
}

// Used before an operation that addresses the type by number. It tests the thread, finds the
// type's present position and raises ValueError when the type has left the store. The position
// should be used at once, since a later change can shift it.
TypeHandle& Live(TypeHandle& self, int* position) {
  self.store->CheckThread();
  *position = PositionOfType(*self.store, self.type.get());
  if (*position == 0) throw py::value_error("the type is no longer in the store");
  return self;
}

py::object TypeAt(const StoreHandle& self, int position) {
  // Expects a valid 1-based position; callers have either just placed a type there or checked the
  // index.
  const ObjectType& type = self.store->types().Item(position);
  return py::cast(TypeHandle{self.store, Ref<ObjectType>(&Mutable(type))});
}

// The object at 1-based positions (the cursor may name another after an operation).
py::object ObjectAt(const StoreHandle& self, int t, int o) {
  // Both positions are 1-based and must exist; the object's wrapper also gets the store, so
  // `faults` set on it reaches that store.
  const StoredObject& object = self.store->types().Item(t).objects().Item(o);
  return WrapObject(Ref<clsObject>(&Mutable(object)), self.store);
}

py::object Current(const StoreHandle& self) {
  // None when the cursor names no object, since WrapObject maps a null one to None.
  return WrapObject(self.store->clsObject(), self.store);
}

// A store operation; in the raise mode its fault leaves it as FaultError.
template <class Call>
auto WithFaults(StoreHandle& self, Call call) {
  return call(self.Checked());
}

// The same without the interpreter lock, for the long operations.
template <class Call>
auto Unlocked(StoreHandle& self, Call call) {
  // Taken while the lock is still held, so a call from the wrong thread is refused first. `call`
  // must use C++ values only; the lock comes back when the scope ends, by return or by exception.
  clsKestrum& store = self.Checked();
  py::gil_scoped_release unlocked;
  return call(store);
}

std::u16string Units(py::handle text) {
  // None counts as empty text. Otherwise the units are copied into a string of their own, because
  // `scratch` ends with this function.
  if (text.is_none()) return {};
  std::u16string scratch;
  return std::u16string(UnitsOf(text.ptr(), scratch));
}

clsObject& CurrentOf(StoreHandle& self) {
  clsKestrum& store = self.Checked();
  // Turns a missing current object into a ValueError, so callers can use the reference without a
  // null test.
  if (!store.clsObject()) throw py::value_error("the store has no current object");
  return *store.clsObject();
}

py::object Search(StoreHandle& self, py::handle criteria, const std::string& direction,
                  py::handle start) {
  // Called for its thread test alone, so a wrong thread is refused before the criteria are
  // iterated.
  self.Checked();
  std::vector<std::u16string> names;
  std::vector<Variant> values;
  py::object pairs = py::isinstance<py::dict>(criteria) ? criteria.attr("items")()
                                                        : py::reinterpret_borrow<py::object>(criteria);
  for (py::handle pair : pairs) {
    auto items = py::reinterpret_borrow<py::sequence>(pair);
    if (items.size() != 2) throw py::value_error("a criterion is a (name, value) pair");
    // Names and values are copied out of Python here because the search itself runs without the
    // interpreter lock.
    names.push_back(Units(items[0]));
    values.push_back(ToVariant(items[1]));
  }
  // Tested after the loop, since an arbitrary iterable shows that it is empty only once it has
  // been walked.
  if (names.empty()) throw py::value_error("a search needs at least one criterion");
  SearchQuery query;
  for (size_t i = 0; i < names.size(); ++i) query.criteria.push_back({names[i], std::move(values[i])});
  if (direction == "down" || direction == "Down") query.direction = Direction::kDown;
  else if (direction == "up" || direction == "Up") query.direction = Direction::kUp;
  else throw py::value_error("direction must be \"down\" or \"up\"");
  if (!start.is_none()) {
    auto at = py::reinterpret_borrow<py::sequence>(start);
    if (at.size() > 3) throw py::value_error("start is (type, object, property)");
    // Filled in order from a sequence of up to three items; fields beyond its length keep the
    // query's defaults. A start of (2, 0) sets start_type to 3 and start_object to 1 and leaves
    // start_property alone.
    int16_t* fields[] = {&query.start_type, &query.start_object, &query.start_property};
    for (size_t i = 0; i < at.size(); ++i) {
      const long long index = at[i].cast<long long>();
      // Unlike other indexes here, a start does not count from the end when negative.
      if (index < 0) throw py::value_error("a start index is 0 or more");
      *fields[i] = Position16(index + 1);
    }
  }
  // The result is the 1-based property position, with 0 for no match.
  const int16_t found = Unlocked(self, [&](clsKestrum& store) { return store.Search(query); });
  if (found == 0) return py::none();
  clsKestrum& store = *self.store;
  py::object hit = py::module_::import("tavelind._hit").attr("Hit");
  // Search returns the property position alone, so the type and object are read from the cursor,
  // which the search has set to the match. Nothing may move the cursor between the two. Each
  // position is lowered by one for Python.
  return hit(store.CurrentTypeIndex() - 1, store.CurrentObjectIndex() - 1, found - 1, Current(self));
}

// Without an object index it copies a whole type; with one, a single object inside its own type.
// `to` follows list.insert, and leaving it out puts the copy at the end: with three types the
// target is 4.
py::object Copy(StoreHandle& self, py::handle type_index, py::handle object_index, py::handle to) {
  clsKestrum& store = self.Checked();
  const int n = store.TypeCount();
  const int t = Index(type_index, n);
  if (object_index.is_none()) {
    const int target = to.is_none() ? n + 1 : InsertPosition(to.cast<long long>(), n);
    // Copying adds a member, so a full store is refused first. Past this test n + 1 is within the
    // limit, and narrowing the target cannot throw.
    if (n >= kMaxCount) throw OverflowError();
    Unlocked(self, [&](clsKestrum& s) {
      return s.Copy(Scope::kWholeType, Narrow(t), 0, Narrow(target), 0);
    });
    return TypeAt(self, target);
  }
  // From here `to` counts objects of type t, not types.
  const int m = store.types().Item(t).objects().Count();
  const int o = Index(object_index, m);
  const int target = to.is_none() ? m + 1 : InsertPosition(to.cast<long long>(), m);
  // The same limit, applied to the objects of this one type.
  if (m >= kMaxCount) throw OverflowError();
  Unlocked(self, [&](clsKestrum& s) {
    return s.Copy(Scope::kOneObject, Narrow(t), Narrow(o), 0, Narrow(target));
  });
  // Fetched by position because the cursor may not name the copy.
  return ObjectAt(self, t, target);
}

// `to` goes through Index, not InsertPosition: a move adds nothing, so the target must be an
// existing position and one past the end raises IndexError. With four types, move(0, to=-1) moves
// type 1 to position 4.
py::object Move(StoreHandle& self, py::handle type_index, py::handle object_index, py::handle to) {
  clsKestrum& store = self.Checked();
  const int n = store.TypeCount();
  const int t = Index(type_index, n);
  if (object_index.is_none()) {
    const int target = Index(to, n);
    WithFaults(self, [&](clsKestrum& s) {
      return s.Move(Scope::kWholeType, Narrow(t), 0, Narrow(target), 0);
    });
    // The moved type is looked up at its target, so the caller gets a handle to the type it moved.
    return TypeAt(self, target);
  }
  const int m = store.types().Item(t).objects().Count();
  const int o = Index(object_index, m);
  // Counted among the m objects of the same type; this form does not take an object to another
  // type.
  const int target = Index(to, m);
  WithFaults(self, [&](clsKestrum& s) {
    return s.Move(Scope::kOneObject, Narrow(t), Narrow(o), 0, Narrow(target));
  });
  return ObjectAt(self, t, target);
}

// Each element holds its object, so the list stays valid when the type is edited afterwards. The
// iterators depend on that.
std::vector<Ref<clsObject>> MembersOf(const ObjectType& type) {
  std::vector<Ref<clsObject>> members;
  const auto objects = type.objects();
  members.reserve(static_cast<size_t>(objects.Count()));
  for (int o = 1; o <= objects.Count(); ++o) members.emplace_back(&Mutable(objects.Item(o)));
  return members;
}

// The new object at 1-based `position` of a type, filled from `properties`.
py::object AddObject(TypeHandle& self, int type_position, int position, py::handle properties) {
  clsKestrum& store = *self.store;
  // Both tests are needed: inserting at position 1 of a full type has a position in range, yet
  // would still pass the limit. They come before AddNew, so a refusal adds nothing.
  if (position > kMaxCount || self.type->objects().Count() >= kMaxCount) throw OverflowError();
  store.AddNew(Narrow(type_position), Narrow(position));
  // Relies on AddNew having made the new object the current one; there is no other link between
  // the two calls.
  FillObject(*store.clsObject(), properties);
  return WrapObject(store.clsObject(), self.store);
}

void BindViews(py::module_& module) {
  py::class_<ObjectIterator>(module, "_ObjectIterator")
      .def("__iter__", [](ObjectIterator& self) -> ObjectIterator& { return self; })
      .def("__next__", [](ObjectIterator& self) {
        // Tested on each step, because an iterator can be handed to another thread after it was
        // made.
        self.store->CheckThread();
        if (self.next >= self.members.size()) throw py::stop_iteration();
        // Also returns objects deleted since the iterator was made, because the list still holds
        // them.
        return WrapObject(self.members[self.next++], self.store);
      });
  py::class_<TypeIterator>(module, "_TypeIterator")
      .def("__iter__", [](TypeIterator& self) -> TypeIterator& { return self; })
      .def("__next__", [](TypeIterator& self) {
        self.store->CheckThread();
        if (self.next >= self.members.size()) throw py::stop_iteration();
        // The type may have left the store since; its handle then reports an index of None.
        return TypeHandle{self.store, self.members[self.next++]};
      });

  py::class_<TypeHandle>(module, "Type", "One type: a sequence of objects, indexed from 0.")
      .def("__len__",
           [](TypeHandle& self) {
             self.store->CheckThread();
             return self.type->objects().Count();
           })
      .def("__getitem__",
           [](TypeHandle& self, py::handle index) {
             self.store->CheckThread();
             // Reads through the type itself, without its position, so it still works on a type
             // that has left the store.
             const auto objects = self.type->objects();
             const StoredObject& object = objects.Item(Index(index, objects.Count()));
             return WrapObject(Ref<clsObject>(&Mutable(object)), self.store);
           })
      .def("__delitem__",
           [](TypeHandle& self, py::handle index) {
             int t = 0;
             // Deletion addresses the object by type and object position, so the type must still
             // be in the store, unlike for reading.
             Live(self, &t);
             const int o = Index(index, self.type->objects().Count());
             self.store->Delete(Narrow(t), Narrow(o));
           })
      .def("__iter__",
           [](TypeHandle& self) {
             self.store->CheckThread();
             // The members are gathered now, so deleting or adding objects inside the loop does
             // not disturb the walk.
             return ObjectIterator{self.store, MembersOf(*self.type)};
           })
      .def("append",
           [](TypeHandle& self, py::handle properties) {
             int t = 0;
             Live(self, &t);
             // One past the last object: a type with two objects gets the new one at position 3.
             return AddObject(self, t, self.type->objects().Count() + 1, properties);
           },
           py::arg("properties") = py::none(), "Adds an object at the end; returns it.")
      .def("insert",
           [](TypeHandle& self, long long index, py::handle properties) {
             int t = 0;
             Live(self, &t);
             // Clamped like list.insert, so an index that is out of range adds at an end instead
             // of raising.
             return AddObject(self, t, InsertPosition(index, self.type->objects().Count()), properties);
           },
           py::arg("index"), py::arg("properties") = py::none())
      .def("values",
           [](TypeHandle& self) {
             int t = 0;
             // The rows are read by type position, so a type outside the store raises ValueError
             // here, although len() and indexing still work on it.
             Live(self, &t);
             return TypeValueRows(*self.store, Narrow(t));
           },
           "Every object's values, a list per object, in one read.")
      .def("names",
           [](TypeHandle& self) {
             int t = 0;
             Live(self, &t);
             return TypeNameRows(*self.store, Narrow(t));
           },
           "Every object's property names, a list per object.")
      .def("set_values",
           [](TypeHandle& self, py::handle rows) {
             int t = 0;
             // Looked up on this call, so the rows go to this type even if it was moved since the
             // handle was made.
             Live(self, &t);
             SetTypeValueRows(*self.store, Narrow(t), rows);
           },
           py::arg("rows"),
           "Writes every object's values: a row per object, as long as its property count.")
      .def_property_readonly("index",
                             [](TypeHandle& self) -> py::object {
                               // Does not use Live, because a type that has left the store should
                               // answer None here, not raise.
                               self.store->CheckThread();
                               const int t = PositionOfType(*self.store, self.type.get());
                               if (t == 0) return py::none();
                               return py::int_(t - 1);
                             },
                             "The type's position (0-based), or None once it left the store.")
      .def("__eq__",
           [](const TypeHandle& self, py::handle other) {
             // Two handles are equal when they name the same type, wherever it now stands;
             // __hash__ uses the same pointer.
             return py::isinstance<TypeHandle>(other) &&
                    other.cast<const TypeHandle&>().type.get() == self.type.get();
           })
      .def("__hash__", [](const TypeHandle& self) { return reinterpret_cast<uintptr_t>(self.type.get()); })
      .def("__repr__", [](TypeHandle& self) {
        self.store->CheckThread();
        // Copes with a type outside the store, so printing a stale handle raises no ValueError.
        const int t = PositionOfType(*self.store, self.type.get());
        return "<tavelind.Type " + (t == 0 ? std::string("outside the store") : "at " + std::to_string(t - 1)) +
               ", " + std::to_string(self.type->objects().Count()) + " objects>";
      });

  py::class_<TypesHandle>(module, "Types", "A store's types: a sequence indexed from 0.")
      .def("__len__",
           [](TypesHandle& self) {
             self.store->CheckThread();
             return self.store->TypeCount();
           })
      .def("__getitem__",
           [](TypesHandle& self, py::handle index) {
             self.store->CheckThread();
             // The index is tested against the present count, so a bad one raises IndexError
             // before Item is called.
             const ObjectType& type = self.store->types().Item(Index(index, self.store->TypeCount()));
             return TypeHandle{self.store, Ref<ObjectType>(&Mutable(type))};
           })
      .def("__delitem__",
           [](TypesHandle& self, py::handle index) {
             self.store->CheckThread();
             // An object position of 0 stands for the type as a whole, so the type goes with its
             // objects.
             self.store->Delete(Narrow(Index(index, self.store->TypeCount())), 0);
           })
      .def("__iter__",
           [](TypesHandle& self) {
             self.store->CheckThread();
             // Collects and holds the types up front, as TypeIterator expects; types added during
             // the loop are not visited.
             TypeIterator it{self.store, {}};
             const auto types = self.store->types();
             for (int t = 1; t <= types.Count(); ++t) it.members.emplace_back(&Mutable(types.Item(t)));
             return it;
           })
      .def("append",
           [](TypesHandle& self) {
             self.store->CheckThread();
             const int n = self.store->TypeCount();
             // Refused before the store is called, so a full store stays unchanged and n + 1 fits
             // 16 bits below.
             if (n >= kMaxCount) throw OverflowError();
             self.store->AddNew(Narrow(n + 1), 0);
             // TypeAt takes a store handle, so a temporary one is made around the same store.
             return TypeAt(StoreHandle{self.store}, n + 1);
           },
           "Adds an empty type at the end; returns it.")
      .def("insert",
           [](TypesHandle& self, long long index) {
             self.store->CheckThread();
             const int n = self.store->TypeCount();
             if (n >= kMaxCount) throw OverflowError();
             // Lies between 1 and n + 1, and the type is then found at that same position.
             const int at = InsertPosition(index, n);
             self.store->AddNew(Narrow(at), 0);
             return TypeAt(StoreHandle{self.store}, at);
           },
           py::arg("index"));
}

}  // namespace

void BindStore(py::module_& module) {
  // The view classes are registered before Store, so pybind11 already knows them by their Python
  // names when it writes the signatures of Store's methods.
  BindViews(module);
  // Default for optional value arguments: one that is left out arrives as this object and not as
  // None, which a caller may pass as a value.
  py::object missing = py::module_::import("tavelind._kinds").attr("Missing");
  py::class_<StoreHandle> store(module, "Store", "An in-memory store of typed objects.");
  store
      .def(py::init([](const std::string& faults) {
             Ref<clsKestrum> created = clsKestrum::Create();
             // An unknown name throws here, so no Store is built with a mode the caller did not
             // ask for.
             created->SetFaultMode(FaultModeOf(faults));
             return StoreHandle{std::move(created)};
           }),
           py::arg("faults") = "box")
      .def_property(
          "faults", [](StoreHandle& self) { return FaultModeName(self.Checked().GetFaultMode()); },
          [](StoreHandle& self, const std::string& mode) {
            self.Checked().SetFaultMode(FaultModeOf(mode));
          },
          "What an anticipated fault does: \"box\", \"raise\" or \"quiet\".")
      // The cursor and the latest fault.
      .def_property_readonly("ErrorCode",
                             [](StoreHandle& self) { return self.Checked().ErrorCode(); })
      .def_property_readonly("TypeCount",
                             [](StoreHandle& self) { return self.Checked().TypeCount(); })
      .def_property_readonly(
          "CurrentTypeObjectsCount",
          [](StoreHandle& self) { return self.Checked().CurrentTypeObjectsCount(); })
      .def_property_readonly("CurrentTypeIndex",
                             [](StoreHandle& self) { return self.Checked().CurrentTypeIndex(); })
      .def_property_readonly("CurrentObjectIndex",
                             [](StoreHandle& self) { return self.Checked().CurrentObjectIndex(); })
      .def_property(
          "clsObject",
          [](StoreHandle& self) {
            // Called for the thread test; the returned reference is not needed.
            self.Checked();
            return Current(self);
          },
          [](StoreHandle& self, const py::object& object) {
            clsKestrum& checked = self.Checked();
            // None clears the current object by passing a null Ref.
            if (object.is_none()) return checked.clsObject(Ref<clsObject>());
            auto& handle = object.cast<ObjectHandle&>();
            // The object is tested as well as the store, because it may have been made on another
            // thread.
            handle.object->CheckThread();
            checked.clsObject(handle.object);
          })
      .def(
          "AddNew",
          [](StoreHandle& self, long long t, long long o) {
            // Positions reach the store unshifted, so they count from 1, unlike in the Python
            // forms further down. Position16 runs inside the call, after Checked, so a wrong
            // thread is reported before an overflow.
            return WithFaults(
                self, [&](clsKestrum& s) { return s.AddNew(Position16(t), Position16(o)); });
          },
          py::arg("TypeIndex") = 0, py::arg("ObjectIndex") = 0)
      .def(
          "Choose",
          [](StoreHandle& self, long long t, long long o, py::handle point_to_nothing) {
            // Converted before the store is entered, so a value that cannot be converted leaves
            // the cursor where it was.
            const Variant nothing = ToVariant(point_to_nothing);
            return WithFaults(self, [&](clsKestrum& s) {
              return s.Choose(Position16(t), Position16(o), nothing);
            });
          },
          py::arg("TypeIndex") = 0, py::arg("ObjectIndex") = 0, py::arg("PointToNothing") = missing)
      .def(
          "Delete",
          [](StoreHandle& self, long long t, long long o) {
            return WithFaults(
                self, [&](clsKestrum& s) { return s.Delete(Position16(t), Position16(o)); });
          },
          py::arg("TypeIndex") = 0, py::arg("ObjectIndex") = 0)
      .def(
          "Search",
          [](StoreHandle& self, py::handle item, py::handle name, long long t, long long o,
             long long p, py::handle direction, py::handle item2, py::handle name2,
             py::handle item3, py::handle name3) {
            // All Python values become C++ ones here, while the interpreter lock is held; the
            // lambda below runs without it and may use nothing else.
            const Variant first = ToVariant(item), second = ToVariant(item2),
                          third = ToVariant(item3);
            const std::u16string n1 = Units(name), n2 = Units(name2), n3 = Units(name3),
                                 d = Units(direction);
            return Unlocked(self, [&](clsKestrum& s) {
              return s.Search(first, n1, Position16(t), Position16(o), Position16(p), d, second, n2,
                              third, n3);
            });
          },
          py::arg("ObjectMatchedItem"), py::arg("ObjectItem") = "", py::arg("StartTypeIndex") = 0,
          py::arg("StartObjectIndex") = 0, py::arg("StartPropertyIndex") = 0,
          py::arg("Direction") = "", py::arg("SecondObjectMatchedItem") = missing,
          py::arg("SecondObjectItem") = "", py::arg("ThirdObjectMatchedItem") = missing,
          py::arg("ThirdObjectItem") = "")
      .def(
          "Copy",
          [](StoreHandle& self, long long st, long long so, long long tt, long long to,
             py::handle option) {
            // Read before Unlocked gives up the lock, since it looks into a Python str.
            const std::u16string units = Units(option);
            return Unlocked(self, [&](clsKestrum& s) {
              return s.Copy(Position16(st), Position16(so), Position16(tt), Position16(to), units);
            });
          },
          py::arg("SourceTypeIndex") = 0, py::arg("SourceObjectIndex") = 0,
          py::arg("TargetTypeIndex") = 0, py::arg("TargetObjectIndex") = 0,
          py::arg("CopyOption") = "")
      .def(
          "Move",
          [](StoreHandle& self, long long st, long long so, long long tt, long long to,
             py::handle option) {
            const std::u16string units = Units(option);
            // Keeps the interpreter lock, unlike Copy, which runs through Unlocked.
            return WithFaults(self, [&](clsKestrum& s) {
              return s.Move(Position16(st), Position16(so), Position16(tt), Position16(to), units);
            });
          },
          py::arg("SourceTypeIndex") = 0, py::arg("SourceObjectIndex") = 0,
          py::arg("TargetTypeIndex") = 0, py::arg("TargetObjectIndex") = 0,
          py::arg("MoveOption") = "")
      .def(
          "UseSearchIndex", [](StoreHandle& self, bool on) { self.Checked().UseSearchIndex(on); },
          py::arg("on"))
      .def_property_readonly("UsesSearchIndex",
                             [](StoreHandle& self) { return self.Checked().UsesSearchIndex(); })
      // The current object's members, on the store as the cursor names it.
      .def_property(
          "CurrentObjectPropertyCount",
          [](StoreHandle& self) { return CurrentOf(self).CurrentObjectPropertyCount(); },
          [](StoreHandle& self, long long count) {
            // Raises ValueError when there is no current object, and then the count is not looked
            // at.
            CurrentOf(self).CurrentObjectPropertyCount(Position16(count));
          })
      .def(
          "GetPropertyValue",
          [](StoreHandle& self, long long index) {
            return Current(self).attr("GetPropertyValue")(index);
          },
          py::arg("PropertyIndex") = 0)
      .def(
          "SetPropertyValue",
          [](StoreHandle& self, py::handle value, long long index) {
            // Called for its tests: without it, a store with no current object would reach None in
            // the next line and fail with an AttributeError instead of a ValueError. Going through
            // the Object wrapper reuses its conversion and range tests.
            CurrentOf(self);
            Current(self).attr("SetPropertyValue")(value, index);
          },
          py::arg("PropertyValue"), py::arg("PropertyIndex") = 0)
      .def(
          "GetPropertyName",
          [](StoreHandle& self, long long index) {
            // The same guard as in SetPropertyValue: no current object is a ValueError.
            CurrentOf(self);
            return Current(self).attr("GetPropertyName")(index);
          },
          py::arg("PropertyIndex") = 0)
      .def(
          "SetPropertyName",
          [](StoreHandle& self, py::handle name, long long index) {
            // Guards the line below, where Current would otherwise give None.
            CurrentOf(self);
            Current(self).attr("SetPropertyName")(name, index);
          },
          py::arg("PropertyNameValue"), py::arg("PropertyIndex") = 0)
      // The Python forms.
      .def_property_readonly("error_code",
                             [](StoreHandle& self) { return self.Checked().ErrorCode(); })
      .def_property(
          "current",
          [](StoreHandle& self) {
            self.Checked();
            return Current(self);
          },
          [](StoreHandle& self, py::object object) { py::cast(&self).attr("clsObject") = object; },
          "The current object (the cursor's), or None.")
      .def_property_readonly("types",
                             [](StoreHandle& self) {
                               self.Checked();
                               // A light view made on each access; two of them on one store show
                               // the same types.
                               return TypesHandle{self.store};
                             })
      .def(
          "objects",
          [](StoreHandle& self) {
            clsKestrum& store = self.Checked();
            // Holds every object of the store at once, so edits during the loop do not affect the
            // walk; the cost is one reference per object, taken up front.
            ObjectIterator it{self.store, {}};
            const auto types = store.types();
            for (int t = 1; t <= types.Count(); ++t) {
              auto members = MembersOf(types.Item(t));
              // Appended type by type, so the walk goes through all objects of the first type,
              // then the second, and so on.
              it.members.insert(it.members.end(), members.begin(), members.end());
            }
            return it;
          },
          "Every object, type by type, as the store holds them now.")
      .def_property(
          "use_search_index", [](StoreHandle& self) { return self.Checked().UsesSearchIndex(); },
          [](StoreHandle& self, bool on) { self.Checked().UseSearchIndex(on); })
      .def("search", &Search, py::arg("criteria"), py::arg("direction") = "down",
           py::arg("start") = py::none())
      .def("copy", &Copy, py::arg("type_index"), py::arg("object_index") = py::none(),
           py::arg("to") = py::none())
      .def("move", &Move, py::arg("type_index"), py::arg("object_index") = py::none(),
           py::kw_only(), py::arg("to"));
  // Adds the file, bytes and JSON methods to this same class, which is why `store` was kept as a
  // variable.
  BindPersistence(store);
}

}  // namespace tavelind::python

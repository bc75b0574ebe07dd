/*
 * Lets Python use automation objects by member name. A LateBound wraps an IDispatch pointer;
 * reading an attribute resolves the name to a Member, then either reads the property at once or
 * returns a BoundMember that waits for arguments. Member calls, reads and writes meet in
 * LateBound::Invoke, which lays out the arguments, releases the interpreter lock for the foreign
 * call, then copies by-reference results back or raises the failure. Objects without IDispatch are
 * held as OpaqueUnknown, which can be compared and passed on. RegisterObjects publishes the three
 * wrapper classes to Python.
 */
#include "dispatch_object.h"

#include <climits>
#include <sstream>
#include <utility>
#include <vector>

#include "automation/runtime.h"
#include "automation/values.h"
#include "enumeration.h"
#include "errors.h"
#include "objects.h"
#include "strings.h"
#include "value_kinds.h"
#include "variants.h"

namespace automation_python {

namespace {

constexpr DISPID kDispidNewEnum = -4;
constexpr LCID kLcid = 0;
// Both flags together let the object decide whether the id names a method or a property with
// parameters, as the caller's syntax is the same for both.
constexpr WORD kCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// More than four characters are needed, so "____" is not special, and neither is "_NewEnum" with
// its single underscore.
bool IsSpecialName(const std::string& name) {
  return name.size() > 4 && name.compare(0, 2, "__") == 0 &&
         name.compare(name.size() - 2, 2, "__") == 0;
}

// False for a Member that Resolve built from a bare id. Nothing is then known of how it may be
// used, and callers have to try it out.
bool Described(const Member& m) { return m.method || m.get || m.put || m.put_ref; }

// The status of an AutomationError being raised, or 0 for any other exception.
uint32_t StatusOf(py::error_already_set& e) {
  if (!e.matches(Kinds().automation_error)) return 0;
  return e.value().attr("hresult").cast<uint32_t>();
}

// The statuses by which a read without arguments shows that the member is a method or needs
// arguments. Attribute access then hands out a BoundMember instead of an error.
bool MeansNotAProperty(uint32_t status) {
  return status == static_cast<uint32_t>(DISP_E_MEMBERNOTFOUND) ||
         status == static_cast<uint32_t>(DISP_E_BADPARAMCOUNT) ||
         status == static_cast<uint32_t>(DISP_E_PARAMNOTOPTIONAL);
}

// The arguments of one Invoke, in DISPPARAMS order: the named ones first (the
// value of a property put foremost), then the positional ones last to first.
// A by-reference argument is a VT_BYREF | VT_VARIANT pointing at a cell
// of its own, read back after the call.
class Arguments {
 public:
  // The reserve is essential: by-reference slots hold pointers to elements of cells_, and a
  // reallocation would leave them dangling. One cell for each argument is the most that can be
  // needed, provided each slot is set once.
  Arguments(size_t count) : values_(count) { cells_.reserve(count); }
  ~Arguments() {
    // The references point into cells_; clearing them must not follow them.
    for (size_t slot : by_ref_slots_) automation::InitVariant(&values_[slot]);
  }
  // A copy's slots would still point into the cells of the original.
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  // Fills one slot. For a ByRef, its current value goes into a new cell, and the slot is marked as
  // a reference after that conversion, so a conversion that throws leaves no half-made reference
  // behind.
  void Set(size_t slot, py::handle value) {
    if (py::isinstance(value, Kinds().by_ref)) {
      cells_.emplace_back();
      ToVariant(value.attr("value"), &cells_.back());
      VARIANT& reference = values_[slot];
      reference.pvarVal = &cells_.back();
      reference.vt = VT_BYREF | VT_VARIANT;
      by_ref_slots_.push_back(slot);
      by_refs_.push_back(py::reinterpret_borrow<py::object>(value));
      return;
    }
    ToVariant(value, &values_[slot]);
  }
  // Types the slot as an object without giving it a pointer. Invoke uses this for None in a put by
  // reference, where the value has to go out as an object.
  void SetNothing(size_t slot) { values_[slot].vt = VT_DISPATCH; }

  // What the call left in each by-reference cell goes to its ByRef.
  void ReadBack() {
    // Set appends to cells_ and by_refs_ together, so one index serves both, whatever slots the
    // arguments occupy.
    for (size_t i = 0; i < by_refs_.size(); ++i) {
      by_refs_[i].attr("value") = FromVariant(cells_[i]);
    }
  }
  VARIANT* data() { return values_.data(); }

 private:
  // The slots as DISPPARAMS sees them, with by-reference ones pointing into cells_.
  std::vector<automation::UniqueVariant> values_;
  std::vector<automation::UniqueVariant> cells_;
  std::vector<size_t> by_ref_slots_;
  // Holds the Python ByRef objects until their values are written back.
  std::vector<py::object> by_refs_;
};

// A key of obj[...] as the arguments it stands for.
py::args KeyArguments(py::handle key) {
  // Python passes obj[1, 2] as the single key (1, 2), which becomes two arguments; obj[5] becomes
  // one.
  if (PyTuple_Check(key.ptr())) return py::reinterpret_borrow<py::args>(key);
  py::tuple one(1);
  one[0] = key;
  // The release gives up the tuple's reference and the steal takes it over, so the count stays
  // balanced.
  return py::reinterpret_steal<py::args>(one.release());
}

// Holds an object that offers no IDispatch, together with the address that identifies it for
// comparison and hashing.
class OpaqueUnknown {
 public:
  AUTOMATION_CALLS_FOREIGN explicit OpaqueUnknown(automation::ComPtr<IUnknown> unknown)
      : unknown_(std::move(unknown)) {
    // An object answers a query for IUnknown with the same pointer each time, whichever interface
    // is asked, so that address can tell whether two wrappers hold one object. If the query fails,
    // the held pointer itself serves.
    IUnknown* identity = nullptr;
    if (SUCCEEDED(unknown_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) &&
        identity != nullptr) {
      identity_ = reinterpret_cast<uintptr_t>(identity);
      // The address is kept as a mere number; unknown_ is what keeps the object alive.
      identity->Release();
    } else {
      identity_ = reinterpret_cast<uintptr_t>(unknown_.get());
    }
  }
  IUnknown* get() const { return unknown_.get(); }
  uintptr_t identity() const { return identity_; }

 private:
  automation::ComPtr<IUnknown> unknown_;
  uintptr_t identity_;
};

}  // namespace

// Takes over the given reference, records the object's identity and looks up its type's members.
// type_ may be empty, and the methods here test it before use.
AUTOMATION_CALLS_FOREIGN LateBound::LateBound(automation::ComPtr<IDispatch> dispatch)
    : dispatch_(std::move(dispatch)) {
  IUnknown* identity = nullptr;
  if (SUCCEEDED(dispatch_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) &&
      identity != nullptr) {
    // The object is alive while we hold it, so the address stays its own.
    identity_ = reinterpret_cast<uintptr_t>(identity);
    identity->Release();
  } else {
    identity_ = reinterpret_cast<uintptr_t>(dispatch_.get());
  }
  type_ = MembersOf(dispatch_.get());
}

// Looks in the type information first, then among ids learned earlier, and asks the object itself
// last. Keys are lowered, so "Colour" and "colour" find the same entry. A Member from the last two
// sources carries an id and nothing else, which is what Described detects.
AUTOMATION_CALLS_FOREIGN Member LateBound::Resolve(const std::string& name) {
  const std::string key = Lowered(name);
  if (type_) {
    if (const Member* member = type_->Find(key)) return *member;
  }
  if (const auto it = extra_ids_.find(key); it != extra_ids_.end()) {
    Member member;
    member.id = it->second;
    return member;
  }
  std::u16string units = UnitsFromString(py::str(name));
  // GetIDsOfNames takes mutable pointers, so units is not const, and it must outlive the call.
  LPOLESTR names[] = {units.data()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, kLcid, &id);
  // Python expects AttributeError for a missing member; hasattr, for one, answers False on it and
  // lets other exceptions through.
  if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) {
    const std::string type = type_ ? type_->type_name() : std::string("automation.Object");
    throw py::attribute_error("'" + type + "' object has no member '" + name + "'");
  }
  if (FAILED(hr)) RaiseStatus(hr, "cannot look up the member '" + name + "'");
  // Stored after success alone, so a name that was not found is asked for again next time.
  extra_ids_.emplace(key, id);
  Member member;
  member.id = id;
  return member;
}

// Asks for the ids of keyword arguments. Parameter names have meaning only within a member, so the
// member's name goes first in the array and the parameters follow in the order of kwargs.
AUTOMATION_CALLS_FOREIGN std::vector<DISPID> LateBound::NamedArgumentIds(
    const std::string& member_name, const py::kwargs& kwargs) {
  std::vector<std::u16string> units;
  std::vector<std::string> spelled;
  units.push_back(UnitsFromString(py::str(member_name)));
  for (auto item : kwargs) {
    spelled.push_back(py::cast<std::string>(item.first));
    units.push_back(UnitsFromString(item.first));
  }
  std::vector<LPOLESTR> names;
  names.reserve(units.size());
  // Pointers are taken once units is complete: while it grew, its strings could move and take
  // short texts stored inside them along.
  for (auto& u : units) names.push_back(u.data());
  std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
  const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names.data(),
                                              static_cast<UINT>(names.size()), kLcid, ids.data());
  if (FAILED(hr)) {
    std::string unknown;
    for (size_t i = 1; i < ids.size(); ++i) {
      // Entry 0 is the member, so ids[i] belongs to spelled[i - 1]. Ids still unknown tell which
      // keywords to name in the error.
      if (ids[i] == DISPID_UNKNOWN) unknown += (unknown.empty() ? "" : ", ") + spelled[i - 1];
    }
    RaiseStatus(hr, unknown.empty()
                        ? "cannot name the arguments of '" + member_name + "'"
                        : "'" + member_name + "' has no parameter named " + unknown);
  }
  // Drops the member's own id, leaving one id for each keyword in the order in which Invoke fills
  // the slots.
  ids.erase(ids.begin());
  return ids;
}

// Performs one call and returns its converted result. For two positional arguments a, b and a
// keyword c, total is 3 and named is 1, so the slots hold c, b, a and named_ids holds the id of c.
// For obj[1, 2] = v they hold v, 2, 1, with DISPID_PROPERTYPUT as the one named id.
AUTOMATION_CALLS_FOREIGN py::object LateBound::Invoke(DISPID id, WORD flags,
                                                      const std::string& member_name,
                                                      const py::args& args,
                                                      const py::kwargs& kwargs,
                                                      py::handle put_value) {
  // A null handle means that no value is being put; Python's None is a real handle and is put like
  // other values.
  const bool put = put_value.ptr() != nullptr;
  const size_t positional = args.size();
  const size_t named = kwargs.size() + (put ? 1 : 0);
  const size_t total = positional + named;
  std::vector<DISPID> named_ids;
  // The value of a put has to be named by this id, for a put by reference too, and it comes before
  // the keyword ids to match slot 0.
  if (put) named_ids.push_back(DISPID_PROPERTYPUT);
  if (!kwargs.empty()) {
    std::vector<DISPID> ids = NamedArgumentIds(member_name, kwargs);
    named_ids.insert(named_ids.end(), ids.begin(), ids.end());
  }
  Arguments arguments(total);
  size_t slot = 0;
  if (put) {
    if ((flags & DISPATCH_PROPERTYPUTREF) != 0 && put_value.is_none()) {
      arguments.SetNothing(slot++);
    } else {
      arguments.Set(slot++, put_value);
    }
  }
  // Walks kwargs in the same order as NamedArgumentIds did, which is what pairs each value with
  // its id.
  for (auto item : kwargs) arguments.Set(slot++, item.second);
  for (size_t i = 0; i < positional; ++i) arguments.Set(total - 1 - i, args[i]);

  DISPPARAMS params{arguments.data(), named_ids.empty() ? nullptr : named_ids.data(),
                    static_cast<UINT>(total), static_cast<UINT>(named)};
  automation::UniqueVariant result;
  automation::UniqueExcepInfo excep;
  UINT arg_err = UINT_MAX;
  HRESULT hr;
  {
    // Other Python threads can run during the foreign call. The block ends before the result is
    // examined, because raising and converting need the lock again.
    py::gil_scoped_release unlocked;
    hr = dispatch_->Invoke(id, IID_NULL, kLcid, flags, &params, put ? nullptr : &result, &excep,
                           &arg_err);
  }
  if (FAILED(hr)) {
    std::optional<int> arg_index;
    // These statuses may come with the slot at fault. Slots run backwards, so with total 3 and
    // named 1, slot 2 is argument 0 and slot 1 is argument 1. Slots below named are keywords or
    // the put value and get no index, and neither does the starting value UINT_MAX, which means
    // that the object reported no slot.
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND || hr == DISP_E_OVERFLOW) &&
        arg_err >= named && arg_err < total) {
      arg_index = static_cast<int>(total - 1 - arg_err);
    }
    RaiseInvokeFailure(hr, excep, arg_index);
  }
  // Comes before the result's conversion, so the ByRef objects have their new values even if that
  // conversion throws. After a failed call they keep their old ones.
  arguments.ReadBack();
  return FromVariant(result);
}

// Chooses between a put by value and a put by reference. With type information the member's own
// abilities decide; without it, objects are tried by reference first and other values go by value.
void LateBound::SetAttribute(const std::string& name, py::handle value) {
  const Member member = Resolve(name);
  // None counts as an object when the member can be set by reference alone, as it then stands for
  // no object.
  const bool object =
      DispatchOf(value) != nullptr || UnknownOf(value) != nullptr ||
      (value.is_none() && member.put_ref && !member.put);
  WORD flags;
  if (Described(member)) {
    if (!member.put && !member.put_ref) {
      throw py::attribute_error("'" + name + "' cannot be set: it is " +
                                (member.method ? "a method" : "a read-only property"));
    }
    // A member with both kinds takes objects by reference and plain values by value; one with a
    // single kind gets that kind whatever the value is.
    flags = member.put_ref && (object || !member.put) ? DISPATCH_PROPERTYPUTREF
                                                      : DISPATCH_PROPERTYPUT;
    Invoke(member.id, flags, name, py::args(), py::kwargs(), value);
    return;
  }
  if (!object) {
    Invoke(member.id, DISPATCH_PROPERTYPUT, name, py::args(), py::kwargs(), value);
    return;
  }
  try {
    Invoke(member.id, DISPATCH_PROPERTYPUTREF, name, py::args(), py::kwargs(), value);
  } catch (py::error_already_set& e) {
    // This status alone means that there is no put by reference, so the plain put is tried. Other
    // errors come from the set itself and are passed on.
    if (StatusOf(e) != static_cast<uint32_t>(DISP_E_MEMBERNOTFOUND)) throw;
    Invoke(member.id, DISPATCH_PROPERTYPUT, name, py::args(), py::kwargs(), value);
  }
}

// Asks the object for its enumerator by the reserved id, without a name lookup, and wraps it as a
// Python iterator. A missing member becomes TypeError, Python's usual answer for something that
// cannot be iterated.
py::object LateBound::Iterate() {
  py::object source;
  try {
    source = Invoke(kDispidNewEnum, kCall, "_NewEnum", py::args(), py::kwargs());
  } catch (py::error_already_set& e) {
    if (StatusOf(e) != static_cast<uint32_t>(DISP_E_MEMBERNOTFOUND)) throw;
    throw py::type_error("the object is not a collection: it has no _NewEnum");
  }
  // The enumerator may arrive as either kind of wrapper. The pointer is borrowed from source,
  // which stays alive until the Enumerator is built.
  IUnknown* unknown = UnknownOf(source);
  if (unknown == nullptr) unknown = DispatchOf(source);
  return py::cast(new Enumerator(unknown), py::return_value_policy::take_ownership);
}

// Without type information the list is empty, although names may still resolve through
// GetIDsOfNames.
py::list LateBound::Names() const {
  py::list names;
  if (type_) {
    for (const std::string& name : type_->names()) names.append(name);
  }
  return names;
}

std::string LateBound::Repr() const {
  std::ostringstream text;
  text << "<automation.Object " << (type_ && !type_->type_name().empty() ? type_->type_name()
                                                                         : "(no type information)")
       << " at 0x" << std::hex << identity_ << ">";
  return text.str();
}

// A member known to be a property is invoked as a read; methods and undescribed members get both
// flags, so that the object can choose.
py::object BoundMember::Call(const py::args& args, const py::kwargs& kwargs) {
  LateBound& owner = owner_.cast<LateBound&>();
  const WORD flags = Described(member_) && !member_.method ? DISPATCH_PROPERTYGET : kCall;
  return owner.Invoke(member_.id, flags, name_, args, kwargs);
}

// Gives obj.Item[3] the same meaning as obj.Item(3); a tuple key spreads into several arguments.
py::object BoundMember::GetItem(py::handle key) {
  LateBound& owner = owner_.cast<LateBound&>();
  const WORD flags = Described(member_) && !member_.method ? DISPATCH_PROPERTYGET : kCall;
  return owner.Invoke(member_.id, flags, name_, KeyArguments(key), py::kwargs());
}

// For obj.Item[2] = 5 the key becomes the positional argument and 5 the put value, so Invoke fills
// the slots with 5, 2.
void BoundMember::SetItem(py::handle key, py::handle value) {
  LateBound& owner = owner_.cast<LateBound&>();
  owner.Invoke(member_.id, DISPATCH_PROPERTYPUT, name_, KeyArguments(key), py::kwargs(), value);
}

std::string BoundMember::Repr() const {
  return "<automation member " + name_ + " of " + owner_.cast<LateBound&>().Repr() + ">";
}

// The caller keeps its own reference, so one is added for the ComPtr to take over. Python then
// owns the new LateBound and deletes it with the wrapper.
py::object WrapDispatch(IDispatch* borrowed) {
  if (borrowed == nullptr) return py::none();
  borrowed->AddRef();
  automation::ComPtr<IDispatch> owned(borrowed);
  return py::cast(new LateBound(std::move(owned)), py::return_value_policy::take_ownership);
}

// Prefers the full wrapper when the object turns out to support IDispatch. The query has already
// added the reference which that wrapper takes over; the opaque wrapper needs an AddRef of its
// own.
AUTOMATION_CALLS_FOREIGN py::object WrapUnknown(IUnknown* borrowed) {
  if (borrowed == nullptr) return py::none();
  IDispatch* dispatch = nullptr;
  if (SUCCEEDED(borrowed->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) &&
      dispatch != nullptr) {
    return py::cast(new LateBound(automation::ComPtr<IDispatch>(dispatch)),
                    py::return_value_policy::take_ownership);
  }
  borrowed->AddRef();
  return py::cast(new OpaqueUnknown(automation::ComPtr<IUnknown>(borrowed)),
                  py::return_value_policy::take_ownership);
}

// Null means that the value is not a LateBound, which callers use as a type test. No reference is
// added here, so the value must outlive the use of the pointer.
IDispatch* DispatchOf(py::handle value) {
  if (!py::isinstance<LateBound>(value)) return nullptr;
  return value.cast<LateBound&>().dispatch();
}

IUnknown* UnknownOf(py::handle value) {
  if (!py::isinstance<OpaqueUnknown>(value)) return nullptr;
  return value.cast<OpaqueUnknown&>().get();
}

// A name that starts with a brace is read as a class id in text form, anything else as a program
// identifier.
py::object CreateObject(const std::string& name) {
  std::u16string text = UnitsFromString(py::str(name));
  CLSID clsid{};
  HRESULT hr = !text.empty() && text.front() == u'{' ? CLSIDFromString(text.c_str(), &clsid)
                                                    : CLSIDFromProgID(text.c_str(), &clsid);
  if (FAILED(hr)) RaiseStatus(hr, "no class is registered as '" + name + "'");
  automation::ComPtr<IDispatch> dispatch;
  {
    // Creating the object may run foreign code for a while, so the lock is given up until the call
    // returns.
    py::gil_scoped_release unlocked;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          dispatch.put_void());
  }
  if (FAILED(hr) || !dispatch) {
    // A creation that reports success but yields no pointer is raised as E_NOINTERFACE, since its
    // own status would not say that anything failed.
    RaiseStatus(FAILED(hr) ? hr : E_NOINTERFACE, "cannot create an object of '" + name + "'");
  }
  return py::cast(new LateBound(std::move(dispatch)), py::return_value_policy::take_ownership);
}

void RegisterObjects(py::module_& module) {
  py::class_<LateBound>(module, "Object",
                        "A late-bound automation object: its members by name, through IDispatch.")
      // Every name but the special ones is a member: looked up here first,
      // which spares the failed ordinary lookup that __getattr__ would follow.
      .def("__getattribute__",
           [](py::object self, py::str py_name) -> py::object {
             const std::string name = py_name;
             // Names such as __class__ and __dir__ must reach Python's own lookup, or the wrapper
             // would stop working as a Python object.
             if (IsSpecialName(name)) {
               PyObject* found = PyObject_GenericGetAttr(self.ptr(), py_name.ptr());
               if (found == nullptr) throw py::error_already_set();
               return py::reinterpret_steal<py::object>(found);
             }
             LateBound& object = self.cast<LateBound&>();
             const Member member = object.Resolve(name);
             if (Described(member)) {
               // A property that needs no arguments is read at once, so obj.Count gives the value.
               // One with required parameters, like a method, becomes a BoundMember.
               if (member.get && member.get_required == 0) {
                 return object.Invoke(member.id, DISPATCH_PROPERTYGET, name, py::args(),
                                      py::kwargs());
               }
               if (!member.method && !member.get) {
                 throw py::attribute_error("'" + name + "' is a write-only property");
               }
               return py::cast(BoundMember(self, name, member));
             }
             // No type information: a property when a read without
             // arguments succeeds, else a method.
             try {
               return object.Invoke(member.id, DISPATCH_PROPERTYGET, name, py::args(),
                                    py::kwargs());
             } catch (py::error_already_set& e) {
               // Other failures are real errors of the read and are not taken as a sign of a
               // method.
               if (!MeansNotAProperty(StatusOf(e))) throw;
             }
             return py::cast(BoundMember(self, name, member));
           })
      .def("__setattr__", [](LateBound& self, const std::string& name,
                             py::object value) { self.SetAttribute(name, std::move(value)); })
      .def("__call__",
           [](LateBound& self, const py::args& args, const py::kwargs& kwargs) {
             // Calling or indexing the object itself addresses its default member, DISPID_VALUE;
             // there is no name to look up, hence the empty one.
             return self.Invoke(DISPID_VALUE, kCall, "", args, kwargs);
           })
      .def("__getitem__",
           [](LateBound& self, py::object key) {
             return self.Invoke(DISPID_VALUE, kCall, "", KeyArguments(std::move(key)),
                                py::kwargs());
           })
      .def("__setitem__",
           [](LateBound& self, py::object key, py::object value) {
             self.Invoke(DISPID_VALUE, DISPATCH_PROPERTYPUT, "", KeyArguments(std::move(key)),
                         py::kwargs(), std::move(value));
           })
      .def("__iter__", &LateBound::Iterate)
      .def("__dir__", &LateBound::Names)
      .def("__eq__",
           [](const LateBound& self, const py::object& other) -> py::object {
             // NotImplemented lets Python ask the other operand before it settles on unequal.
             if (!py::isinstance<LateBound>(other))
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             // Separate wrappers of one object compare equal, and __hash__ uses the same number,
             // so they also act as one dictionary key.
             return py::bool_(self.identity() == other.cast<LateBound&>().identity());
           })
      .def("__hash__",
           [](const LateBound& self) { return std::hash<uintptr_t>()(self.identity()); })
      .def("__repr__", &LateBound::Repr);

  py::class_<BoundMember>(module, "Member",
                          "A method or a property with parameters, waiting for its arguments.")
      .def("__call__", &BoundMember::Call)
      .def("__getitem__", &BoundMember::GetItem)
      .def("__setitem__", &BoundMember::SetItem)
      .def("__repr__", &BoundMember::Repr);

  // Offers no member access, for want of IDispatch; UnknownOf gets the pointer back out when the
  // object is used as a value.
  py::class_<OpaqueUnknown>(module, "Unknown",
                            "An automation object without IDispatch, to be passed on as it is.")
      .def("__eq__",
           [](const OpaqueUnknown& self, const py::object& other) -> py::object {
             if (!py::isinstance<OpaqueUnknown>(other))
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(self.identity() == other.cast<OpaqueUnknown&>().identity());
           })
      .def("__hash__",
           [](const OpaqueUnknown& self) { return std::hash<uintptr_t>()(self.identity()); })
      .def("__repr__", [](const OpaqueUnknown& self) {
        std::ostringstream text;
        text << "<automation.Unknown at 0x" << std::hex << self.identity() << ">";
        return text.str();
      });
}

}  // namespace automation_python

// automation.Object: a late-bound object over IDispatch. Members are found
// by name (without regard to ASCII case; DISPIDs kept per type and per
// object), told apart as properties and methods by the type information,
// and called through Invoke with positional, named, left-out and
// by-reference arguments.
#ifndef TAVELIND_PYTHON_AUTOMATION_DISPATCH_OBJECT_H_
#define TAVELIND_PYTHON_AUTOMATION_DISPATCH_OBJECT_H_

#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include <pybind11/pybind11.h>

#include "automation/owners.h"
#include "type_members.h"

namespace automation_python {

namespace py = pybind11;

class LateBound {
 public:
  explicit LateBound(automation::ComPtr<IDispatch> dispatch);

  IDispatch* dispatch() const { return dispatch_.get(); }
  // The object's identity: its IUnknown, the same for all its interfaces.
  uintptr_t identity() const { return identity_; }

  // The member called `name`; AttributeError when the object has none.
  Member Resolve(const std::string& name);

  // One Invoke. `args` are positional, `kwargs` named (by parameter name,
  // for the member `member_name`); for a property put `put_value` is the
  // value, sent as the DISPID_PROPERTYPUT argument.
  py::object Invoke(DISPID id, WORD flags, const std::string& member_name, const py::args& args,
                    const py::kwargs& kwargs, py::handle put_value = py::handle());

  void SetAttribute(const std::string& name, py::handle value);
  py::object Iterate();
  py::list Names() const;
  std::string Repr() const;

 private:
  std::vector<DISPID> NamedArgumentIds(const std::string& member_name, const py::kwargs& kwargs);

  automation::ComPtr<IDispatch> dispatch_;
  uintptr_t identity_ = 0;
  std::shared_ptr<const TypeMembers> type_;
  // Names the type information does not list, as GetIDsOfNames answered.
  std::unordered_map<std::string, DISPID> extra_ids_;
};

// A method or a property with parameters of a late-bound object, waiting
// for its arguments: obj.AddNew(1, 1), obj.Item[2].
class BoundMember {
 public:
  BoundMember(py::object owner, std::string name, Member member)
      : owner_(std::move(owner)), name_(std::move(name)), member_(member) {}
  py::object Call(const py::args& args, const py::kwargs& kwargs);
  py::object GetItem(py::handle key);
  void SetItem(py::handle key, py::handle value);
  std::string Repr() const;

 private:
  py::object owner_;
  std::string name_;
  Member member_;
};

void RegisterObjects(py::module_& module);

// automation.Dispatch(name): a new object of the class with that program
// identifier or "{CLSID}".
py::object CreateObject(const std::string& name);

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_DISPATCH_OBJECT_H_

// What an object's type information says of its members: each name's
// DISPID and whether it is a property (read, written, set to an object) or
// a method, read once per type and shared by every object of that type.
#ifndef TAVELIND_PYTHON_AUTOMATION_TYPE_MEMBERS_H_
#define TAVELIND_PYTHON_AUTOMATION_TYPE_MEMBERS_H_

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pybind11/pybind11.h>

#include "automation/interfaces.h"

namespace automation_python {

struct Member {
  DISPID id = DISPID_UNKNOWN;
  bool method = false;
  bool get = false;
  bool put = false;
  bool put_ref = false;
  // Parameters a property read needs (a parameterised property's indices).
  int get_required = 0;
};

class TypeMembers {
 public:
  // Null when the name is not among the type's members.
  const Member* Find(std::string_view lowered_name) const;
  // The members' names as the type spells them, hidden ones left out.
  const std::vector<std::string>& names() const { return names_; }
  const std::string& type_name() const { return type_name_; }

 private:
  friend std::shared_ptr<const TypeMembers> ReadTypeMembers(ITypeInfo* info);
  std::unordered_map<std::string, Member> members_;
  std::vector<std::string> names_;
  std::string type_name_;
};

// The members of the object's type, from the cache when another object of
// the same type was read before; null when the object has no type
// information (callers then go by GetIDsOfNames alone).
std::shared_ptr<const TypeMembers> MembersOf(IDispatch* object);

// ASCII letters in lower case: member names match without regard to them.
std::string Lowered(std::string_view name);

}  // namespace automation_python

#endif  // TAVELIND_PYTHON_AUTOMATION_TYPE_MEMBERS_H_

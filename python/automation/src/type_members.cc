#include "type_members.h"

#include <cstring>
#include <map>

#include "automation/owners.h"
#include "automation/runtime.h"
#include "strings.h"

namespace automation_python {

namespace {

// Member flags: restricted and hidden members are not offered by dir().
constexpr WORD kFuncRestricted = 0x1;
constexpr WORD kFuncHidden = 0x40;
// A type's bases are followed this deep at most: a type library that names
// a type as its own base is not followed for ever.
constexpr int kMaxBaseDepth = 16;

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const {
    return std::memcmp(&a, &b, sizeof a) < 0;
  }
};

// Every type read so far, by its GUID: a type's members do not change
// while a program runs. Reached with the interpreter lock held.
std::map<GUID, std::shared_ptr<const TypeMembers>, GuidLess>& Cache() {
  static auto* cache = new std::map<GUID, std::shared_ptr<const TypeMembers>, GuidLess>();
  return *cache;
}

std::string Utf8(BSTR text) {
  return py::cast<std::string>(StringFromUnits(text == nullptr ? u"" : text, SysStringLen(text)));
}

class TypeAttr {
 public:
  AUTOMATION_CALLS_FOREIGN explicit TypeAttr(ITypeInfo* info) : info_(info) {
    if (FAILED(info->GetTypeAttr(&attr_))) attr_ = nullptr;
  }
  AUTOMATION_CALLS_FOREIGN ~TypeAttr() {
    if (attr_ != nullptr) info_->ReleaseTypeAttr(attr_);
  }
  TypeAttr(const TypeAttr&) = delete;
  TypeAttr& operator=(const TypeAttr&) = delete;
  const TYPEATTR* get() const { return attr_; }

 private:
  ITypeInfo* info_;
  TYPEATTR* attr_ = nullptr;
};

bool IsBaseInterface(const GUID& guid) { return guid == IID_IDispatch || guid == IID_IUnknown; }

struct Collected {
  std::unordered_map<std::string, Member> members;
  std::vector<std::string> names;
};

AUTOMATION_CALLS_FOREIGN void Collect(ITypeInfo* info, int depth, Collected& into) {
  TypeAttr attr(info);
  if (attr.get() == nullptr || IsBaseInterface(attr.get()->guid)) return;
  for (UINT i = 0; i < attr.get()->cFuncs; ++i) {
    FUNCDESC* desc = nullptr;
    if (FAILED(info->GetFuncDesc(i, &desc)) || desc == nullptr) continue;
    const FUNCDESC copy = *desc;
    info->ReleaseFuncDesc(desc);
    automation::UniqueBstr name;
    UINT count = 0;
    if (FAILED(info->GetNames(copy.memid, name.put(), 1, &count)) || count == 0) continue;
    const std::string spelled = Utf8(name.get());
    const std::string key = Lowered(spelled);
    auto [it, fresh] = into.members.try_emplace(key);
    Member& member = it->second;
    if (fresh) {
      member.id = copy.memid;
      if ((copy.wFuncFlags & (kFuncRestricted | kFuncHidden)) == 0) into.names.push_back(spelled);
    } else if (member.id != copy.memid) {
      continue;  // a base's member of the same name, hidden by the derived one
    }
    switch (copy.invkind) {
      case INVOKE_FUNC: member.method = true; break;
      case INVOKE_PROPERTYGET:
        member.get = true;
        // cParamsOpt of -1 means a last parameter taking any number.
        member.get_required = copy.cParams - (copy.cParamsOpt > 0 ? copy.cParamsOpt : 0);
        if (copy.cParamsOpt < 0) member.get_required = copy.cParams - 1;
        break;
      case INVOKE_PROPERTYPUT: member.put = true; break;
      case INVOKE_PROPERTYPUTREF: member.put_ref = true; break;
    }
  }
  if (depth >= kMaxBaseDepth) return;
  for (UINT i = 0; i < attr.get()->cImplTypes; ++i) {
    HREFTYPE ref = 0;
    automation::ComPtr<ITypeInfo> base;
    if (FAILED(info->GetRefTypeOfImplType(i, &ref)) ||
        FAILED(info->GetRefTypeInfo(ref, base.put())) || !base) {
      continue;
    }
    Collect(base.get(), depth + 1, into);
  }
}

}  // namespace

std::string Lowered(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

const Member* TypeMembers::Find(std::string_view lowered_name) const {
  const auto it = members_.find(std::string(lowered_name));
  return it == members_.end() ? nullptr : &it->second;
}

AUTOMATION_CALLS_FOREIGN std::shared_ptr<const TypeMembers> ReadTypeMembers(ITypeInfo* info) {
  Collected collected;
  Collect(info, 0, collected);
  auto members = std::make_shared<TypeMembers>();
  members->members_ = std::move(collected.members);
  members->names_ = std::move(collected.names);
  automation::UniqueBstr name;
  if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr))) {
    members->type_name_ = Utf8(name.get());
  }
  return members;
}

AUTOMATION_CALLS_FOREIGN std::shared_ptr<const TypeMembers> MembersOf(IDispatch* object) {
  UINT count = 0;
  if (FAILED(object->GetTypeInfoCount(&count)) || count == 0) return nullptr;
  automation::ComPtr<ITypeInfo> info;
  if (FAILED(object->GetTypeInfo(0, 0, info.put())) || !info) return nullptr;
  GUID guid{};
  {
    TypeAttr attr(info.get());
    if (attr.get() == nullptr) return nullptr;
    guid = attr.get()->guid;
  }
  const bool cacheable = guid != IID_NULL;
  if (cacheable) {
    if (const auto it = Cache().find(guid); it != Cache().end()) return it->second;
  }
  std::shared_ptr<const TypeMembers> members = ReadTypeMembers(info.get());
  if (cacheable) Cache().emplace(guid, members);
  return members;
}

}  // namespace automation_python

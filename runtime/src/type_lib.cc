// The type library object, and building one from a server description.
#include "type_lib.h"

#include <dlfcn.h>

#include <new>

namespace automation::internal {

namespace {

// The length is passed along, so an empty name gives an empty string, not null.
BSTR AllocText(const std::u16string& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// VT_USERDEFINED is only accepted as a kind here; IsValidDescription checks the interface it
// refers to.
bool IsParamType(VARTYPE vt) {
  switch (vt) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN:
    case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8:
    case VT_UI8: case VT_INT: case VT_UINT: case VT_USERDEFINED:
      return true;
    default:
      return false;
  }
}

// BuildTypeLib and TypeInfo index arrays and narrow offsets without further checks, relying on
// what is refused here. Loosening a rule means looking at the code that depends on it.
bool IsValidDescription(const AutomationLibraryDesc& library) {
  if (library.name == nullptr || (library.type_count > 0 && library.types == nullptr)) return false;
  for (uint16_t t = 0; t < library.type_count; ++t) {
    const AutomationTypeDesc& type = library.types[t];
    if (type.name == nullptr) return false;
    if (type.kind == TKIND_COCLASS) {
      // -1 means a coclass has no default interface. Any other value must be the index of a
      // dispatch type, and the range is tested before types[d] is read.
      const int16_t d = type.default_interface;
      if (d != -1 && (d < 0 || d >= library.type_count || library.types[d].kind != TKIND_DISPATCH))
        return false;
      continue;
    }
    if (type.kind != TKIND_DISPATCH) return false;
    if (type.member_count > 0 && type.members == nullptr) return false;
    for (uint16_t m = 0; m < type.member_count; ++m) {
      const AutomationMemberDesc& member = type.members[m];
      // The first seven slots, 0 to 6, belong to IUnknown and IDispatch. The upper limit keeps
      // slot * 8 within a SHORT in GetFuncDesc, and a full table of 4096 * 8 = 32768 bytes within
      // a WORD.
      if (member.name == nullptr || member.slot < 7 || member.slot >= 4096) return false;
      if (member.invoke_kind != INVOKE_FUNC && member.invoke_kind != INVOKE_PROPERTYGET &&
          member.invoke_kind != INVOKE_PROPERTYPUT && member.invoke_kind != INVOKE_PROPERTYPUTREF)
        return false;
      if (member.param_count > 0 && member.params == nullptr) return false;
      for (uint16_t p = 0; p < member.param_count; ++p) {
        const AutomationParamDesc& param = member.params[p];
        // GetFuncDesc sets aside two pool entries per type description, so a third pointer level
        // would run past the pool.
        if (!IsParamType(param.vt) || param.indirection > 2) return false;
        if (param.vt == VT_USERDEFINED &&
            (param.interface_index < 0 || param.interface_index >= library.type_count ||
             library.types[param.interface_index].kind != TKIND_DISPATCH))
          return false;
        // The [retval] parameter is the last, and a pointer to the result.
        if ((param.flags & PARAMFLAG_FRETVAL) &&
            (p + 1 != member.param_count || param.indirection == 0))
          return false;
      }
    }
  }
  return true;
}

}  // namespace

TypeLib::TypeLib(std::u16string name, GUID libid, WORD major, WORD minor, LCID lcid, bool immortal)
    : immortal_(immortal), name_(std::move(name)), libid_(libid), major_(major), minor_(minor),
      lcid_(lcid) {}

TypeLib::~TypeLib() {
  // forget_ runs before anything is torn down, so it still sees a complete library object.
  if (forget_ != nullptr) forget_(this);
  // The type infos point into the description, which lives in the module.
  refs_table_.clear();
  // refs_table_ holds plain pointers into infos_, so it is emptied first. The module goes last,
  // since unloading it would leave the type infos' descriptions dangling.
  infos_.clear();
  if (module_ != nullptr) dlclose(module_);
}

HRESULT TypeLib::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITypeLib) {
    *out = static_cast<ITypeLib*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// An immortal library isn't counted at all: AddRef and Release return a constant 1 and never
// delete it.
ULONG TypeLib::AddRef() {
  if (immortal_) return 1;
  return ++refs_;
}

// Takes a reference only while another one still exists. A count that has reached zero is never
// raised again, because the object is then already being destroyed.
bool TypeLib::TryAddRef() {
  if (immortal_) return true;
  ULONG refs = refs_.load();
  // A failed exchange reloads `refs`, so the loop retries with the current count or stops at zero.
  // On success `refs` keeps the old, nonzero count, which makes the result true.
  while (refs != 0 && !refs_.compare_exchange_weak(refs, refs + 1)) {
  }
  return refs != 0;
}

ULONG TypeLib::Release() {
  if (immortal_) return 1;
  // The decrement's own result decides on deletion, so just one caller sees zero, and no member is
  // read after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The interface views of duals are left out of this count; they are reached through references
// instead.
UINT TypeLib::GetTypeInfoCount() { return listed_; }

HRESULT TypeLib::GetTypeInfo(UINT index, ITypeInfo** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // Listed types sit at the front of infos_, so a listed index is also a position there.
  if (index >= listed_) return TYPE_E_ELEMENTNOTFOUND;
  *out = infos_[index].get();
  (*out)->AddRef();
  return S_OK;
}

HRESULT TypeLib::GetTypeInfoType(UINT index, TYPEKIND* kind) {
  if (kind == nullptr) return E_INVALIDARG;
  if (index >= listed_) return TYPE_E_ELEMENTNOTFOUND;
  *kind = infos_[index]->shape().kind;
  return S_OK;
}

HRESULT TypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // Both views of a dual carry the same guid. Searching only the listed types makes the dispatch
  // view the answer.
  for (UINT i = 0; i < listed_; ++i)
    if (infos_[i]->shape().guid == guid) {
      *out = infos_[i].get();
      (*out)->AddRef();
      return S_OK;
    }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeLib::GetLibAttr(TLIBATTR** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = new (std::nothrow) TLIBATTR{libid_, lcid_, SYS_WIN64, major_, minor_, 0};
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

void TypeLib::ReleaseTLibAttr(TLIBATTR* attr) { delete attr; }

HRESULT TypeLib::GetTypeComp(ITypeComp** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT TypeLib::GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context,
                                  BSTR* help_file) {
  const std::u16string* text = nullptr;
  // Index -1 asks about the library itself; other negative values are refused before the cast to
  // UINT.
  if (index == -1) text = &name_;
  else if (index >= 0 && static_cast<UINT>(index) < listed_) text = &infos_[index]->shape().name;
  else return TYPE_E_ELEMENTNOTFOUND;
  if (name != nullptr) *name = AllocText(*text);
  if (doc != nullptr) *doc = nullptr;
  if (help_context != nullptr) *help_context = 0;
  if (help_file != nullptr) *help_file = nullptr;
  return S_OK;
}

HRESULT TypeLib::IsName(LPOLESTR name, ULONG, BOOL* found) {
  if (name == nullptr || found == nullptr) return E_INVALIDARG;
  *found = 0;
  // On a match the caller's buffer takes the spelling stored here.
  auto take = [&](const OLECHAR* stored) {
    // This counts on a match having the same length as the stored name: it copies up to the
    // caller's terminator and leaves that in place.
    for (size_t k = 0; name[k] != u'\0'; ++k) name[k] = stored[k];
    *found = 1;
    return S_OK;
  };
  // The first match wins, looking at a type's name, then each member followed by its parameters,
  // before the next type. Hidden [retval] parameters are searched too. No match still returns
  // S_OK, with *found at 0.
  for (UINT i = 0; i < listed_; ++i) {
    const TypeInfo& info = *infos_[i];
    if (EqualsAsciiNoCase(name, info.shape().name.c_str())) return take(info.shape().name.c_str());
    for (UINT m = 0; m < info.member_count(); ++m) {
      const AutomationMemberDesc& member = *info.member(m);
      if (EqualsAsciiNoCase(name, member.name)) return take(member.name);
      for (uint16_t p = 0; p < member.param_count; ++p)
        if (EqualsAsciiNoCase(name, member.params[p].name)) return take(member.params[p].name);
    }
  }
  return S_OK;
}

HRESULT TypeLib::FindName(LPOLESTR name, ULONG, ITypeInfo** infos, MEMBERID* ids, USHORT* found) {
  if (name == nullptr || infos == nullptr || ids == nullptr || found == nullptr)
    return E_INVALIDARG;
  // *found carries the size of the caller's arrays in and the number of matches out. Each info
  // stored has a reference that the caller must release.
  const USHORT capacity = *found;
  USHORT count = 0;
  auto add = [&](TypeInfo* info, MEMBERID id) {
    if (count >= capacity) return;
    info->AddRef();
    infos[count] = info;
    ids[count] = id;
    ++count;
  };
  for (UINT i = 0; i < listed_ && count < capacity; ++i) {
    TypeInfo* info = infos_[i].get();
    if (EqualsAsciiNoCase(name, info->shape().name.c_str())) {
      add(info, MEMBERID_NIL);
      // A type gives at most one entry: a match on its own name skips its members, and the first
      // matching member ends the search, so a property's get and put don't both appear.
      continue;
    }
    for (UINT m = 0; m < info->member_count(); ++m)
      if (EqualsAsciiNoCase(name, info->member(m)->name)) {
        add(info, info->member(m)->dispid);
        break;
      }
  }
  *found = count;
  return S_OK;
}

HREFTYPE TypeLib::AddType(TypeShape shape, bool listed) {
  // A listed type's index is its position in infos_; an unlisted one keeps the index its creator
  // put in the shape.
  shape.index = static_cast<UINT>(listed ? infos_.size() : shape.index);
  infos_.push_back(std::make_unique<TypeInfo>(this, std::move(shape)));
  // This counts everything in infos_ so far, so all listed types must be added before the first
  // unlisted one.
  if (listed) listed_ = static_cast<UINT>(infos_.size());
  // infos_ holds the objects by pointer, so the addresses stored here stay valid when the vector
  // grows.
  refs_table_.push_back(infos_.back().get());
  return static_cast<HREFTYPE>(refs_table_.size() - 1);
}

// The table takes no reference and the destructor releases none, so an imported info must outlive
// this library. IDispatch does, as its library is immortal.
HREFTYPE TypeLib::AddImport(ITypeInfo* info) {
  refs_table_.push_back(info);
  return static_cast<HREFTYPE>(refs_table_.size() - 1);
}

// The pointer is borrowed; a caller that hands it on must add a reference, as GetRefTypeInfo does.
ITypeInfo* TypeLib::Resolve(HREFTYPE ref) const {
  return ref < refs_table_.size() ? refs_table_[ref] : nullptr;
}

TypeLib* StandardLibrary() {
  // Built once, on first use, by the thread-safe initialization of a function-local static, and
  // never deleted.
  static TypeLib* const library = [] {
    auto* lib = new TypeLib(u"stdole", LIBID_stdole2, 2, 0, 0, /*immortal=*/true);
    TypeShape unknown;
    unknown.name = u"IUnknown";
    unknown.guid = IID_IUnknown;
    unknown.kind = TKIND_INTERFACE;
    unknown.flags = TYPEFLAG_FHIDDEN;
    unknown.vtable_bytes = 3 * 8;
    // IUnknown goes first because IDispatch needs its reference. The order also fixes the indexes:
    // IUnknown is 0 and IDispatch is 1.
    const HREFTYPE unknown_ref = lib->AddType(unknown, true);
    TypeShape dispatch;
    dispatch.name = u"IDispatch";
    dispatch.guid = IID_IDispatch;
    dispatch.kind = TKIND_INTERFACE;
    dispatch.flags = TYPEFLAG_FDISPATCHABLE;
    dispatch.vtable_bytes = 7 * 8;
    dispatch.impl_types = {unknown_ref};
    dispatch.impl_flags = {0};
    lib->AddType(dispatch, true);
    return lib;
  }();
  return library;
}

HRESULT BuildTypeLib(const AutomationLibraryDesc* library, TypeLib** out) {
  *out = nullptr;
  if (library == nullptr || !IsValidDescription(*library)) return E_INVALIDARG;
  auto* lib = new (std::nothrow) TypeLib(library->name, library->libid, library->major_version,
                                         library->minor_version, library->lcid, false);
  if (lib == nullptr) return E_OUTOFMEMORY;
  const uint16_t n = library->type_count;
  // Adding the types first and in order gives type t reference t, which interface_index and
  // default_interface rely on. With 3 types of which one is dual, the types are 0 to 2, the view 3
  // and IDispatch 4.
  for (uint16_t t = 0; t < n; ++t) {
    const AutomationTypeDesc& type = library->types[t];
    TypeShape shape;
    shape.name = type.name;
    shape.guid = type.guid;
    shape.kind = type.kind;
    shape.flags = type.flags;
    if (type.kind == TKIND_DISPATCH) {
      // The shape points into the caller's description, which therefore has to outlive the
      // library.
      shape.desc = &type;
      shape.vtable_bytes = 7 * 8;  // a dispatch view calls through IDispatch only
    }
    lib->AddType(std::move(shape), true);
  }
  // The interface views of the duals, then the import of IDispatch.
  std::vector<HREFTYPE> views(n, kNoRef);
  for (uint16_t t = 0; t < n; ++t) {
    const AutomationTypeDesc& type = library->types[t];
    if (type.kind != TKIND_DISPATCH || (type.flags & TYPEFLAG_FDUAL) == 0) continue;
    TypeShape view;
    view.name = type.name;
    view.guid = type.guid;
    view.kind = TKIND_INTERFACE;
    view.flags = type.flags;
    view.desc = &type;
    view.interface_view = true;
    view.index = t;
    // The table reaches one past the highest slot used, gaps included: members in slots 7 and 9
    // make 10 slots, or 80 bytes. With no members it is IDispatch's 7.
    uint16_t slots = 7;
    for (uint16_t m = 0; m < type.member_count; ++m)
      if (type.members[m].slot + 1 > slots) slots = static_cast<uint16_t>(type.members[m].slot + 1);
    view.vtable_bytes = static_cast<WORD>(slots * 8);
    views[t] = lib->AddType(std::move(view), false);
  }
  ITypeInfo* idispatch = nullptr;
  StandardLibrary()->GetTypeInfo(kStdIDispatch, &idispatch);
  const HREFTYPE dispatch_ref = lib->AddImport(idispatch);
  // Implemented types are filled in by a separate pass, as the references of the views and of
  // IDispatch are known only now.
  for (uint16_t t = 0; t < n; ++t) {
    const AutomationTypeDesc& type = library->types[t];
    TypeShape& shape = lib->Local(t)->mutable_shape();
    if (type.kind == TKIND_DISPATCH) {
      shape.impl_types = {dispatch_ref};
      shape.impl_flags = {0};
      // This is what GetRefTypeOfImplType returns for index 0xFFFFFFFF; it stays kNoRef for a type
      // that isn't dual.
      shape.dual_interface = views[t];
      if (views[t] != kNoRef) {
        TypeShape& view = lib->Local(views[t])->mutable_shape();
        view.impl_types = {dispatch_ref};
        view.impl_flags = {0};
      }
    } else if (type.default_interface >= 0) {
      // The default interface's index is already its reference. A coclass with -1 skips this and
      // implements nothing.
      shape.impl_types = {static_cast<HREFTYPE>(type.default_interface)};
      shape.impl_flags = {IMPLTYPEFLAG_FDEFAULT};
    }
  }
  *out = lib;
  return S_OK;
}

}  // namespace automation::internal

extern "C" HRESULT AutomationCreateTypeLib(const AutomationLibraryDesc* library, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  automation::internal::TypeLib* lib = nullptr;
  // BuildTypeLib clears its output before validating, so on failure the caller receives null along
  // with the error.
  const HRESULT hr = automation::internal::BuildTypeLib(library, &lib);
  *out = lib;
  return hr;
}

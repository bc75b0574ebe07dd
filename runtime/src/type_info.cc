// One type of a library: attributes, implemented interfaces, and the
// function descriptions of a dual interface in its two views.
#include <new>
#include <type_traits>

#include "type_lib.h"

namespace automation::internal {

namespace {

// A FUNCDESC with everything it points at, freed by ReleaseFuncDesc.
struct FuncDescBlock {
  FUNCDESC desc;  // first: the block's address is the FUNCDESC's
  // One element for each visible parameter, allocated apart from the block and freed with
  // delete[].
  ELEMDESC* params;
  // Storage for the pointed-at levels of the parameter and result types. The lptdesc links point
  // into this array, so they are never freed one by one.
  TYPEDESC* pool;
};
// ReleaseFuncDesc casts a FUNCDESC pointer back to its block, which is valid only while the struct
// is standard-layout and desc stays its first member.
static_assert(std::is_standard_layout_v<FuncDescBlock>);

// vt behind `indirection` pointers; the pointed-at descriptions come from the pool.
void FillTypeDesc(TYPEDESC* out, VARTYPE vt, unsigned indirection, HREFTYPE ref, TYPEDESC* pool,
                  size_t* used) {
  // Each pass turns the current description into a pointer and moves on to a fresh pool entry.
  // VT_BSTR with indirection 2 gives VT_PTR in out, VT_PTR in the first entry taken and VT_BSTR in
  // the second. The caller's `used` carries over between calls, so the chains of one function
  // never share an entry.
  while (indirection > 0) {
    out->vt = VT_PTR;
    out->lptdesc = &pool[(*used)++];
    out = out->lptdesc;
    --indirection;
  }
  out->vt = vt;
  if (vt == VT_USERDEFINED) out->hreftype = ref;
}

// Only the last parameter is examined; the count test keeps the index from wrapping when there are
// none.
bool HasRetval(const AutomationMemberDesc& m) {
  return m.param_count > 0 && (m.params[m.param_count - 1].flags & PARAMFLAG_FRETVAL) != 0;
}

// SysAllocString returns null for null text, so a missing name becomes an empty string here and a
// null result means that the allocation failed.
BSTR AllocText(const OLECHAR* text) { return SysAllocString(text != nullptr ? text : u""); }

}  // namespace

// The parameters a caller of this view sees. With three parameters, the last a retval, the
// interface view shows 3 and the dispatch view 2, where the retval becomes the function's result.
uint16_t TypeInfo::VisibleParams(const AutomationMemberDesc& m) const {
  return static_cast<uint16_t>(m.param_count - (!shape_.interface_view && HasRetval(m) ? 1 : 0));
}

// Returns the first member with the id. Where a property's get and put share one, the earlier in
// the list stands for both.
const AutomationMemberDesc* TypeInfo::FindMember(MEMBERID id) const {
  for (UINT i = 0; i < member_count(); ++i)
    if (member(i)->dispid == id) return member(i);
  return nullptr;
}

HRESULT TypeInfo::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITypeInfo) {
    *out = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Types have no count of their own: a reference to a type is a reference to its library, so
// holding any type keeps the whole library alive.
ULONG TypeInfo::AddRef() { return library_->AddRef(); }
ULONG TypeInfo::Release() { return library_->Release(); }

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** out) {
  if (out == nullptr) return E_INVALIDARG;
  // Value-initialized, so the fields not set below read as zero. ReleaseTypeAttr must free it, as
  // it pairs with this new.
  auto* attr = new (std::nothrow) TYPEATTR{};
  if (attr == nullptr) return E_OUTOFMEMORY;
  TLIBATTR* lib = nullptr;
  // The locale is the library's; if its attributes can't be had, lcid stays 0 and the call still
  // succeeds.
  if (SUCCEEDED(library_->GetLibAttr(&lib))) {
    attr->lcid = lib->lcid;
    library_->ReleaseTLibAttr(lib);
  }
  attr->guid = shape_.guid;
  attr->memidConstructor = MEMBERID_NIL;
  attr->memidDestructor = MEMBERID_NIL;
  attr->cbSizeInstance = sizeof(void*);
  attr->typekind = shape_.kind;
  attr->cFuncs = static_cast<WORD>(member_count());
  attr->cImplTypes = static_cast<WORD>(shape_.impl_types.size());
  attr->cbSizeVft = shape_.vtable_bytes;
  attr->cbAlignment = alignof(void*);
  attr->wTypeFlags = shape_.flags;
  attr->tdescAlias.vt = VT_EMPTY;
  *out = attr;
  return S_OK;
}

void TypeInfo::ReleaseTypeAttr(TYPEATTR* attr) { delete attr; }

HRESULT TypeInfo::GetTypeComp(ITypeComp** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (index >= member_count()) return TYPE_E_ELEMENTNOTFOUND;
  const AutomationMemberDesc& m = *member(index);
  const uint16_t visible = VisibleParams(m);
  const bool retval_is_result = !shape_.interface_view && HasRetval(m);

  auto* block = new (std::nothrow) FuncDescBlock{};
  if (block == nullptr) return E_OUTOFMEMORY;
  // Each type description needs at most two pointer levels from the pool.
  block->params = new (std::nothrow) ELEMDESC[visible > 0 ? visible : 1]{};
  // Two entries for each visible parameter and two for the result: three parameters get 8. A
  // deeper indirection would need a larger pool, since FillTypeDesc does not check the bound.
  block->pool = new (std::nothrow) TYPEDESC[2 * (size_t{visible} + 1)]{};
  // Either array may have failed alone; delete[] on null does nothing, so both can be released
  // without telling which.
  if (block->params == nullptr || block->pool == nullptr) {
    delete[] block->params;
    delete[] block->pool;
    delete block;
    return E_OUTOFMEMORY;
  }
  size_t used = 0;
  FUNCDESC& fd = block->desc;
  fd.memid = m.dispid;
  fd.lprgscode = nullptr;
  fd.lprgelemdescParam = visible > 0 ? block->params : nullptr;
  fd.funckind = shape_.interface_view ? FUNC_PUREVIRTUAL : FUNC_DISPATCH;
  fd.invkind = m.invoke_kind;
  fd.callconv = CC_STDCALL;
  fd.cParams = static_cast<SHORT>(visible);
  fd.cParamsOpt = 0;
  // A byte offset into the vtable at eight bytes a slot: slot 7 is at 56.
  fd.oVft = static_cast<SHORT>(m.slot * 8);
  fd.cScodes = 0;
  // A collection's enumerator is for the script engines, not for browsers.
  fd.wFuncFlags = m.dispid == DISPID_NEWENUM ? FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN : 0;
  for (uint16_t p = 0; p < visible; ++p) {
    const AutomationParamDesc& param = m.params[p];
    FillTypeDesc(&block->params[p].tdesc, param.vt, param.indirection,
                 static_cast<HREFTYPE>(param.interface_index), block->pool, &used);
    block->params[p].paramdesc.wParamFlags = param.flags;
    block->params[p].paramdesc.pparamdescex = nullptr;
    // Counted over the visible parameters only, so a retval hidden from the dispatch view never
    // adds to it.
    if (param.flags & PARAMFLAG_FOPT) ++fd.cParamsOpt;
  }
  if (retval_is_result) {
    const AutomationParamDesc& retval = m.params[m.param_count - 1];
    // The retval parameter points at where the result is stored, so the result's type has one
    // level less: a VT_BSTR parameter with indirection 1 is described as a plain VT_BSTR result.
    FillTypeDesc(&fd.elemdescFunc.tdesc, retval.vt, retval.indirection - 1u,
                 static_cast<HREFTYPE>(retval.interface_index), block->pool, &used);
  } else {
    // Without a retval to show, a dispatch method returns nothing, while a vtable method returns
    // its HRESULT.
    fd.elemdescFunc.tdesc.vt = shape_.interface_view ? VT_HRESULT : VT_VOID;
  }
  *out = &block->desc;
  return S_OK;
}

void TypeInfo::ReleaseFuncDesc(FUNCDESC* desc) {
  if (desc == nullptr) return;
  auto* block = reinterpret_cast<FuncDescBlock*>(desc);
  delete[] block->params;
  delete[] block->pool;
  delete block;
}

HRESULT TypeInfo::GetVarDesc(UINT, VARDESC** out) {
  if (out != nullptr) *out = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}

void TypeInfo::ReleaseVarDesc(VARDESC*) {}

HRESULT TypeInfo::GetNames(MEMBERID id, BSTR* names, UINT max_names, UINT* count) {
  if (names == nullptr || count == nullptr) return E_INVALIDARG;
  *count = 0;
  const AutomationMemberDesc* m = FindMember(id);
  if (m == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  const UINT visible = VisibleParams(*m);
  // Entry 0 is the member's name and entry k its parameter k - 1. A short array truncates the list
  // without an error: with three parameters and max_names 2, the caller gets the member and its
  // first parameter, and a count of 2. The caller owns the strings.
  for (UINT k = 0; k <= visible && k < max_names; ++k) {
    names[k] = AllocText(k == 0 ? m->name : m->params[k - 1].name);
    ++*count;
  }
  return S_OK;
}

HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* out) {
  if (out == nullptr) return E_INVALIDARG;
  if (index == 0xFFFFFFFFu) {
    // The dispatch view of a dual names its vtable view this way.
    if (shape_.dual_interface == kNoRef) return TYPE_E_ELEMENTNOTFOUND;
    *out = shape_.dual_interface;
    return S_OK;
  }
  if (index >= shape_.impl_types.size()) return TYPE_E_ELEMENTNOTFOUND;
  *out = shape_.impl_types[index];
  return S_OK;
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, INT* flags) {
  if (flags == nullptr) return E_INVALIDARG;
  if (index >= shape_.impl_flags.size()) return TYPE_E_ELEMENTNOTFOUND;
  *flags = shape_.impl_flags[index];
  return S_OK;
}

HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  // Set before any lookup, so that every id is defined even when the member's name is not found.
  for (UINT k = 0; k < count; ++k) ids[k] = DISPID_UNKNOWN;
  // Property get and put share a name and an id; the parameter names are
  // looked up among every member of that name.
  const AutomationMemberDesc* first = nullptr;
  for (UINT i = 0; i < member_count() && first == nullptr; ++i)
    if (EqualsAsciiNoCase(names[0], member(i)->name)) first = member(i);
  if (first == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = first->dispid;
  HRESULT hr = S_OK;
  for (UINT k = 1; k < count; ++k) {
    // The search ends at the first member that supplies the name; the break below leaves only the
    // parameter loop.
    for (UINT i = 0; i < member_count() && ids[k] == DISPID_UNKNOWN; ++i) {
      const AutomationMemberDesc& m = *member(i);
      if (m.dispid != first->dispid) continue;
      const uint16_t visible = VisibleParams(m);
      for (uint16_t p = 0; p < visible; ++p)
        if (EqualsAsciiNoCase(names[k], m.params[p].name)) {
          // A parameter's id is its zero-based position, so the second parameter gets 1.
          ids[k] = p;
          break;
        }
    }
    // One unknown name fails the call, but the loop goes on and the other ids are still filled in.
    if (ids[k] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TypeInfo::Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

HRESULT TypeInfo::GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context,
                                   BSTR* help_file) {
  const OLECHAR* text = nullptr;
  // MEMBERID_NIL asks about the type itself rather than a member.
  if (id == MEMBERID_NIL) {
    text = shape_.name.c_str();
  } else if (const AutomationMemberDesc* m = FindMember(id)) {
    text = m->name;
  } else {
    return TYPE_E_ELEMENTNOTFOUND;
  }
  if (name != nullptr) *name = AllocText(text);
  if (doc != nullptr) *doc = nullptr;
  if (help_context != nullptr) *help_context = 0;
  if (help_file != nullptr) *help_file = nullptr;
  return S_OK;
}

HRESULT TypeInfo::GetDllEntry(MEMBERID, INVOKEKIND, BSTR* dll, BSTR* name, WORD* ordinal) {
  if (dll != nullptr) *dll = nullptr;
  if (name != nullptr) *name = nullptr;
  if (ordinal != nullptr) *ordinal = 0;
  return E_NOTIMPL;
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = library_->Resolve(ref);
  if (*out == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  (*out)->AddRef();
  return S_OK;
}

HRESULT TypeInfo::AddressOfMember(MEMBERID, INVOKEKIND, void** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT TypeInfo::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Only a coclass has a class id to create from; for the other kinds the guid names something
  // else.
  if (shape_.kind != TKIND_COCLASS) return TYPE_E_WRONGTYPEKIND;
  return CoCreateInstance(shape_.guid, outer, CLSCTX_INPROC_SERVER, iid, out);
}

HRESULT TypeInfo::GetMops(MEMBERID, BSTR* mops) {
  if (mops != nullptr) *mops = nullptr;
  return E_NOTIMPL;
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** library, UINT* index) {
  // Either output may be omitted, but not both.
  if (library == nullptr && index == nullptr) return E_INVALIDARG;
  if (library != nullptr) {
    // The caller receives its own reference to the library and must release it.
    library_->AddRef();
    *library = library_;
  }
  if (index != nullptr) *index = shape_.index;
  return S_OK;
}

}  // namespace automation::internal

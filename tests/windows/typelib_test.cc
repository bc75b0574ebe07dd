// Loads the type library resource of Tavelind.dll with the system's
// LoadTypeLibEx and compares it with the library's one description: every
// identifier, DISPID, slot, parameter type and flag. Prints each difference
// and a closing count; exits non-zero on any difference.
//
//   typelib_test.exe PATH\Tavelind.dll
#include <cstdio>
#include <string>

#include "automation/owners.h"
#include "description.h"

namespace {

using ::automation::ComPtr;
using ::automation::UniqueBstr;
using tavelind::automation::kLibrary;

// Shared by every check in the run: both counts feed the closing line, and once the library has
// loaded g_failed alone decides the exit code.
int g_passed = 0;
int g_failed = 0;

// A failed check only prints and counts, so the run goes on and one pass can report many
// differences. Code after a failed check must therefore guard its own pointers.
void Check(bool ok, const std::string& what) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("FAILED: %s\n", what.c_str());
  }
}

// For messages only; comparisons use the UTF-16 text itself. Each code unit from 0x80 up becomes
// one '?', so a surrogate pair gives two, and a null pointer gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text)
    out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

std::u16string NameOf(ITypeInfo* info, MEMBERID id) {
  UniqueBstr name;
  // A failed lookup yields "?", which is no valid identifier, so the caller's name comparison
  // fails without an error path of its own.
  if (FAILED(info->GetDocumentation(id, name.put(), nullptr, nullptr, nullptr))) return u"?";
  return std::u16string(name.view());
}

bool SameIgnoringAsciiCase(const char16_t* a, const char16_t* b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

// A type library keeps one spelling per name whatever its case: the first
// the description gives it, as a member or a parameter.
std::u16string SpellingOf(const char16_t* name) {
  for (uint16_t t = 0; t < kLibrary.type_count; ++t) {
    const AutomationTypeDesc& type = kLibrary.types[t];
    for (uint16_t i = 0; i < type.member_count; ++i) {
      const AutomationMemberDesc& m = type.members[i];
      if (SameIgnoringAsciiCase(m.name, name)) return m.name;
      for (uint16_t p = 0; p < m.param_count; ++p)
        if (SameIgnoringAsciiCase(m.params[p].name, name)) return m.params[p].name;
    }
  }
  return name;
}

// Compares one parameter's TYPEDESC: `indirection` pointers, then the kind.
void CheckType(ITypeInfo* info, const TYPEDESC& type, const AutomationParamDesc& param,
               int indirection, const std::string& where) {
  const TYPEDESC* t = &type;
  int pointers = 0;
  // A BSTR* arrives as VT_PTR leading to VT_BSTR, which gives pointers 1 and leaves t at the BSTR.
  // The cap of 4 bounds the walk; a deeper chain leaves t on VT_PTR, and the kind check then sees
  // that.
  while (t->vt == VT_PTR && pointers < 4) {
    t = t->lptdesc;
    ++pointers;
  }
  Check(pointers == indirection, where + ": pointer depth");
  Check(t->vt == param.vt,
        where + ": type " + std::to_string(t->vt) + " vs " + std::to_string(param.vt));
  // hreftype is the active union member only for VT_USERDEFINED, and interface_index is read only
  // when the description has that kind too, so both sides must agree before either is used.
  if (t->vt == VT_USERDEFINED && param.vt == VT_USERDEFINED) {
    ComPtr<ITypeInfo> ref;
    TYPEATTR* attr = nullptr;
    // A reference handle has meaning only within the type info that produced it, so info must be
    // the one the TYPEDESC came from.
    const bool ok = SUCCEEDED(info->GetRefTypeInfo(t->hreftype, ref.put())) &&
                    SUCCEEDED(ref->GetTypeAttr(&attr));
    Check(ok && IsEqualGUID(attr->guid, kLibrary.types[param.interface_index].guid),
          where + ": referenced interface");
    if (attr != nullptr) ref->ReleaseTypeAttr(attr);
  }
}

// The interface half of a dual interface: the vtable slots. An interface
// that extends another holds only the members after its base's.
void CheckVtable(ITypeInfo* info, int16_t index) {
  const AutomationTypeDesc& type = kLibrary.types[index];
  const int16_t base_index = tavelind::automation::desc::BaseOf(index);
  const uint16_t first = base_index >= 0 ? kLibrary.types[base_index].member_count : 0;
  const GUID& base_iid = base_index >= 0 ? kLibrary.types[base_index].guid : IID_IDispatch;
  const std::string name = Narrow(type.name);
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return Check(false, name + ": no interface half");
  Check(attr->typekind == TKIND_INTERFACE, name + ": interface half kind");
  Check(IsEqualGUID(attr->guid, type.guid), name + ": IID");
  Check(attr->wTypeFlags == type.flags,
        name + ": interface flags " + std::to_string(attr->wTypeFlags));
  Check(attr->cFuncs == type.member_count - first, name + ": slot count");
  Check(attr->cbSizeVft == (7 + type.member_count) * sizeof(void*), name + ": vtable size");
  Check(attr->cImplTypes == 1, name + ": one base");
  const WORD count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);

  HREFTYPE base_ref = 0;
  ComPtr<ITypeInfo> base;
  TYPEATTR* base_attr = nullptr;
  const bool base_ok = SUCCEEDED(info->GetRefTypeOfImplType(0, &base_ref)) &&
                       SUCCEEDED(info->GetRefTypeInfo(base_ref, base.put())) &&
                       SUCCEEDED(base->GetTypeAttr(&base_attr));
  Check(base_ok && IsEqualGUID(base_attr->guid, base_iid), name + ": derives from its base");
  if (base_attr != nullptr) base->ReleaseTypeAttr(base_attr);

  for (WORD f = 0; f < count && first + f < type.member_count; ++f) {
    const AutomationMemberDesc& m = type.members[first + f];
    const std::string where =
        name + "." + Narrow(m.name) + " (slot " + std::to_string(m.slot) + ")";
    FUNCDESC* fd = nullptr;
    if (FAILED(info->GetFuncDesc(f, &fd))) {
      Check(false, where + ": missing");
      continue;
    }
    Check(fd->memid == m.dispid, where + ": DISPID");
    Check(fd->invkind == m.invoke_kind, where + ": invoke kind");
    Check(fd->oVft == m.slot * static_cast<int>(sizeof(void*)), where + ": slot");
    Check(fd->funckind == FUNC_PUREVIRTUAL, where + ": virtual");
    Check(fd->callconv == CC_STDCALL, where + ": calling convention");
    Check(fd->elemdescFunc.tdesc.vt == VT_HRESULT, where + ": returns a status");
    Check(fd->cParams == m.param_count, where + ": parameter count");
    int optional = 0;
    for (SHORT p = 0; p < fd->cParams && p < m.param_count; ++p) {
      const AutomationParamDesc& param = m.params[p];
      const std::string at = where + " parameter " + Narrow(param.name);
      const ELEMDESC& e = fd->lprgelemdescParam[p];
      CheckType(info, e.tdesc, param, param.indirection, at);
      Check(e.paramdesc.wParamFlags == param.flags,
            at + ": flags " + std::to_string(e.paramdesc.wParamFlags));
      if (param.flags & PARAMFLAG_FOPT) ++optional;
    }
    Check(fd->cParamsOpt == optional, where + ": optional count");
    Check(NameOf(info, fd->memid) == SpellingOf(m.name), where + ": name");
    if (const char16_t* help = tavelind::automation::desc::HelpOf(index, m.name)) {
      UniqueBstr doc;
      Check(SUCCEEDED(info->GetDocumentation(fd->memid, nullptr, doc.put(), nullptr, nullptr)) &&
                doc.view() == help,
            where + ": help text");
    }
    info->ReleaseFuncDesc(fd);
  }
}

// The dispatch half: what late-bound callers see.
void CheckDispatch(ITypeInfo* info, int16_t index) {
  const AutomationTypeDesc& type = kLibrary.types[index];
  const std::string name = Narrow(type.name);
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return Check(false, name + ": no type attributes");
  Check(IsEqualGUID(attr->guid, type.guid), name + ": IID");
  // Wine presents the dispatch half of a dual interface without the
  // automation-compatible flag, which the interface half carries, so that
  // one flag is not required of this half.
  Check((attr->wTypeFlags | TYPEFLAG_FOLEAUTOMATION) == type.flags,
        name + ": dispatch flags " + std::to_string(attr->wTypeFlags));
  // The dispatch half of a dual interface lists the seven IUnknown and IDispatch functions before
  // the members.
  Check(attr->cFuncs == 7 + type.member_count, name + ": IDispatch members and its own");
  const WORD count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  // Function 7 is members[0]. Inherited members are part of this list, so no base offset is needed
  // as it is in CheckVtable.
  for (WORD f = 7; f < count && f - 7 < type.member_count; ++f) {
    const AutomationMemberDesc& m = type.members[f - 7];
    const std::string where = name + "." + Narrow(m.name) + " (dispatch)";
    FUNCDESC* fd = nullptr;
    if (FAILED(info->GetFuncDesc(f, &fd))) {
      Check(false, where + ": missing");
      continue;
    }
    // This half shows a retval parameter as the return type and drops it from the parameter list.
    // Only the last parameter can be one, and param_count is tested first so that a member without
    // parameters does not index at -1.
    const bool has_result =
        m.param_count > 0 && (m.params[m.param_count - 1].flags & PARAMFLAG_FRETVAL);
    Check(fd->memid == m.dispid, where + ": DISPID");
    Check(fd->invkind == m.invoke_kind, where + ": invoke kind");
    Check(fd->funckind == FUNC_DISPATCH, where + ": dispatch member");
    Check(fd->cParams == m.param_count - (has_result ? 1 : 0), where + ": parameter count");
    for (SHORT p = 0; p < fd->cParams && p < m.param_count; ++p) {
      const AutomationParamDesc& param = m.params[p];
      CheckType(info, fd->lprgelemdescParam[p].tdesc, param, param.indirection,
                where + " parameter " + Narrow(param.name));
    }
    if (has_result) {
      const AutomationParamDesc& result = m.params[m.param_count - 1];
      // One pointer level goes when the parameter becomes a return value: a BSTR* retval with
      // indirection 1 is expected here as a plain BSTR with indirection 0.
      CheckType(info, fd->elemdescFunc.tdesc, result, result.indirection - 1, where + " result");
    } else {
      Check(fd->elemdescFunc.tdesc.vt == VT_VOID, where + ": no result");
    }
    info->ReleaseFuncDesc(fd);
  }

  HREFTYPE dual = 0;
  ComPtr<ITypeInfo> vtable;
  // Index -1 asks for the other half of a dual interface, here the vtable half, and the request
  // fails for an interface that is not dual.
  if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &dual)) &&
      SUCCEEDED(info->GetRefTypeInfo(dual, vtable.put()))) {
    CheckVtable(vtable.get(), index);
  } else {
    Check(false, name + ": not dual");
  }
}

void CheckCoclass(ITypeInfo* info, const AutomationTypeDesc& type) {
  const std::string name = Narrow(type.name);
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return Check(false, name + ": no type attributes");
  Check(IsEqualGUID(attr->guid, type.guid), name + ": CLSID");
  Check(attr->wTypeFlags == type.flags, name + ": flags " + std::to_string(attr->wTypeFlags));
  Check(attr->cImplTypes == 1, name + ": one interface");
  info->ReleaseTypeAttr(attr);
  INT flags = 0;
  // Equality rather than a bit test: a source or restricted flag beside the default one also
  // fails.
  Check(SUCCEEDED(info->GetImplTypeFlags(0, &flags)) && flags == IMPLTYPEFLAG_FDEFAULT,
        name + ": default interface flag");
  HREFTYPE ref = 0;
  ComPtr<ITypeInfo> itf;
  TYPEATTR* itf_attr = nullptr;
  const bool ok = SUCCEEDED(info->GetRefTypeOfImplType(0, &ref)) &&
                  SUCCEEDED(info->GetRefTypeInfo(ref, itf.put())) &&
                  SUCCEEDED(itf->GetTypeAttr(&itf_attr));
  Check(ok && IsEqualGUID(itf_attr->guid, kLibrary.types[type.default_interface].guid),
        name + ": default interface");
  if (itf_attr != nullptr) itf->ReleaseTypeAttr(itf_attr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Unbuffered: what was found before a crash still reaches the log.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 2) return 2;
  ComPtr<ITypeLib> lib;
  const HRESULT hr = LoadTypeLibEx(reinterpret_cast<LPCOLESTR>(argv[1]), REGKIND_NONE, lib.put());
  Check(SUCCEEDED(hr), "LoadTypeLibEx on the DLL");
  if (FAILED(hr)) {
    std::printf("0 passed, 1 failed\n");
    return 1;
  }
  TLIBATTR* attr = nullptr;
  if (SUCCEEDED(lib->GetLibAttr(&attr))) {
    Check(IsEqualGUID(attr->guid, kLibrary.libid), "library identifier");
    Check(attr->lcid == kLibrary.lcid, "locale");
    Check(attr->wMajorVerNum == kLibrary.major_version &&
              attr->wMinorVerNum == kLibrary.minor_version,
          "version");
    Check(attr->syskind == SYS_WIN64, "64-bit library");
    lib->ReleaseTLibAttr(attr);
  } else {
    Check(false, "library attributes");
  }
  UniqueBstr name;
  Check(SUCCEEDED(lib->GetDocumentation(-1, name.put(), nullptr, nullptr, nullptr)) &&
            name.view() == kLibrary.name,
        "library name");

  const UINT count = lib->GetTypeInfoCount();
  Check(count == kLibrary.type_count, "type count " + std::to_string(count));
  for (UINT i = 0; i < count && i < kLibrary.type_count; ++i) {
    const AutomationTypeDesc& type = kLibrary.types[i];
    TYPEKIND kind{};
    Check(SUCCEEDED(lib->GetTypeInfoType(i, &kind)) && kind == type.kind,
          Narrow(type.name) + ": kind at position " + std::to_string(i));
    UniqueBstr type_name;
    Check(SUCCEEDED(lib->GetDocumentation(static_cast<INT>(i), type_name.put(), nullptr, nullptr,
                                          nullptr)) &&
              type_name.view() == type.name,
          Narrow(type.name) + ": name at position " + std::to_string(i));
    ComPtr<ITypeInfo> info;
    if (FAILED(lib->GetTypeInfo(i, info.put()))) {
      Check(false, Narrow(type.name) + ": no type description");
      continue;
    }
    if (type.kind == TKIND_DISPATCH) {
      CheckDispatch(info.get(), static_cast<int16_t>(i));
    } else {
      CheckCoclass(info.get(), type);
    }
  }
  std::printf("type library: %d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}

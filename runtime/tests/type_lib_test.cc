// The type library built over the test description, and loading it from
// the fake server's file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "automation/server.h"
#include "test_library.h"
#include "test_support.h"

namespace automation::testing {
namespace {

// Checks type libraries from three sources: built directly from the description tables, loaded
// from the server's file or module, and found through the registry. The fixture builds one library
// and keeps both views of its dual interface, and its tests walk from there through attributes,
// functions, names and references. The later tests stand alone and watch whether the server module
// is loaded, so each must drop its library, type info and object references before the next one
// starts. Failure tests often preset an output to a non-null or odd value, so that a cleared
// result is seen to come from the call.
template <typename T>
using Ref = automation::ComPtr<T>;

// Widens each char to one UTF-16 unit without decoding, so it is right only for ASCII text such as
// the paths used here.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Spells a type by recursing through its pointers, so an ICounter** reads "PTR(PTR(USERDEFINED))"
// and can be compared as one string. A type without a case prints its number, which makes a
// mismatch readable.
std::string Text(const TYPEDESC& t) {
  switch (t.vt) {
    case VT_PTR: return "PTR(" + Text(*t.lptdesc) + ")";
    case VT_USERDEFINED: return "USERDEFINED";
    case VT_I2: return "I2";
    case VT_BOOL: return "BOOL";
    case VT_BSTR: return "BSTR";
    case VT_VARIANT: return "VARIANT";
    case VT_VOID: return "VOID";
    case VT_HRESULT: return "HRESULT";
    default: return "vt" + std::to_string(t.vt);
  }
}

// Strips the pointer levels and returns a reference into the caller's description, so the result
// is valid only until that FUNCDESC is released.
const TYPEDESC& Innermost(const TYPEDESC& t) { return t.vt == VT_PTR ? Innermost(*t.lptdesc) : t; }

// Copy of the TYPEATTR fields under test, which stays usable after the original goes back to its
// type info.
struct Attr {
  GUID guid;
  TYPEKIND kind;
  WORD flags, funcs, impls, vft;
};

// Returns a value, so it can't use ASSERT, which needs a void function. On failure it records the
// error and returns a zeroed Attr, which then fails the caller's comparisons too.
Attr ReadAttr(ITypeInfo* info) {
  TYPEATTR* a = nullptr;
  EXPECT_EQ(info->GetTypeAttr(&a), S_OK);
  if (a == nullptr) return {};
  const Attr out{a->guid, a->typekind, a->wTypeFlags, a->cFuncs, a->cImplTypes, a->cbSizeVft};
  // Not copied into Attr but checked for every type read here: the description has no variables.
  // It must come before the release below.
  EXPECT_EQ(a->cVars, 0);
  info->ReleaseTypeAttr(a);
  return out;
}

// Follows GetRefTypeOfImplType(index) to its type info.
HRESULT ImplType(ITypeInfo* info, UINT index, ITypeInfo** out) {
  HREFTYPE ref = 0;
  const HRESULT hr = info->GetRefTypeOfImplType(index, &ref);
  // The first step's error is passed on unchanged, so callers can expect TYPE_E_ELEMENTNOTFOUND
  // for a bad index.
  if (FAILED(hr)) return hr;
  return info->GetRefTypeInfo(ref, out);
}

// Builds a fresh library for each test. The ASSERTs in SetUp stop a test from running with null
// views.
class TypeLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AutomationCreateTypeLib(&kTestLibrary, lib_.put()), S_OK);
    ASSERT_EQ(lib_->GetTypeInfo(0, dispatch_.put()), S_OK);
    // This index is -1 as an unsigned value, which on a dual interface asks for its other view
    // instead of a base type.
    ASSERT_EQ(ImplType(dispatch_.get(), 0xFFFFFFFFu, vtable_.put()), S_OK);
  }
  Ref<ITypeLib> lib_;
  Ref<ITypeInfo> dispatch_;  // _clsCounter as listed: the dispatch view
  Ref<ITypeInfo> vtable_;    // its interface view
};

// Walks the library's own answers: the type list, its documentation and attributes, and lookup by
// GUID. Types come back in table order, so index 2 is clsOther.
TEST_F(TypeLibTest, LibraryListsItsTypes) {
  EXPECT_EQ(lib_->GetTypeInfoCount(), 3u);
  const TYPEKIND kinds[] = {TKIND_DISPATCH, TKIND_COCLASS, TKIND_COCLASS};
  const char16_t* names[] = {u"_clsCounter", u"clsCounter", u"clsOther"};
  for (UINT i = 0; i < 3; ++i) {
    TYPEKIND kind{};
    EXPECT_EQ(lib_->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(kind, kinds[i]);
    UniqueBstr name;
    EXPECT_EQ(lib_->GetDocumentation(static_cast<INT>(i), name.put(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(name.view(), names[i]);
  }
  // The doc string, help file and context start with other values, so null and 0 afterwards can't
  // be what they were initialized to. The description has no such texts, yet the call succeeds.
  UniqueBstr name, doc(u"stale"), file(u"stale");
  DWORD context = 7;
  EXPECT_EQ(lib_->GetDocumentation(-1, name.put(), doc.put(), &context, file.put()), S_OK);
  EXPECT_EQ(name.view(), u"Testlib");
  EXPECT_EQ(doc.get(), nullptr);
  EXPECT_EQ(file.get(), nullptr);
  EXPECT_EQ(context, 0u);

  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib_->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, kTestLibId);
  EXPECT_EQ(attr->lcid, 0x409u);
  EXPECT_EQ(attr->syskind, SYS_WIN64);
  EXPECT_EQ(attr->wMajorVerNum, 7);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  // The attributes belong to the library and must be handed back through it, after the last read.
  lib_->ReleaseTLibAttr(attr);

  Ref<ITypeInfo> other;
  ASSERT_EQ(lib_->GetTypeInfoOfGuid(kClsidOther, other.put()), S_OK);
  Ref<ITypeLib> container;
  UINT index = 99;
  ASSERT_EQ(other->GetContainingTypeLib(container.put(), &index), S_OK);
  // The same pointer is expected, not just an equal library: a type info refers back to the object
  // that produced it.
  EXPECT_EQ(container.get(), lib_.get());
  EXPECT_EQ(index, 2u);
  // IDispatch is a base of _clsCounter but not one of the three listed types, so the search by
  // GUID doesn't reach it.
  EXPECT_EQ(lib_->GetTypeInfoOfGuid(IID_IDispatch, other.put()), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(other.get(), nullptr);
}

// Pins the exact error for each bad argument, including which check wins when two apply. Valid
// type indexes are 0 to 2, so 3 is the first one refused.
TEST_F(TypeLibTest, OutOfRangeAndNullArgumentsFailCleanly) {
  Ref<ITypeInfo> info;
  TYPEKIND kind{};
  EXPECT_EQ(lib_->GetTypeInfo(3, info.put()), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(info.get(), nullptr);
  EXPECT_EQ(lib_->GetTypeInfoType(3, &kind), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(lib_->GetDocumentation(3, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
  // For GetDocumentation -1 means the library itself, so -2 is the first negative index that is
  // out of range.
  EXPECT_EQ(lib_->GetDocumentation(-2, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(lib_->GetTypeInfo(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(lib_->GetTypeInfoType(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(lib_->GetTypeInfoOfGuid(kIidCounter, nullptr), E_INVALIDARG);
  EXPECT_EQ(lib_->GetLibAttr(nullptr), E_INVALIDARG);
  EXPECT_EQ(lib_->GetTypeComp(nullptr), E_NOTIMPL);
  // Releasing null must do nothing; the three releases at the end of this test check the same for
  // type infos.
  lib_->ReleaseTLibAttr(nullptr);

  ITypeInfo* d = dispatch_.get();
  // A non-null junk address that is never dereferenced; the null check after the call shows that
  // the failing GetFuncDesc overwrote it.
  FUNCDESC* fd = reinterpret_cast<FUNCDESC*>(&kind);
  EXPECT_EQ(d->GetFuncDesc(5, &fd), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(fd, nullptr);
  EXPECT_EQ(d->GetFuncDesc(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(d->GetTypeAttr(nullptr), E_INVALIDARG);
  // With no variables every index is out of range, and that error comes before the complaint about
  // the null output.
  EXPECT_EQ(d->GetVarDesc(0, nullptr), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(d->GetNames(kDispAdd, nullptr, 4, nullptr), E_INVALIDARG);
  // Here the null output wins over the index: 1 is out of range too, as the next call shows with a
  // real output.
  EXPECT_EQ(d->GetRefTypeOfImplType(1, nullptr), E_INVALIDARG);
  HREFTYPE ref = 0;
  EXPECT_EQ(d->GetRefTypeOfImplType(1, &ref), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(d->GetRefTypeInfo(0xDEAD, info.put()), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(d->GetRefTypeInfo(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(d->GetImplTypeFlags(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(d->GetIDsOfNames(nullptr, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(d->GetContainingTypeLib(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(d->Invoke(nullptr, kDispCount, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr),
            E_NOTIMPL);
  EXPECT_EQ(d->GetTypeComp(nullptr), E_NOTIMPL);
  EXPECT_EQ(d->AddressOfMember(kDispCount, INVOKE_FUNC, nullptr), E_NOTIMPL);
  EXPECT_EQ(d->GetDllEntry(kDispCount, INVOKE_FUNC, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(d->GetMops(kDispCount, nullptr), E_NOTIMPL);
  EXPECT_EQ(d->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  void* object = &ref;
  // Only a coclass can be instantiated, and this is the dispatch view. The output starts non-null
  // and must be cleared.
  EXPECT_EQ(d->CreateInstance(nullptr, IID_IUnknown, &object), TYPE_E_WRONGTYPEKIND);
  EXPECT_EQ(object, nullptr);
  d->ReleaseFuncDesc(nullptr);
  d->ReleaseTypeAttr(nullptr);
  d->ReleaseVarDesc(nullptr);
}

// The two views share GUID, flags and function count but differ in kind and table size. The
// dispatch view reports only IDispatch's 7 slots, 7 * 8 = 56 bytes, while the interface view
// covers slots 0 to 11, 12 * 8 = 96 bytes. A coclass has no functions and no table, just its one
// interface.
TEST_F(TypeLibTest, TypeAttributes) {
  struct Case {
    ITypeInfo* info;
    Attr expected;
  };
  Ref<ITypeInfo> counter, other;
  ASSERT_EQ(lib_->GetTypeInfo(1, counter.put()), S_OK);
  ASSERT_EQ(lib_->GetTypeInfo(2, other.put()), S_OK);
  const Case cases[] = {
      {dispatch_.get(), {kIidCounter, TKIND_DISPATCH, kDualFlags, 5, 1, 7 * 8}},
      {vtable_.get(), {kIidCounter, TKIND_INTERFACE, kDualFlags, 5, 1, 12 * 8}},
      {counter.get(), {kClsidCounter, TKIND_COCLASS, TYPEFLAG_FCANCREATE, 0, 1, 0}},
      {other.get(), {kClsidOther, TKIND_COCLASS, TYPEFLAG_FCANCREATE, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    const Attr a = ReadAttr(c.info);
    SCOPED_TRACE(a.kind);
    EXPECT_EQ(a.guid, c.expected.guid);
    EXPECT_EQ(a.kind, c.expected.kind);
    EXPECT_EQ(a.flags, c.expected.flags);
    EXPECT_EQ(a.funcs, c.expected.funcs);
    EXPECT_EQ(a.impls, c.expected.impls);
    EXPECT_EQ(a.vft, c.expected.vft);
  }
}

// A coclass lists one interface, at index 0 and flagged as the default.
TEST_F(TypeLibTest, CoclassNamesItsDefaultInterface) {
  Ref<ITypeInfo> coclass, iface;
  ASSERT_EQ(lib_->GetTypeInfo(1, coclass.put()), S_OK);
  INT flags = 0;
  EXPECT_EQ(coclass->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
  EXPECT_EQ(coclass->GetImplTypeFlags(1, &flags), TYPE_E_ELEMENTNOTFOUND);
  ASSERT_EQ(ImplType(coclass.get(), 0, iface.put()), S_OK);
  // The reference leads to the very object listed in the library, the dispatch view, not to the
  // interface view.
  EXPECT_EQ(iface.get(), dispatch_.get());
  EXPECT_EQ(ImplType(coclass.get(), 1, iface.put()), TYPE_E_ELEMENTNOTFOUND);
  // Asking for -1 works only on a dual interface's dispatch view; a coclass has no second view.
  EXPECT_EQ(ImplType(coclass.get(), 0xFFFFFFFFu, iface.put()), TYPE_E_ELEMENTNOTFOUND);
}

// Follows index 0 upwards from each view: _clsCounter, then IDispatch, then IUnknown. The base
// types live in another library, so the references cross a library boundary.
TEST_F(TypeLibTest, BothViewsDeriveFromTheStandardLibrarysIDispatch) {
  // The step from one view to the other goes one way: the interface view doesn't lead back to the
  // dispatch view.
  EXPECT_EQ(ImplType(vtable_.get(), 0xFFFFFFFFu, Ref<ITypeInfo>().put()), TYPE_E_ELEMENTNOTFOUND);
  for (ITypeInfo* view : {dispatch_.get(), vtable_.get()}) {
    Ref<ITypeInfo> base;
    ASSERT_EQ(ImplType(view, 0, base.put()), S_OK);
    const Attr a = ReadAttr(base.get());
    EXPECT_EQ(a.guid, IID_IDispatch);
    EXPECT_EQ(a.kind, TKIND_INTERFACE);
    // IUnknown's 3 methods plus IDispatch's 4 make 7 slots of 8 bytes.
    EXPECT_EQ(a.vft, 7 * 8);
    UniqueBstr name;
    EXPECT_EQ(base->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(name.view(), u"IDispatch");

    Ref<ITypeLib> stdole;
    ASSERT_EQ(base->GetContainingTypeLib(stdole.put(), nullptr), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(stdole->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, LIBID_stdole2);
    EXPECT_EQ(attr->wMajorVerNum, 2);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    stdole->ReleaseTLibAttr(attr);

    Ref<ITypeInfo> unknown;
    ASSERT_EQ(ImplType(base.get(), 0, unknown.put()), S_OK);
    EXPECT_EQ(ReadAttr(unknown.get()).guid, IID_IUnknown);
  }
}

// One expected parameter: its type as Text spells it, and its exact PARAMFLAG bits.
struct Param {
  const char* type;
  USHORT flags;
};

// Expected FUNCDESC for one function in one view. The vft value is a byte offset, slot times 8, so
// slot 9 gives 72; params leaves out a return value that the view has turned into the result.
struct FuncCase {
  bool interface_view;
  UINT index;
  MEMBERID memid;
  INVOKEKIND invkind;
  SHORT params_opt;
  SHORT vft;
  const char* result;
  std::vector<Param> params;
};

// Compares how the views present the same members. The dispatch view takes the retval parameter
// out of the list and makes it the result with one pointer level less, so Count's SHORT* becomes
// I2, and a putter returns VOID. The interface view keeps all parameters and returns HRESULT.
// Offsets are the same in both.
TEST_F(TypeLibTest, FunctionDescriptionsInBothViews) {
  const USHORT in = PARAMFLAG_FIN, out = PARAMFLAG_FOUT, opt = PARAMFLAG_FOPT,
               ret = PARAMFLAG_FRETVAL;
  const FuncCase cases[] = {
      {false, 0, kDispCount, INVOKE_PROPERTYGET, 0, 56, "I2", {}},
      {false, 1, kDispCount, INVOKE_PROPERTYPUT, 0, 64, "VOID", {{"I2", in}}},
      {false, 2, kDispAdd, INVOKE_FUNC, 2, 72, "BOOL",
       {{"I2", USHORT(in | opt)}, {"BSTR", USHORT(in | opt)}, {"VARIANT", in}}},
      {false, 3, kDispPeer, INVOKE_PROPERTYGET, 0, 80, "PTR(USERDEFINED)", {}},
      {false, 4, kDispPeer, INVOKE_PROPERTYPUTREF, 0, 88, "VOID",
       {{"PTR(PTR(USERDEFINED))", USHORT(in | out)}}},
      {true, 0, kDispCount, INVOKE_PROPERTYGET, 0, 56, "HRESULT", {{"PTR(I2)", USHORT(out | ret)}}},
      {true, 1, kDispCount, INVOKE_PROPERTYPUT, 0, 64, "HRESULT", {{"I2", in}}},
      {true, 2, kDispAdd, INVOKE_FUNC, 2, 72, "HRESULT",
       {{"I2", USHORT(in | opt)}, {"BSTR", USHORT(in | opt)}, {"VARIANT", in},
        {"PTR(BOOL)", USHORT(out | ret)}}},
      {true, 3, kDispPeer, INVOKE_PROPERTYGET, 0, 80, "HRESULT",
       {{"PTR(PTR(USERDEFINED))", USHORT(out | ret)}}},
  };
  for (const FuncCase& c : cases) {
    SCOPED_TRACE((c.interface_view ? "interface view, function " : "dispatch view, function ") +
                 std::to_string(c.index));
    ITypeInfo* info = c.interface_view ? vtable_.get() : dispatch_.get();
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(info->GetFuncDesc(c.index, &fd), S_OK);
    EXPECT_EQ(fd->memid, c.memid);
    EXPECT_EQ(fd->invkind, c.invkind);
    EXPECT_EQ(fd->funckind, c.interface_view ? FUNC_PUREVIRTUAL : FUNC_DISPATCH);
    EXPECT_EQ(fd->callconv, CC_STDCALL);
    EXPECT_EQ(fd->oVft, c.vft);
    EXPECT_EQ(fd->cParamsOpt, c.params_opt);
    EXPECT_EQ(Text(fd->elemdescFunc.tdesc), c.result);
    // An ASSERT, because the loop below indexes the parameter array by the expected count.
    ASSERT_EQ(fd->cParams, static_cast<SHORT>(c.params.size()));
    for (size_t p = 0; p < c.params.size(); ++p) {
      EXPECT_EQ(Text(fd->lprgelemdescParam[p].tdesc), c.params[p].type) << "parameter " << p;
      EXPECT_EQ(fd->lprgelemdescParam[p].paramdesc.wParamFlags, c.params[p].flags)
          << "parameter " << p;
    }
    // A user-defined type names the interface of this library.
    const TYPEDESC* user = nullptr;
    // Points into fd, so it must be used before fd is released. A user-defined parameter replaces
    // one found in the result.
    if (Innermost(fd->elemdescFunc.tdesc).vt == VT_USERDEFINED) user = &Innermost(fd->elemdescFunc.tdesc);
    for (SHORT p = 0; p < fd->cParams; ++p)
      if (Innermost(fd->lprgelemdescParam[p].tdesc).vt == VT_USERDEFINED)
        user = &Innermost(fd->lprgelemdescParam[p].tdesc);
    if (user != nullptr) {
      Ref<ITypeInfo> target;
      // A reference number is resolved through the type info that handed it out.
      ASSERT_EQ(info->GetRefTypeInfo(user->hreftype, target.put()), S_OK);
      EXPECT_EQ(ReadAttr(target.get()).guid, kIidCounter);
    }
    info->ReleaseFuncDesc(fd);
  }
}

// Covers both directions of name lookup: from a member ID to its names, and from names to IDs.
TEST_F(TypeLibTest, NamesAndIdentifiers) {
  // GetNames yields the member's name and then its parameters, cut off at max. For Add the
  // interface view has one name more, since the retval parameter is itself called "Add"; the
  // dispatch view has dropped it. A max of 0 succeeds with no names.
  struct NamesCase {
    ITypeInfo* info;
    MEMBERID id;
    UINT max;
    std::vector<std::u16string> names;
  } names_cases[] = {
      {dispatch_.get(), kDispAdd, 10, {u"Add", u"Step", u"Label", u"Extra"}},
      {dispatch_.get(), kDispAdd, 2, {u"Add", u"Step"}},
      {vtable_.get(), kDispAdd, 10, {u"Add", u"Step", u"Label", u"Extra", u"Add"}},
      {dispatch_.get(), kDispCount, 10, {u"Count"}},
      {dispatch_.get(), kDispPeer, 0, {}},
  };
  for (const NamesCase& c : names_cases) {
    // Holds as many entries as the largest max in the cases.
    BSTR names[10] = {};
    UINT count = 99;
    ASSERT_EQ(c.info->GetNames(c.id, names, c.max, &count), S_OK);
    ASSERT_EQ(count, c.names.size());
    for (UINT k = 0; k < count; ++k) {
      EXPECT_EQ(std::u16string(names[k]), c.names[k]);
      // The caller owns each returned string and has to free it.
      SysFreeString(names[k]);
    }
  }
  BSTR none[2] = {};
  UINT count = 5;
  EXPECT_EQ(dispatch_->GetNames(0x1234, none, 2, &count), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(count, 0u);

  // The first name selects a member and the others its parameters, whose IDs are zero-based
  // positions whatever the order asked: "ADD", "label", "STEP" gives kDispAdd, 1, 0. An unknown
  // parameter spoils only its own entry, but an unknown member leaves all of them DISPID_UNKNOWN,
  // as parameters have nothing to be looked up in.
  struct IdsCase {
    std::vector<std::u16string> names;
    HRESULT hr;
    std::vector<MEMBERID> ids;
  } ids_cases[] = {
      {{u"Add"}, S_OK, {kDispAdd}},
      {{u"aDD"}, S_OK, {kDispAdd}},
      {{u"ADD", u"label", u"STEP"}, S_OK, {kDispAdd, 1, 0}},
      {{u"count"}, S_OK, {kDispCount}},
      {{u"Peer", u"peer"}, S_OK, {kDispPeer, 0}},
      {{u"Add", u"Nope"}, DISP_E_UNKNOWNNAME, {kDispAdd, DISPID_UNKNOWN}},
      {{u"Nope", u"Step"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
      {{u"Ａdd"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},  // only ASCII letters fold
      {{u"Ad"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
  };
  for (const IdsCase& c : ids_cases) {
    // LPOLESTR is a pointer to writable text, so the call gets copies. The pointers go into these
    // strings, which must stay unchanged until it returns.
    std::vector<std::u16string> copies = c.names;
    std::vector<LPOLESTR> names;
    names.reserve(copies.size());
    for (auto& n : copies) names.push_back(n.data());
    // 42 is no expected ID, so an entry the call failed to write would show up in the comparison.
    std::vector<MEMBERID> ids(names.size(), 42);
    EXPECT_EQ(dispatch_->GetIDsOfNames(names.data(), static_cast<UINT>(names.size()), ids.data()),
              c.hr);
    EXPECT_EQ(ids, c.ids);
  }

  UniqueBstr name;
  EXPECT_EQ(dispatch_->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"_clsCounter");
  EXPECT_EQ(dispatch_->GetDocumentation(kDispPeer, name.put(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"Peer");
  EXPECT_EQ(dispatch_->GetDocumentation(0x1234, name.put(), nullptr, nullptr, nullptr),
            TYPE_E_ELEMENTNOTFOUND);
}

// IsName and FindName ignore case, and IsName also writes the library's own spelling back into the
// caller's buffer. The buffer must therefore be writable; the length stays the same because only
// letter case differs.
TEST_F(TypeLibTest, NameSearchAcrossTheLibrary) {
  std::u16string name = u"clscounter";
  BOOL found = 0;
  EXPECT_EQ(lib_->IsName(name.data(), 0, &found), S_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(name, u"clsCounter");
  // Parameter names count as well: Label occurs only as a parameter of Add.
  name = u"LABEL";
  EXPECT_EQ(lib_->IsName(name.data(), 0, &found), S_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(name, u"Label");
  name = u"Missing";
  // Not finding a name is a successful call with a false answer, not an error.
  EXPECT_EQ(lib_->IsName(name.data(), 0, &found), S_OK);
  EXPECT_FALSE(found);

  std::u16string member = u"add";
  ITypeInfo* infos[4] = {};
  MEMBERID ids[4] = {};
  // Goes in as the room in the arrays and comes out as the number of matches. One is expected,
  // although the library has "Add" both as a member and as its return parameter.
  USHORT count = 4;
  ASSERT_EQ(lib_->FindName(member.data(), 0, infos, ids, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(infos[0], dispatch_.get());
  EXPECT_EQ(ids[0], kDispAdd);
  // Each match comes with a reference that the caller must release.
  infos[0]->Release();
  // With no room the call still succeeds and reports 0, so nothing needs releasing.
  count = 0;
  ASSERT_EQ(lib_->FindName(member.data(), 0, infos, ids, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lib_->IsName(nullptr, 0, &found), E_INVALIDARG);
  EXPECT_EQ(lib_->FindName(member.data(), 0, nullptr, ids, &count), E_INVALIDARG);
}

// Holds a single counted reference to one type info while the fixture gives up the library and
// both views. The type info must still reach its library, and keep working once that newly
// obtained reference is gone too.
TEST_F(TypeLibTest, TypeInfosKeepTheirLibraryAlive) {
  ITypeInfo* info = dispatch_.get();
  info->AddRef();
  lib_.reset();
  dispatch_.reset();
  vtable_.reset();
  Ref<ITypeLib> lib;
  ASSERT_EQ(info->GetContainingTypeLib(lib.put(), nullptr), S_OK);
  EXPECT_EQ(lib->GetTypeInfoCount(), 3u);
  lib.reset();
  EXPECT_EQ(ReadAttr(info).guid, kIidCounter);
  // Balances the AddRef above; until here this reference alone kept everything alive.
  info->Release();
}

// Every defect has to be caught when the library is built, as E_INVALIDARG with a null output, so
// that no later call meets a bad table.
TEST(TypeLibDescriptionTest, MalformedDescriptionsAreRefused) {
  ITypeLib* lib = nullptr;
  EXPECT_EQ(AutomationCreateTypeLib(&kTestLibrary, nullptr), E_POINTER);
  EXPECT_EQ(AutomationCreateTypeLib(nullptr, &lib), E_INVALIDARG);
  EXPECT_EQ(lib, nullptr);

  // Each case breaks one thing in a copy of the test description.
  struct Case {
    const char* what;
    // Receives the writable copies: the library, its types, the first type's members and the
    // parameters of Add. So p[3] is Add's return value, which needs a pointer to be written
    // through, and m[0] is Count's getter, for which slot 3 would fall among IDispatch's slots 0
    // to 6.
    void (*breaks)(AutomationLibraryDesc&, AutomationTypeDesc*, AutomationMemberDesc*,
                   AutomationParamDesc*);
  } cases[] = {
      {"no types", [](auto& l, auto*, auto*, auto*) { l.types = nullptr; }},
      {"no library name", [](auto& l, auto*, auto*, auto*) { l.name = nullptr; }},
      {"no type name", [](auto&, auto* t, auto*, auto*) { t[0].name = nullptr; }},
      {"an enum", [](auto&, auto* t, auto*, auto*) { t[0].kind = TKIND_ENUM; }},
      {"no members", [](auto&, auto* t, auto*, auto*) { t[0].members = nullptr; }},
      {"slot 3", [](auto&, auto*, auto* m, auto*) { m[0].slot = 3; }},
      {"no member name", [](auto&, auto*, auto* m, auto*) { m[2].name = nullptr; }},
      {"bad invoke kind", [](auto&, auto*, auto* m, auto*) { m[2].invoke_kind = INVOKEKIND(3); }},
      {"no params", [](auto&, auto*, auto* m, auto*) { m[2].params = nullptr; }},
      {"bad vt", [](auto&, auto*, auto*, auto* p) { p[0].vt = 0x55; }},
      {"three pointers", [](auto&, auto*, auto*, auto* p) { p[0].indirection = 3; }},
      {"retval not last", [](auto&, auto*, auto*, auto* p) { p[1].flags |= PARAMFLAG_FRETVAL; }},
      {"retval by value", [](auto&, auto*, auto*, auto* p) { p[3].indirection = 0; }},
      {"interface out of range",
       [](auto&, auto*, auto*, auto* p) { p[0] = {u"x", VT_USERDEFINED, 1, 7, PARAMFLAG_FIN}; }},
      {"interface is a coclass",
       [](auto&, auto*, auto*, auto* p) { p[0] = {u"x", VT_USERDEFINED, 1, 1, PARAMFLAG_FIN}; }},
      {"default interface is a coclass",
       [](auto&, auto* t, auto*, auto*) { t[1].default_interface = 2; }},
      {"default interface out of range",
       [](auto&, auto* t, auto*, auto*) { t[1].default_interface = -5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables are constants linked by pointers, so each level is copied and relinked to the
    // copy below it. Fresh copies per case keep one defect from leaking into the next.
    AutomationParamDesc params[4];
    for (int i = 0; i < 4; ++i) params[i] = kAdd[i];
    AutomationMemberDesc members[5];
    for (int i = 0; i < 5; ++i) members[i] = kCounterMembers[i];
    // Only Add's parameters are copied; the other members still point at the constant tables.
    members[2].params = params;
    AutomationTypeDesc types[3];
    for (int i = 0; i < 3; ++i) types[i] = kTestTypes[i];
    types[0].members = members;
    AutomationLibraryDesc library = kTestLibrary;
    library.types = types;
    ASSERT_EQ(AutomationCreateTypeLib(&library, &lib), S_OK);  // intact, it builds
    lib->Release();
    c.breaks(library, types, members, params);
    // An unrelated non-null address, never dereferenced, so that null afterwards proves the
    // refused call cleared it.
    lib = reinterpret_cast<ITypeLib*>(&library);
    EXPECT_EQ(AutomationCreateTypeLib(&library, &lib), E_INVALIDARG);
    EXPECT_EQ(lib, nullptr);
  }
}

// RTLD_NOLOAD gives a handle only if the module is already in the process, so asking doesn't load
// it. A handle that is returned adds a reference, and without the dlclose the check itself would
// keep the module loaded.
bool IsLoaded(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Asks the loader which file holds SysAllocString, which is the runtime, and resolves links in
// that path.
std::u16string RuntimePath() {
  Dl_info info{};
  dladdr(reinterpret_cast<const void*>(&SysAllocString), &info);
  char resolved[PATH_MAX];
  return U16(realpath(info.dli_fname, resolved));
}

// Follows the module's lifetime through one load: in with LoadTypeLib, out with the last type
// info.
TEST(LoadTypeLibTest, FromTheServerFile) {
  // The later checks mean nothing if the module is already loaded, for instance through a
  // reference left by another test.
  ASSERT_FALSE(IsLoaded(FAKE_SERVER_PATH));
  const std::u16string path = U16(FAKE_SERVER_PATH);
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(path.c_str(), &lib), S_OK);
  EXPECT_TRUE(IsLoaded(FAKE_SERVER_PATH));
  Ref<ITypeInfo> info;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kIidCounter, info.put()), S_OK);
  lib->Release();
  // The type info still holds the library, and the library its module.
  EXPECT_TRUE(IsLoaded(FAKE_SERVER_PATH));
  UniqueBstr name;
  EXPECT_EQ(info->GetDocumentation(kDispAdd, name.put(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"Add");
  // The last reference: it frees the library, which in turn lets go of the module.
  info.reset();
  EXPECT_FALSE(IsLoaded(FAKE_SERVER_PATH));
}

TEST(LoadTypeLibTest, Failures) {
  // Its own address serves as a non-null start value, to be cleared by the first failing call that
  // has an output.
  ITypeLib* lib = reinterpret_cast<ITypeLib*>(&lib);
  EXPECT_EQ(LoadTypeLib(u"/x", nullptr), E_POINTER);
  EXPECT_EQ(LoadTypeLib(nullptr, &lib), E_INVALIDARG);
  EXPECT_EQ(lib, nullptr);
  EXPECT_EQ(LoadTypeLib(u"", &lib), E_INVALIDARG);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadTypeLib(u"/nonexistent/libnothing.so", &lib), TYPE_E_CANTLOADLIBRARY);
  // A library file without a description: the runtime itself.
  EXPECT_EQ(LoadTypeLib(RuntimePath().c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  // Both failures return the same code, so the messages must tell them apart: the missing file by
  // its path, the runtime by the export it lacks.
  EXPECT_NE(messages.find("libnothing.so"), std::string::npos);
  EXPECT_NE(messages.find("DllGetTypeLibDescription"), std::string::npos);
  EXPECT_EQ(lib, nullptr);
}

// The library of the module holding an address: one while it is held, and
// the module goes with the last reference.
TEST(ModuleTypeLibTest, OneLibraryWhileHeldAndTheModuleGoesWithIt) {
  ASSERT_FALSE(IsLoaded(FAKE_SERVER_PATH));
  // Declared outside the block so that they outlive the test's own module handle.
  Ref<ITypeLib> first, second;
  {
    ServerModule server(FAKE_SERVER_PATH);
    auto* describe = server.Get<const AutomationLibraryDesc*()>(kAutomationTypeLibDescExport);
    ASSERT_NE(describe, nullptr);
    // The function isn't called; its address just lies inside the module, which is how the module
    // is identified.
    const void* inside = reinterpret_cast<const void*>(describe);
    ASSERT_EQ(AutomationLoadModuleTypeLib(inside, nullptr, first.put()), S_OK);
    ASSERT_EQ(AutomationLoadModuleTypeLib(inside, nullptr, second.put()), S_OK);
    EXPECT_EQ(first.get(), second.get());
  }
  // The library keeps the module loaded after the test's own handle closed.
  EXPECT_TRUE(IsLoaded(FAKE_SERVER_PATH));
  UniqueBstr name;
  EXPECT_EQ(first->GetDocumentation(-1, name.put(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"Testlib");
  // With two references to one library, dropping the first must not unload the module; dropping
  // the second must.
  first.reset();
  EXPECT_TRUE(IsLoaded(FAKE_SERVER_PATH));
  second.reset();
  EXPECT_FALSE(IsLoaded(FAKE_SERVER_PATH));

  // Loaded again once it went.
  ServerModule server(FAKE_SERVER_PATH);
  // Looked up afresh, because the address from the earlier load is no longer valid once the module
  // has gone.
  auto* describe = server.Get<const AutomationLibraryDesc*()>(kAutomationTypeLibDescExport);
  ASSERT_NE(describe, nullptr);
  Ref<ITypeLib> again;
  ASSERT_EQ(AutomationLoadModuleTypeLib(reinterpret_cast<const void*>(describe), nullptr,
                                        again.put()), S_OK);
  EXPECT_EQ(again->GetTypeInfoCount(), kTestLibrary.type_count);
}

// A null address names no module, so the library is built from the description passed along. With
// neither there is nothing to build from, which gives E_INVALIDARG.
TEST(ModuleTypeLibTest, WithoutAModuleFileTheDescriptionServes) {
  ITypeLib* lib = reinterpret_cast<ITypeLib*>(&lib);
  EXPECT_EQ(AutomationLoadModuleTypeLib(nullptr, &kTestLibrary, nullptr), E_POINTER);
  EXPECT_EQ(AutomationLoadModuleTypeLib(nullptr, nullptr, &lib), E_INVALIDARG);
  EXPECT_EQ(lib, nullptr);
  Ref<ITypeLib> built;
  ASSERT_EQ(AutomationLoadModuleTypeLib(nullptr, &kTestLibrary, built.put()), S_OK);
  UniqueBstr name;
  EXPECT_EQ(built->GetDocumentation(-1, name.put(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"Testlib");
}

// Moves through the states of a registry: empty, registered, pointing at a file without a type
// library, and unreadable. Each failing state has its own error code.
TEST(LoadRegTypeLibTest, ThroughTheRegistry) {
  // Comes first so that registration and every lookup below use the temporary folder, which is
  // removed last.
  ScopedDataHome home;
  ITypeLib* lib = nullptr;
  EXPECT_EQ(LoadRegTypeLib(kTestLibId, 7, 0, 0x409, nullptr), E_POINTER);
  EXPECT_EQ(LoadRegTypeLib(kTestLibId, 7, 0, 0x409, &lib), TYPE_E_LIBNOTREGISTERED);
  {
    // The handle closes with the block, so the later load has to find the file through the
    // registry.
    ServerModule server(FAKE_SERVER_PATH);
    ASSERT_EQ(server.Call("DllRegisterServer"), S_OK);
  }
  // Version 7.0 is registered. Another major version is refused, and so is 7.1, a higher minor
  // version than the one available.
  struct Case {
    WORD major, minor;
    HRESULT hr;
  } cases[] = {{7, 0, S_OK}, {7, 1, TYPE_E_LIBNOTREGISTERED}, {6, 0, TYPE_E_LIBNOTREGISTERED},
               {8, 0, TYPE_E_LIBNOTREGISTERED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    EXPECT_EQ(LoadRegTypeLib(kTestLibId, c.major, c.minor, 0x409, &lib), c.hr);
    if (c.hr != S_OK) {
      // The successful first case left lib non-null, so this null in the second case was written
      // by the failing call.
      EXPECT_EQ(lib, nullptr);
      continue;
    }
    ASSERT_NE(lib, nullptr);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kTestLibId);
    lib->ReleaseTLibAttr(attr);
    lib->Release();
  }
  EXPECT_EQ(LoadRegTypeLib(kIidCounter, 7, 0, 0x409, &lib), TYPE_E_LIBNOTREGISTERED);

  // A registered file that holds no type library.
  std::string text = *ReadFile(home.registry());
  std::string runtime;
  // RuntimePath widened each char to one unit, so narrowing unit by unit restores the path.
  for (char16_t c : RuntimePath()) runtime += static_cast<char>(c);
  char resolved[PATH_MAX];
  const std::string registered = realpath(FAKE_SERVER_PATH, resolved);
  // Redirects every mention of the server to the runtime's file. The search restarts at the
  // beginning each time, so it ends only because the new path doesn't contain the old one.
  for (size_t pos; (pos = text.find(registered)) != std::string::npos;)
    text.replace(pos, registered.size(), runtime);
  WriteFile(home.registry(), text);
  ::testing::internal::CaptureStderr();
  // The registration is still found, unlike in the unregistered cases; it is the loading of the
  // file that fails.
  EXPECT_EQ(LoadRegTypeLib(kTestLibId, 7, 0, 0x409, &lib), TYPE_E_CANTLOADLIBRARY);
  ::testing::internal::GetCapturedStderr();

  WriteFile(home.registry(), "broken");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadRegTypeLib(kTestLibId, 7, 0, 0x409, &lib), REGDB_E_READREGDB);
  ::testing::internal::GetCapturedStderr();
}

// The type library is built in the test itself and has no server behind it, so CreateInstance has
// to find the class by its CLSID in the registry and load the module from there.
TEST(TypeInfoCreateInstanceTest, CreatesTheCoclassThroughTheRegistry) {
  ScopedDataHome home;
  {
    ServerModule server(FAKE_SERVER_PATH);
    ASSERT_EQ(server.Call("DllRegisterServer"), S_OK);
  }
  Ref<ITypeLib> lib;
  ASSERT_EQ(AutomationCreateTypeLib(&kTestLibrary, lib.put()), S_OK);
  Ref<ITypeInfo> coclass;
  ASSERT_EQ(lib->GetTypeInfo(1, coclass.put()), S_OK);
  Ref<ICounter> counter;
  // The requested interface ID must match ICounter, since the untyped result is used through that
  // type without a further check.
  ASSERT_EQ(coclass->CreateInstance(nullptr, kIidCounter, reinterpret_cast<void**>(counter.put())),
            S_OK);
  // Starts at -1 so that the expected 0 is seen to come from the object.
  SHORT count = -1;
  EXPECT_EQ(counter->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  // The object goes first, so that the server is unused when the next call unloads idle modules.
  // Tests that begin by asserting it isn't loaded depend on this when they run later in the same
  // process.
  counter.reset();
  CoFreeUnusedLibraries();
}

}  // namespace
}  // namespace automation::testing

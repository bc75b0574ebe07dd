// The type library as a caller reads it: from the library file, from the
// registry, and from a live object's IDispatch.
#include <gtest/gtest.h>

#include <vector>

#include "server.h"

namespace client {
namespace {

// Positions in ITypeLib's vtable, handed to Call in place of a compiled method call. IUnknown
// takes 0 to 2, so the interface's own methods start at 3. Entries without a value count on from
// the one before, which makes kLibAttr 7; the explicit 9 steps over GetTypeComp.
enum TypeLibSlot {
  kLibTypeInfoCount = 3,
  kLibTypeInfo,
  kLibTypeInfoType,
  kLibTypeInfoOfGuid,
  kLibAttr,
  kLibDocumentation = 9,
  kLibReleaseAttr = 12
};
// Positions in ITypeInfo's vtable, also counted from 3. A gap such as the one from 3 to 5 is a
// method these tests do not call, so a new entry between two others needs its own number or it
// shifts those that follow.
enum TypeInfoSlot {
  kTypeAttr = 3,
  kFuncDesc = 5,
  kNames = 7,
  kRefTypeOfImplType,
  kImplTypeFlags,
  kInfoIdsOfNames,
  kRefTypeInfo = 14,
  kReleaseTypeAttr = 19,
  kReleaseFuncDesc
};

// Compared with the whole wTypeFlags word by equality, so an extra flag fails the test just as a
// missing one does. The parts add up to 0x11D0.
constexpr WORD kDualFlags = 0x10 | 0x40 | 0x80 | 0x100 | 0x1000;

// One expected FUNCDESC, checked field by field in ExpectMembers. The slot counts vtable entries:
// IUnknown and IDispatch fill 0 to 6, so an interface's first own member stands at 7.
struct Member {
  const char16_t* name;
  DISPID id;
  INVOKEKIND kind;
  SHORT slot;
  std::vector<const char16_t*> params;  // null: a name of the library's choosing
  // Runs parallel to params: types[p] belongs to params[p].
  std::vector<VARTYPE> types;
  // How many parameters, counted from the last, a caller may leave out. Search has ten parameters
  // and 9 here, so ObjectMatchedItem alone is required.
  SHORT optional;
  // The type of the value handed back, not HRESULT: the dispatch view of a dual interface reports
  // the retval as the return type, as VT_UI1 for ErrorCode.
  VARTYPE result;
  WORD func_flags = 0;
};

// Rows stand in the order of the library's function index, because ExpectMembers asks for function
// i and compares it with row i. A get and its put or putref are two functions with one DISPID, as
// the two clsObject rows show, so the 13 rows cover slots 7 to 19 with 12 identifiers.
const std::vector<Member> kKestrumMembers = {
    {u"ErrorCode", 0x68030005, INVOKE_PROPERTYGET, 7, {}, {}, 0, VT_UI1},
    {u"TypeCount", 0x68030004, INVOKE_PROPERTYGET, 8, {}, {}, 0, VT_I2},
    {u"CurrentTypeObjectsCount", 0x68030003, INVOKE_PROPERTYGET, 9, {}, {}, 0, VT_I2},
    {u"CurrentTypeIndex", 0x68030002, INVOKE_PROPERTYGET, 10, {}, {}, 0, VT_I2},
    {u"CurrentObjectIndex", 0x68030001, INVOKE_PROPERTYGET, 11, {}, {}, 0, VT_I2},
    {u"clsObject", 0x68030000, INVOKE_PROPERTYGET, 12, {}, {}, 0, VT_PTR},
    {u"clsObject", 0x68030000, INVOKE_PROPERTYPUTREF, 13, {nullptr}, {VT_PTR}, 0, VT_VOID},
    {u"AddNew",
     0x60030008,
     INVOKE_FUNC,
     14,
     {u"TypeIndex", u"ObjectIndex"},
     {VT_I2, VT_I2},
     2,
     VT_BOOL},
    {u"Choose",
     0x60030009,
     INVOKE_FUNC,
     15,
     {u"TypeIndex", u"ObjectIndex", u"PointToNothing"},
     {VT_I2, VT_I2, VT_VARIANT},
     3,
     VT_BOOL},
    {u"Delete",
     0x6003000A,
     INVOKE_FUNC,
     16,
     {u"TypeIndex", u"ObjectIndex"},
     {VT_I2, VT_I2},
     2,
     VT_BOOL},
    {u"Search",
     0x6003000B,
     INVOKE_FUNC,
     17,
     {u"ObjectMatchedItem", u"ObjectItem", u"StartTypeIndex", u"StartObjectIndex",
      u"StartPropertyIndex", u"Direction", u"SecondObjectMatchedItem", u"SecondObjectItem",
      u"ThirdObjectMatchedItem", u"ThirdObjectItem"},
     {VT_VARIANT, VT_BSTR, VT_I2, VT_I2, VT_I2, VT_BSTR, VT_VARIANT, VT_BSTR, VT_VARIANT, VT_BSTR},
     9,
     VT_I2},
    {u"Copy",
     0x6003000C,
     INVOKE_FUNC,
     18,
     {u"SourceTypeIndex", u"SourceObjectIndex", u"TargetTypeIndex", u"TargetObjectIndex",
      u"CopyOption"},
     {VT_I2, VT_I2, VT_I2, VT_I2, VT_BSTR},
     5,
     VT_BOOL},
    {u"Move",
     0x6003000D,
     INVOKE_FUNC,
     19,
     {u"SourceTypeIndex", u"SourceObjectIndex", u"TargetTypeIndex", u"TargetObjectIndex",
      u"MoveOption"},
     {VT_I2, VT_I2, VT_I2, VT_I2, VT_BSTR},
     5,
     VT_BOOL},
};
// _clsKestrum's members, then its own.
const std::vector<Member> kKestrum2Members = [] {
  // Copying the base table keeps the inherited slots and DISPIDs identical, which is what lets a
  // caller of the older interface use the newer one. The base must be defined earlier in the file,
  // since these tables are initialised in order of definition. The four additions continue at slot
  // 20, giving 17 members.
  std::vector<Member> all = kKestrumMembers;
  all.push_back({u"Save", 0x6003000E, INVOKE_FUNC, 20, {u"FileName"}, {VT_BSTR}, 0, VT_VOID});
  all.push_back({u"Load", 0x6003000F, INVOKE_FUNC, 21, {u"FileName"}, {VT_BSTR}, 0, VT_VOID});
  all.push_back({u"ExportJson", 0x60030010, INVOKE_FUNC, 22, {}, {}, 0, VT_BSTR});
  all.push_back({u"ImportJson", 0x60030011, INVOKE_FUNC, 23, {u"Json"}, {VT_BSTR}, 0, VT_VOID});
  return all;
}();
// The put comes before the get here, at slots 7 and 8, and the two share a DISPID. The order is
// part of the binary interface, so it must not be tidied to match the other tables.
const std::vector<Member> kObjectMembers = {
    {u"CurrentObjectPropertyCount",
     0x68030000,
     INVOKE_PROPERTYPUT,
     7,
     {nullptr},
     {VT_I2},
     0,
     VT_VOID},
    {u"CurrentObjectPropertyCount", 0x68030000, INVOKE_PROPERTYGET, 8, {}, {}, 0, VT_I2},
    {u"SetPropertyValue",
     0x60030002,
     INVOKE_FUNC,
     9,
     {u"PropertyValue", u"PropertyIndex"},
     {VT_VARIANT, VT_I2},
     1,
     VT_VOID},
    {u"GetPropertyValue", 0x60030003, INVOKE_FUNC, 10, {u"PropertyIndex"}, {VT_I2}, 1, VT_VARIANT},
    {u"SetPropertyName",
     0x60030004,
     INVOKE_FUNC,
     11,
     {u"PropertyNameValue", u"PropertyIndex"},
     {VT_BSTR, VT_I2},
     1,
     VT_VOID},
    {u"GetPropertyName", 0x60030005, INVOKE_FUNC, 12, {u"PropertyIndex"}, {VT_I2}, 1, VT_BSTR},
};

// _clsObject's members, then its own.
const std::vector<Member> kObject2Members = [] {
  // Six inherited members at slots 7 to 12, then four new ones at 13 to 16.
  std::vector<Member> all = kObjectMembers;
  all.push_back({u"Properties", 0x68040000, INVOKE_PROPERTYGET, 13, {}, {}, 0, VT_PTR});
  all.push_back({u"SetPropertyByName", 0x60040001, INVOKE_FUNC, 14,
                 {u"PropertyName", u"PropertyValue"}, {VT_BSTR, VT_VARIANT}, 0, VT_VOID});
  all.push_back({u"GetPropertyByName", 0x60040002, INVOKE_FUNC, 15, {u"PropertyName"},
                 {VT_BSTR}, 0, VT_VARIANT});
  all.push_back({u"PropertyIndexOf", 0x60040003, INVOKE_FUNC, 16, {u"PropertyName"}, {VT_BSTR},
                 0, VT_I2});
  return all;
}();

// _clsKestrum2's members, then its own.
const std::vector<Member> kKestrum3Members = [] {
  // Builds on the 17 members that end at slot 23 and adds ten, so the last slot is 33. The
  // property pairs FaultMode and SearchIndex each take two slots but one DISPID.
  std::vector<Member> all = kKestrum2Members;
  all.push_back({u"Types", 0x68040000, INVOKE_PROPERTYGET, 24, {}, {}, 0, VT_PTR});
  all.push_back({u"TypeIndexOf", 0x60040001, INVOKE_FUNC, 25, {u"Target"}, {VT_PTR}, 0, VT_I2});
  all.push_back({u"ObjectIndexOf", 0x60040002, INVOKE_FUNC, 26, {u"Target"}, {VT_PTR}, 0, VT_I2});
  all.push_back({u"FaultMode", 0x68040003, INVOKE_PROPERTYGET, 27, {}, {}, 0, VT_I2});
  all.push_back({u"FaultMode", 0x68040003, INVOKE_PROPERTYPUT, 28, {nullptr}, {VT_I2}, 0, VT_VOID});
  all.push_back({u"SearchIndex", 0x68040004, INVOKE_PROPERTYGET, 29, {}, {}, 0, VT_BOOL});
  all.push_back(
      {u"SearchIndex", 0x68040004, INVOKE_PROPERTYPUT, 30, {nullptr}, {VT_BOOL}, 0, VT_VOID});
  all.push_back({u"GetValues", 0x60040005, INVOKE_FUNC, 31, {u"TypeIndex"}, {VT_I2}, 0,
                 VT_VARIANT});
  all.push_back({u"GetNames", 0x60040006, INVOKE_FUNC, 32, {u"TypeIndex"}, {VT_I2}, 0,
                 VT_VARIANT});
  all.push_back({u"SetValues", 0x60040007, INVOKE_FUNC, 33, {u"TypeIndex", u"Values"},
                 {VT_I2, VT_VARIANT}, 0, VT_VOID});
  return all;
}();

// A collection's enumerator is hidden and restricted.
const std::vector<Member> kCollectionMembers = {
    {u"Count", 0x68050000, INVOKE_PROPERTYGET, 7, {}, {}, 0, VT_I2},
    {u"Item", 0, INVOKE_PROPERTYGET, 8, {nullptr}, {VT_I2}, 0, VT_VARIANT},
    {u"_NewEnum", -4, INVOKE_PROPERTYGET, 9, {}, {}, 0, VT_UNKNOWN, 0x1 | 0x40},
};

// Widens the path one char at a time, which is right for ASCII paths. A failed load is recorded
// and yields an empty Ptr, so the caller must test the result before using it.
Ptr LoadFromFile() {
  std::u16string path;
  for (const char* c = TAVELIND_SERVER_PATH; *c != 0; ++c) path += static_cast<char16_t>(*c);
  Ptr library;
  EXPECT_EQ(LoadTypeLib(path.c_str(), reinterpret_cast<ITypeLib**>(library.put_void())), S_OK);
  return library;
}

// GetDocumentation takes the index of a type, or -1 for the library itself. The three null
// arguments decline the description, help context and help file. The name is copied out, so the
// result does not depend on the BSTR that Str holds.
std::u16string NameOf(void* library, INT index) {
  Str name;
  EXPECT_EQ(Call(library, kLibDocumentation, index, name.put(), static_cast<BSTR*>(nullptr),
                 static_cast<DWORD*>(nullptr), static_cast<BSTR*>(nullptr)),
            S_OK);
  return std::u16string(name.view());
}

// The few TYPEATTR fields the tests compare, copied so that they can be read after the structure
// is given back.
struct Attr {
  GUID guid;
  TYPEKIND kind;
  WORD flags;
  WORD funcs;
};
// The TYPEATTR belongs to the type information and has to go back through ReleaseTypeAttr, so its
// fields are copied first. If the call gives none, the failure is recorded and a zeroed Attr is
// returned.
Attr AttrOf(void* info) {
  TYPEATTR* attr = nullptr;
  EXPECT_EQ(Call(info, kTypeAttr, &attr), S_OK);
  if (attr == nullptr) return {};
  const Attr a{attr->guid, attr->typekind, attr->wTypeFlags, attr->cFuncs};
  Call<void>(info, kReleaseTypeAttr, attr);
  return a;
}

// Compares the member count first, so that each index asked for afterwards exists on both sides.
// The ASSERT macros leave this function but not the test that called it, so the caller carries on
// with its next type.
void ExpectMembers(void* info, const std::vector<Member>& members) {
  ASSERT_EQ(AttrOf(info).funcs, members.size());
  for (UINT i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    SCOPED_TRACE(testing::Message() << "member " << i);
    FUNCDESC* f = nullptr;
    ASSERT_EQ(Call(info, kFuncDesc, i, &f), S_OK);
    EXPECT_EQ(f->memid, m.id);
    EXPECT_EQ(f->invkind, m.kind);
    // oVft is a byte offset and a vtable entry takes 8 bytes in a 64-bit build: slot 7 is expected
    // at 56.
    EXPECT_EQ(f->oVft, m.slot * 8);
    EXPECT_EQ(f->cParams, static_cast<SHORT>(m.params.size()));
    EXPECT_EQ(f->cParamsOpt, m.optional);
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, m.result);
    EXPECT_EQ(f->wFuncFlags, m.func_flags);
    // A wrong cParams is recorded above without stopping, so the loop is bounded by both counts
    // and cannot read past either array.
    for (size_t p = 0; p < m.types.size() && p < static_cast<size_t>(f->cParams); ++p) {
      EXPECT_EQ(f->lprgelemdescParam[p].tdesc.vt, m.types[p]);
      // Optional parameters carry no default value in the library, even where cParamsOpt counts
      // them.
      EXPECT_EQ(f->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FHASDEFAULT, 0);
    }
    Call<void>(info, kReleaseFuncDesc, f);

    // Names by DISPID; a get and a put share theirs, so only methods are checked fully.
    Str names[12];
    // Room for 12 names is enough for the longest member: Search needs 11, its own name and ten
    // parameters.
    BSTR raw[12] = {};
    UINT count = 0;
    ASSERT_EQ(Call(info, kNames, m.id, raw, UINT{12}, &count), S_OK);
    // Str takes over the strings before the next ASSERT, which could otherwise return and leak
    // them.
    for (UINT k = 0; k < count; ++k) names[k].reset(raw[k]);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(names[0].view(), m.name);
    if (m.kind == INVOKE_FUNC) {
      ASSERT_EQ(count, 1 + m.params.size());
      for (size_t p = 0; p < m.params.size(); ++p) EXPECT_EQ(names[p + 1].view(), m.params[p]);
    }
  }
}

// Walks the library by index: its own attributes first, then name, kind and GUID of each type, and
// then the members of an interface or the default interface of a class.
TEST(TypeInfoTest, TheLibraryFileDescribesEveryTypeAndMember) {
  Ptr library = LoadFromFile();
  ASSERT_TRUE(library);
  TLIBATTR* lib = nullptr;
  ASSERT_EQ(Call(library.get(), kLibAttr, &lib), S_OK);
  EXPECT_TRUE(lib->guid == kLibid);
  EXPECT_EQ(lib->wMajorVerNum, 7);
  EXPECT_EQ(lib->wMinorVerNum, 2);
  EXPECT_EQ(lib->lcid, 0x409u);
  Call<void>(library.get(), kLibReleaseAttr, lib);
  EXPECT_EQ(NameOf(library.get(), -1), u"Tavelind");

  struct Type {
    const char16_t* name;
    TYPEKIND kind;
    GUID guid;
    const std::vector<Member>* members;  // null for a class
    GUID default_interface;
  };
  // Rows stand in library order, as the index is what fetches each type. The two classes name
  // their newest interface as default, while the older interfaces stay in the library.
  const Type types[] = {
      {u"_clsKestrum", TKIND_DISPATCH, kIidKestrum, &kKestrumMembers, {}},
      {u"clsKestrum", TKIND_COCLASS, kClsidKestrum, nullptr, kIidKestrum3},
      {u"_clsObject", TKIND_DISPATCH, kIidObject, &kObjectMembers, {}},
      {u"clsObject", TKIND_COCLASS, kClsidObject, nullptr, kIidObject2},
      {u"_clsKestrum2", TKIND_DISPATCH, kIidKestrum2, &kKestrum2Members, {}},
      {u"_clsCollection", TKIND_DISPATCH, kIidCollection, &kCollectionMembers, {}},
      {u"_clsObject2", TKIND_DISPATCH, kIidObject2, &kObject2Members, {}},
      {u"_clsKestrum3", TKIND_DISPATCH, kIidKestrum3, &kKestrum3Members, {}},
  };
  ASSERT_EQ(Call<UINT>(library.get(), kLibTypeInfoCount), std::size(types));
  for (UINT i = 0; i < std::size(types); ++i) {
    const Type& t = types[i];
    SCOPED_TRACE(testing::Message() << "type " << i);
    EXPECT_EQ(NameOf(library.get(), static_cast<INT>(i)), t.name);
    TYPEKIND kind{};
    EXPECT_EQ(Call(library.get(), kLibTypeInfoType, i, &kind), S_OK);
    EXPECT_EQ(kind, t.kind);
    Ptr info;
    ASSERT_EQ(Call(library.get(), kLibTypeInfo, i, info.put_void()), S_OK);
    const Attr attr = AttrOf(info.get());
    EXPECT_TRUE(attr.guid == t.guid);
    if (t.members != nullptr) {
      EXPECT_EQ(attr.flags, kDualFlags);
      ExpectMembers(info.get(), *t.members);
    } else {
      EXPECT_NE(attr.flags & TYPEFLAG_FCANCREATE, 0);
      HREFTYPE ref = 0;
      // An implemented type is reached in two steps: index 0 gives an HREFTYPE, and the same type
      // information turns that handle into the interface's own type information.
      ASSERT_EQ(Call(info.get(), kRefTypeOfImplType, UINT{0}, &ref), S_OK);
      INT flags = 0;
      ASSERT_EQ(Call(info.get(), kImplTypeFlags, UINT{0}, &flags), S_OK);
      EXPECT_NE(flags & IMPLTYPEFLAG_FDEFAULT, 0);
      Ptr itf;
      ASSERT_EQ(Call(info.get(), kRefTypeInfo, ref, itf.put_void()), S_OK);
      EXPECT_TRUE(AttrOf(itf.get()).guid == t.default_interface);
    }
  }
}

// Asks for 7.0 and accepts a higher minor version, since LoadRegTypeLib matches the major number
// exactly and the minor as a minimum.
TEST(TypeInfoTest, RegisteredWithTheServer) {
  Ptr library;
  ASSERT_EQ(LoadRegTypeLib(kLibid, 7, 0, 0x409, reinterpret_cast<ITypeLib**>(library.put_void())), S_OK);
  Ptr info;
  EXPECT_EQ(Call(library.get(), kLibTypeInfoOfGuid, &kIidObject, info.put_void()), S_OK);
}

// Callers built against 7.0 or 7.1 and those that need 7.2 find the one library; none newer is there.
TEST(TypeInfoTest, RegisteredAsVersionSevenTwo) {
  for (WORD minor : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "7." << minor);
    Ptr library;
    ASSERT_EQ(
        LoadRegTypeLib(kLibid, 7, minor, 0x409, reinterpret_cast<ITypeLib**>(library.put_void())),
        S_OK);
    Ptr info;
    EXPECT_EQ(Call(library.get(), kLibTypeInfoOfGuid, &kIidKestrum2, info.put_void()), S_OK);
  }
  Ptr newer;
  // A request for 7.3 must fail, because a registered 7.2 is below the minimum asked for.
  EXPECT_EQ(LoadRegTypeLib(kLibid, 7, 3, 0x409, reinterpret_cast<ITypeLib**>(newer.put_void())),
            TYPE_E_LIBNOTREGISTERED);
}

// Through each older interface, asked for by its identifier, an object
// describes that interface as before; through IDispatch the class's default.
TEST(TypeInfoTest, EachInterfaceDescribesItself) {
  struct Case {
    bool store;  // else an object
    GUID iid;
    size_t members;
  };
  for (const Case& c : {Case{true, kIidKestrum, kKestrumMembers.size()},
                        Case{true, kIidKestrum2, kKestrum2Members.size()},
                        Case{true, kIidKestrum3, kKestrum3Members.size()},
                        Case{true, IID_IDispatch, kKestrum3Members.size()},
                        Case{false, kIidObject, kObjectMembers.size()},
                        Case{false, kIidObject2, kObject2Members.size()},
                        Case{false, IID_IDispatch, kObject2Members.size()}}) {
    SCOPED_TRACE(testing::Message() << (c.store ? "store " : "object ") << c.members);
    Ptr owner = c.store ? NewStore() : NewObject();
    ASSERT_TRUE(owner);
    Ptr itf, identity, again;
    ASSERT_EQ(QueryInterface(owner.get(), c.iid, itf.put_void()), S_OK);
    // COM identity is decided by the IUnknown pointer, so the one reached through the interface
    // must equal the one reached from the owner.
    ASSERT_EQ(QueryInterface(itf.get(), IID_IUnknown, identity.put_void()), S_OK);
    ASSERT_EQ(QueryInterface(owner.get(), IID_IUnknown, again.put_void()), S_OK);
    EXPECT_EQ(identity.get(), again.get());  // one object whichever interface
    Ptr info;
    ASSERT_EQ(Call(itf.get(), kGetTypeInfo, UINT{0}, LCID{0x409}, info.put_void()), S_OK);
    const Attr attr = AttrOf(info.get());
    const GUID described = c.iid == IID_IDispatch ? (c.store ? kIidKestrum3 : kIidObject2) : c.iid;
    EXPECT_TRUE(attr.guid == described);
    EXPECT_EQ(attr.funcs, c.members);
  }
}

// A live object's type information, which keeps the library loaded while held.
TEST(TypeInfoTest, FromAnObjectAndOutlivingIt) {
  Ptr store = NewStore();
  ASSERT_TRUE(store);
  Ptr info;
  ASSERT_EQ(Call(store.get(), kGetTypeInfo, UINT{0}, LCID{0x409}, info.put_void()), S_OK);
  // The pointer NewStore returns describes _clsKestrum, whereas asking the same kind of object for
  // IID_IDispatch gives _clsKestrum3, as the test above expects.
  EXPECT_TRUE(AttrOf(info.get()).guid == kIidKestrum);
  OLECHAR name[] = u"Search";
  OLECHAR* names[] = {name};
  MEMBERID id = 0;
  EXPECT_EQ(Call(info.get(), kInfoIdsOfNames, names, UINT{1}, &id), S_OK);
  EXPECT_EQ(id, 0x6003000B);
  EXPECT_EQ(Call(store.get(), kGetTypeInfo, UINT{0}, LCID{0}, static_cast<void**>(nullptr)),
            E_POINTER);

  // From here the type information is the one thing still held from the server. The first
  // CoFreeUnusedLibraries must leave the server loaded and info usable; after info is released,
  // the second must unload it.
  store.reset();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded());
  EXPECT_EQ(AttrOf(info.get()).funcs, kKestrumMembers.size());
  info.reset();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded());
}

}  // namespace
}  // namespace client

// The one description of Tavelind's automation face: the type library
// (types, members, parameters) and the creatable classes. The runtime builds
// ITypeLib/ITypeInfo and the registration from it; the dispatch tables are
// built from it too, so a member is written down exactly once.
#ifndef TAVELIND_SRC_AUTOMATION_DESCRIPTION_H_
#define TAVELIND_SRC_AUTOMATION_DESCRIPTION_H_

#include <array>
#include <iterator>

#include "automation/server.h"
#include "tavelind/interfaces.h"

namespace tavelind::automation {

// Positions of the types in the library, in their order.
inline constexpr int16_t kKestrumInterface = 0;
// Each number must equal the row's place in desc::kTypes, since parameters, coclasses and BaseOf
// refer to types by it. The slot counts asserted near the end differ for every interface, so two
// interface rows swapped by mistake do not compile.
inline constexpr int16_t kKestrumClass = 1;
inline constexpr int16_t kObjectInterface = 2;
inline constexpr int16_t kObjectClass = 3;
inline constexpr int16_t kKestrum2Interface = 4;
inline constexpr int16_t kCollectionInterface = 5;
inline constexpr int16_t kObject2Interface = 6;
inline constexpr int16_t kKestrum3Interface = 7;

namespace desc {

constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOpt = PARAMFLAG_FIN | PARAMFLAG_FOPT;
// FRETVAL is what makes Binding treat the last parameter as the call's result instead of loading
// it from the arguments.
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
// Without FRETVAL a parameter still counts as an input, even though FOUT is set.
constexpr USHORT kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;

// The fields are name, kind, indirection, interface index and flags. An index of -1 means no
// interface, and WellFormed demands a real one for VT_USERDEFINED, so interface parameters are
// written out in full instead of through these helpers.
constexpr AutomationParamDesc In(const OLECHAR* name, VARTYPE vt) { return {name, vt, 0, -1, kIn}; }
// No default value is recorded. A left-out SHORT or BSTR becomes 0 or null in ArgToShort and
// ArgToString, while a left-out VARIANT reaches the slot still marked as missing.
constexpr AutomationParamDesc Opt(const OLECHAR* name, VARTYPE vt) {
  return {name, vt, 0, -1, kOpt};
}
// Indirection 1 because the slot writes through a pointer: VT_I2 here must match a SHORT* in the
// C++ signature, or Binding's type check fails.
constexpr AutomationParamDesc Retval(const OLECHAR* name, VARTYPE vt) {
  return {name, vt, 1, -1, kRetval};
}

// _clsKestrum
inline constexpr AutomationParamDesc kErrorCode[] = {Retval(u"code", VT_UI1)};
inline constexpr AutomationParamDesc kTypeCount[] = {Retval(u"count", VT_I2)};
inline constexpr AutomationParamDesc kCurrentTypeObjectsCount[] = {Retval(u"count", VT_I2)};
inline constexpr AutomationParamDesc kCurrentTypeIndex[] = {Retval(u"index", VT_I2)};
inline constexpr AutomationParamDesc kCurrentObjectIndex[] = {Retval(u"index", VT_I2)};
// Indirection counts from the interface type itself, so 2 means _clsObject**, the address at which
// the slot leaves a pointer.
inline constexpr AutomationParamDesc kGetClsObject[] = {
    {u"object", VT_USERDEFINED, 2, kObjectInterface, kRetval}};
// The C++ type is the same as in kGetClsObject; the flags alone make it an input. Binding
// therefore loads the object first, passes the address of its own pointer and releases what is
// left there after the call.
inline constexpr AutomationParamDesc kPutRefClsObject[] = {
    {u"object", VT_USERDEFINED, 2, kObjectInterface, kInOut}};
inline constexpr AutomationParamDesc kAddNew[] = {
    Opt(u"TypeIndex", VT_I2), Opt(u"ObjectIndex", VT_I2), Retval(u"ok", VT_BOOL)};
// PointToNothing is a VARIANT, so the slot itself has to tell a left-out argument from a given
// one.
inline constexpr AutomationParamDesc kChoose[] = {
    Opt(u"TypeIndex", VT_I2), Opt(u"ObjectIndex", VT_I2), Opt(u"PointToNothing", VT_VARIANT),
    Retval(u"ok", VT_BOOL)};
inline constexpr AutomationParamDesc kDelete[] = {
    Opt(u"TypeIndex", VT_I2), Opt(u"ObjectIndex", VT_I2), Retval(u"ok", VT_BOOL)};
// Ten inputs and a result, the longest list here; Binding asserts that the inputs stay below
// kMaxParams. The one required argument stands first, because the optional ones have to follow it.
inline constexpr AutomationParamDesc kSearch[] = {In(u"ObjectMatchedItem", VT_VARIANT),
                                                  Opt(u"ObjectItem", VT_BSTR),
                                                  Opt(u"StartTypeIndex", VT_I2),
                                                  Opt(u"StartObjectIndex", VT_I2),
                                                  Opt(u"StartPropertyIndex", VT_I2),
                                                  Opt(u"Direction", VT_BSTR),
                                                  Opt(u"SecondObjectMatchedItem", VT_VARIANT),
                                                  Opt(u"SecondObjectItem", VT_BSTR),
                                                  Opt(u"ThirdObjectMatchedItem", VT_VARIANT),
                                                  Opt(u"ThirdObjectItem", VT_BSTR),
                                                  Retval(u"position", VT_I2)};
inline constexpr AutomationParamDesc kCopy[] = {
    Opt(u"SourceTypeIndex", VT_I2), Opt(u"SourceObjectIndex", VT_I2),
    Opt(u"TargetTypeIndex", VT_I2), Opt(u"TargetObjectIndex", VT_I2),
    Opt(u"CopyOption", VT_BSTR),    Retval(u"ok", VT_BOOL)};
inline constexpr AutomationParamDesc kMove[] = {
    Opt(u"SourceTypeIndex", VT_I2), Opt(u"SourceObjectIndex", VT_I2),
    Opt(u"TargetTypeIndex", VT_I2), Opt(u"TargetObjectIndex", VT_I2),
    Opt(u"MoveOption", VT_BSTR),    Retval(u"ok", VT_BOOL)};

// N is deduced from the array, so param_count cannot drift from the list. The row keeps a pointer
// to that array, which must therefore have static storage, as the namespace-scope constants here
// do. An array cannot have zero elements, so a member without parameters does not fit this helper.
template <size_t N>
constexpr AutomationMemberDesc Member(const OLECHAR* name, DISPID dispid, INVOKEKIND kind,
                                      uint16_t slot, const AutomationParamDesc (&params)[N]) {
  return {name, dispid, kind, slot, static_cast<uint16_t>(N), params};
}

// Slots start at 7 because IUnknown takes 0 to 2 and IDispatch 3 to 6. The two clsObject rows
// share a name and dispid and are told apart by invoke kind, yet each has a slot of its own.
// Compiled clients keep slots and dispids, so renumbering a row breaks them.
inline constexpr AutomationMemberDesc kKestrumMembers[] = {
    Member(u"ErrorCode", 0x68030005, INVOKE_PROPERTYGET, 7, kErrorCode),
    Member(u"TypeCount", 0x68030004, INVOKE_PROPERTYGET, 8, kTypeCount),
    Member(u"CurrentTypeObjectsCount", 0x68030003, INVOKE_PROPERTYGET, 9, kCurrentTypeObjectsCount),
    Member(u"CurrentTypeIndex", 0x68030002, INVOKE_PROPERTYGET, 10, kCurrentTypeIndex),
    Member(u"CurrentObjectIndex", 0x68030001, INVOKE_PROPERTYGET, 11, kCurrentObjectIndex),
    Member(u"clsObject", 0x68030000, INVOKE_PROPERTYGET, 12, kGetClsObject),
    Member(u"clsObject", 0x68030000, INVOKE_PROPERTYPUTREF, 13, kPutRefClsObject),
    Member(u"AddNew", 0x60030008, INVOKE_FUNC, 14, kAddNew),
    Member(u"Choose", 0x60030009, INVOKE_FUNC, 15, kChoose),
    Member(u"Delete", 0x6003000A, INVOKE_FUNC, 16, kDelete),
    Member(u"Search", 0x6003000B, INVOKE_FUNC, 17, kSearch),
    Member(u"Copy", 0x6003000C, INVOKE_FUNC, 18, kCopy),
    Member(u"Move", 0x6003000D, INVOKE_FUNC, 19, kMove),
};

// _clsKestrum2: _clsKestrum's members, unchanged, then saving and loading.
inline constexpr AutomationParamDesc kSave[] = {In(u"FileName", VT_BSTR)};
inline constexpr AutomationParamDesc kLoad[] = {In(u"FileName", VT_BSTR)};
// The string passes to the caller: Out<BSTR*> releases it from its owner into the result VARIANT.
inline constexpr AutomationParamDesc kExportJson[] = {Retval(u"json", VT_BSTR)};
inline constexpr AutomationParamDesc kImportJson[] = {In(u"Json", VT_BSTR)};

// Slots go on where the base stops: 13 members from slot 7 end at 19, so the first one here is 20.
inline constexpr AutomationMemberDesc kPersistenceMembers[] = {
    Member(u"Save", 0x6003000E, INVOKE_FUNC, 20, kSave),
    Member(u"Load", 0x6003000F, INVOKE_FUNC, 21, kLoad),
    Member(u"ExportJson", 0x60030010, INVOKE_FUNC, 22, kExportJson),
    Member(u"ImportJson", 0x60030011, INVOKE_FUNC, 23, kImportJson),
};

// Joins the base's rows and an interface's own into one table. Rows are copied, but their name and
// params pointers still lead to the same objects, which is what Extends later compares.
template <size_t N, size_t M>
constexpr std::array<AutomationMemberDesc, N + M> Extend(const AutomationMemberDesc (&base)[N],
                                                         const AutomationMemberDesc (&own)[M]) {
  std::array<AutomationMemberDesc, N + M> all{};
  for (size_t i = 0; i < N; ++i) all[i] = base[i];
  // Own rows land behind the base's: with N = 13, Save goes to index 13, and its slot 20 is 7 + 13
  // as WellFormed requires.
  for (size_t i = 0; i < M; ++i) all[N + i] = own[i];
  return all;
}
// The same join for a base that is itself the result of Extend and so a std::array;
// kKestrum3Members needs it to build on kKestrum2Members.
template <size_t N, size_t M>
constexpr std::array<AutomationMemberDesc, N + M> Extend(
    const std::array<AutomationMemberDesc, N>& base, const AutomationMemberDesc (&own)[M]) {
  std::array<AutomationMemberDesc, N + M> all{};
  for (size_t i = 0; i < N; ++i) all[i] = base[i];
  for (size_t i = 0; i < M; ++i) all[N + i] = own[i];
  return all;
}
// 13 + 4 = 17 members, which with the 7 slots in front makes the 24 asserted below.
inline constexpr auto kKestrum2Members = Extend(kKestrumMembers, kPersistenceMembers);

// _clsKestrum3: _clsKestrum2's members, unchanged, then its own.
inline constexpr AutomationParamDesc kGetTypes[] = {
    {u"collection", VT_USERDEFINED, 2, kCollectionInterface, kRetval}};
// Shared by TypeIndexOf and ObjectIndexOf. Indirection 1 is a plain _clsObject*, which the slot
// borrows for the call, in contrast to the 2 of an interface that is handed out. A null reference
// passes the conversion and reaches the slot.
inline constexpr AutomationParamDesc kIndexOf[] = {
    {u"Target", VT_USERDEFINED, 1, kObjectInterface, kIn}, Retval(u"index", VT_I2)};
inline constexpr AutomationParamDesc kGetFaultMode[] = {Retval(u"mode", VT_I2)};
// A setter takes the value itself (indirection 0, SHORT) where the getter takes a pointer to it
// (SHORT*), so each half of the property needs its own list.
inline constexpr AutomationParamDesc kPutFaultMode[] = {In(u"mode", VT_I2)};
inline constexpr AutomationParamDesc kGetSearchIndex[] = {Retval(u"on", VT_BOOL)};
inline constexpr AutomationParamDesc kPutSearchIndex[] = {In(u"on", VT_BOOL)};
inline constexpr AutomationParamDesc kGetValues[] = {In(u"TypeIndex", VT_I2),
                                                     Retval(u"table", VT_VARIANT)};
inline constexpr AutomationParamDesc kGetNames[] = {In(u"TypeIndex", VT_I2),
                                                    Retval(u"table", VT_VARIANT)};
// There is no result parameter, so Binding leaves the caller's result VARIANT untouched and
// failure shows in the HRESULT alone.
inline constexpr AutomationParamDesc kSetValues[] = {In(u"TypeIndex", VT_I2),
                                                     In(u"Values", VT_VARIANT)};

// FaultMode and SearchIndex each take two rows, a getter and a setter with one dispid but
// neighbouring slots. The array's order must follow the slots, since WellFormed compares each slot
// with the row's index.
inline constexpr AutomationMemberDesc kScriptMembers[] = {
    Member(u"Types", 0x68040000, INVOKE_PROPERTYGET, 24, kGetTypes),
    Member(u"TypeIndexOf", 0x60040001, INVOKE_FUNC, 25, kIndexOf),
    Member(u"ObjectIndexOf", 0x60040002, INVOKE_FUNC, 26, kIndexOf),
    Member(u"FaultMode", 0x68040003, INVOKE_PROPERTYGET, 27, kGetFaultMode),
    Member(u"FaultMode", 0x68040003, INVOKE_PROPERTYPUT, 28, kPutFaultMode),
    Member(u"SearchIndex", 0x68040004, INVOKE_PROPERTYGET, 29, kGetSearchIndex),
    Member(u"SearchIndex", 0x68040004, INVOKE_PROPERTYPUT, 30, kPutSearchIndex),
    Member(u"GetValues", 0x60040005, INVOKE_FUNC, 31, kGetValues),
    Member(u"GetNames", 0x60040006, INVOKE_FUNC, 32, kGetNames),
    Member(u"SetValues", 0x60040007, INVOKE_FUNC, 33, kSetValues),
};
// 17 + 10 = 27 members, in slots 7 to 33.
inline constexpr auto kKestrum3Members = Extend(kKestrum2Members, kScriptMembers);

// _clsCollection
// A type library's names are one case-blind table: no parameter may share a
// member's name in another case ("Count" and "count").
inline constexpr AutomationParamDesc kCollectionCount[] = {Retval(u"total", VT_I2)};
// The result is called element because item would differ from the member Item in case alone.
inline constexpr AutomationParamDesc kCollectionItem[] = {In(u"ItemIndex", VT_I2),
                                                          Retval(u"element", VT_VARIANT)};
// VT_UNKNOWN is itself a pointer: indirection 1 is "IUnknown**".
inline constexpr AutomationParamDesc kNewEnum[] = {Retval(u"enumerator", VT_UNKNOWN)};

// DISPID_VALUE makes Item the default member, so a script can write collection(2). DISPID_NEWENUM
// is the id that For Each asks for to get an enumerator. Changing either takes that syntax away
// from callers, though calls by name would still work.
inline constexpr AutomationMemberDesc kCollectionMembers[] = {
    Member(u"Count", 0x68050000, INVOKE_PROPERTYGET, 7, kCollectionCount),
    Member(u"Item", DISPID_VALUE, INVOKE_PROPERTYGET, 8, kCollectionItem),
    Member(u"_NewEnum", DISPID_NEWENUM, INVOKE_PROPERTYGET, 9, kNewEnum),
};

// _clsObject
inline constexpr AutomationParamDesc kPutCount[] = {In(u"count", VT_I2)};
inline constexpr AutomationParamDesc kGetCount[] = {Retval(u"count", VT_I2)};
// The value comes before the index because the index may be left out; it then arrives as 0, which
// the slot has to interpret.
inline constexpr AutomationParamDesc kSetPropertyValue[] = {In(u"PropertyValue", VT_VARIANT),
                                                            Opt(u"PropertyIndex", VT_I2)};
inline constexpr AutomationParamDesc kGetPropertyValue[] = {Opt(u"PropertyIndex", VT_I2),
                                                            Retval(u"value", VT_VARIANT)};
inline constexpr AutomationParamDesc kSetPropertyName[] = {In(u"PropertyNameValue", VT_BSTR),
                                                           Opt(u"PropertyIndex", VT_I2)};
inline constexpr AutomationParamDesc kGetPropertyName[] = {Opt(u"PropertyIndex", VT_I2),
                                                           Retval(u"name", VT_BSTR)};

// The setter stands in slot 7 and the getter in 8, the reverse of FaultMode. The order is part of
// the interface's binary layout, so it must not be tidied to match.
inline constexpr AutomationMemberDesc kObjectMembers[] = {
    Member(u"CurrentObjectPropertyCount", 0x68030000, INVOKE_PROPERTYPUT, 7, kPutCount),
    Member(u"CurrentObjectPropertyCount", 0x68030000, INVOKE_PROPERTYGET, 8, kGetCount),
    Member(u"SetPropertyValue", 0x60030002, INVOKE_FUNC, 9, kSetPropertyValue),
    Member(u"GetPropertyValue", 0x60030003, INVOKE_FUNC, 10, kGetPropertyValue),
    Member(u"SetPropertyName", 0x60030004, INVOKE_FUNC, 11, kSetPropertyName),
    Member(u"GetPropertyName", 0x60030005, INVOKE_FUNC, 12, kGetPropertyName),
};

// _clsObject2: _clsObject's members, unchanged, then its own.
inline constexpr AutomationParamDesc kGetProperties[] = {
    {u"collection", VT_USERDEFINED, 2, kCollectionInterface, kRetval}};
inline constexpr AutomationParamDesc kSetPropertyByName[] = {In(u"PropertyName", VT_BSTR),
                                                             In(u"PropertyValue", VT_VARIANT)};
inline constexpr AutomationParamDesc kGetPropertyByName[] = {In(u"PropertyName", VT_BSTR),
                                                             Retval(u"value", VT_VARIANT)};
inline constexpr AutomationParamDesc kPropertyIndexOf[] = {In(u"PropertyName", VT_BSTR),
                                                           Retval(u"index", VT_I2)};

// These dispids also occur in kScriptMembers (0x68040000 is Types there and Properties here). They
// do not clash, because a dispid has meaning within one interface only.
inline constexpr AutomationMemberDesc kNamedMembers[] = {
    Member(u"Properties", 0x68040000, INVOKE_PROPERTYGET, 13, kGetProperties),
    Member(u"SetPropertyByName", 0x60040001, INVOKE_FUNC, 14, kSetPropertyByName),
    Member(u"GetPropertyByName", 0x60040002, INVOKE_FUNC, 15, kGetPropertyByName),
    Member(u"PropertyIndexOf", 0x60040003, INVOKE_FUNC, 16, kPropertyIndexOf),
};
// 6 + 4 = 10 members, in slots 7 to 16.
inline constexpr auto kObject2Members = Extend(kObjectMembers, kNamedMembers);

// FDUAL announces that the members can be called through the slot table as well as through
// IDispatch, and FOLEAUTOMATION that their types are ones Automation can marshal. FNONEXTENSIBLE
// promises that no members appear at run time beyond those described.
constexpr WORD kDualFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE |
                            TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

// The closing -1 and null are the default interface and ProgID, which a coclass has and an
// interface does not. The kind is TKIND_DISPATCH even though there are slots to call; the dual
// flag tells the rest.
template <size_t N>
constexpr AutomationTypeDesc Dual(const OLECHAR* name, const GUID& iid,
                                  const AutomationMemberDesc (&members)[N]) {
  return {name, TKIND_DISPATCH, iid, kDualFlags, static_cast<uint16_t>(N), members, -1, nullptr};
}
// For member lists made by Extend. The row points into the array, so a temporary must not be
// passed.
template <size_t N>
constexpr AutomationTypeDesc Dual(const OLECHAR* name, const GUID& iid,
                                  const std::array<AutomationMemberDesc, N>& members) {
  return {name,    TKIND_DISPATCH, iid, kDualFlags, static_cast<uint16_t>(N), members.data(),
          -1,      nullptr};
}
// A coclass lists no members of its own; it names by index the interface its objects offer by
// default. Both classes below name the newest interface, which still begins with the older
// members.
constexpr AutomationTypeDesc Coclass(const OLECHAR* name, const GUID& clsid,
                                     int16_t default_interface, const OLECHAR* progid) {
  return {name, TKIND_COCLASS, clsid, TYPEFLAG_FCANCREATE, 0, nullptr, default_interface, progid};
}

// New types go at the end, so that the positions of the older ones stay.
inline constexpr AutomationTypeDesc kTypes[] = {
    Dual(u"_clsKestrum", IID__clsKestrum, kKestrumMembers),
    Coclass(u"clsKestrum", CLSID_clsKestrum, kKestrum3Interface, u"Tavelind.clsKestrum"),
    Dual(u"_clsObject", IID__clsObject, kObjectMembers),
    Coclass(u"clsObject", CLSID_clsObject, kObject2Interface, u"Tavelind.clsObject"),
    Dual(u"_clsKestrum2", IID__clsKestrum2, kKestrum2Members),
    Dual(u"_clsCollection", IID__clsCollection, kCollectionMembers),
    Dual(u"_clsObject2", IID__clsObject2, kObject2Members),
    Dual(u"_clsKestrum3", IID__clsKestrum3, kKestrum3Members),
};

// The interface a dual interface extends (-1: IDispatch alone). An extending
// interface lists the members of the one it extends first, unchanged; the
// runtime's type information shows them all, the IDL names the base instead.
constexpr int16_t BaseOf(int16_t type) {
  // One step at a time: _clsKestrum3 gives _clsKestrum2, which gives _clsKestrum, which gives -1.
  // _clsCollection and the coclasses get -1 as well. A new extending interface needs a case here
  // and an Extends assertion below.
  switch (type) {
    case kKestrum2Interface: return kKestrumInterface;
    case kKestrum3Interface: return kKestrum2Interface;
    case kObject2Interface: return kObjectInterface;
    default: return -1;
  }
}

// Help texts of the type library, by type and member name.
struct MemberHelp {
  // The interface that introduces the member, not one that inherits it.
  int16_t type;
  const OLECHAR* member;
  const OLECHAR* text;
};
// Rows are found by type and exact member name, so renaming a member means renaming it here too. A
// property's getter and setter share one row.
inline constexpr MemberHelp kHelp[] = {
    {kKestrum3Interface, u"Types",
     u"The store's types as a collection; each item is the collection of its objects"},
    {kKestrum3Interface, u"TypeIndexOf",
     u"The position of the type that holds Object, 0 when no type holds it"},
    {kKestrum3Interface, u"ObjectIndexOf",
     u"The position of Object within its type, 0 when no type holds it"},
    {kKestrum3Interface, u"FaultMode",
     u"0 shows a fault's box (the default), 1 fails the call with error 0x80040200 + the code "
     u"and the box text as its description, 2 shows nothing; ErrorCode is set in each"},
    {kKestrum3Interface, u"SearchIndex", u"Whether searches use the search index"},
    {kKestrum3Interface, u"GetValues",
     u"The values of a type as an array of objects by properties, Empty past an object's "
     u"last property"},
    {kKestrum3Interface, u"GetNames",
     u"The names of a type as an array of objects by properties, empty past an object's "
     u"last property"},
    {kKestrum3Interface, u"SetValues",
     u"Writes an array shaped as GetValues gives it into the type's values; a row per object, "
     u"cells past an object's last property are ignored. Fails with E_INVALIDARG for another "
     u"shape, changing nothing"},
    {kObject2Interface, u"SetPropertyByName",
     u"Sets the value of the first property of that name, or appends one with that name"},
    {kObject2Interface, u"GetPropertyByName",
     u"The value of the first property of that name, Empty when there is none"},
    {kObject2Interface, u"PropertyIndexOf",
     u"The position of the first property of that name, 0 when there is none"},
    {kKestrum2Interface, u"Save",
     u"Writes the store to FileName durably, replacing the file as one step. Fails with "
     u"STG_E_PATHNOTFOUND, E_ACCESSDENIED, STG_E_MEDIUMFULL, STG_E_WRITEFAULT or E_INVALIDARG "
     u"(the file; an old one stays intact) or 0x800A000D (a value that cannot be saved; "
     u"nothing is written)"},
    {kKestrum2Interface, u"Load",
     u"Replaces the store's content with the file's as one step. Fails with "
     u"STG_E_FILENOTFOUND, STG_E_PATHNOTFOUND, E_ACCESSDENIED, STG_E_READFAULT or E_INVALIDARG "
     u"(the file) or 0x80070570 (a damaged file or one of a newer format); the store is then "
     u"unchanged"},
    {kKestrum2Interface, u"ExportJson",
     u"The store as JSON text. Fails with 0x800A000D for a value that cannot be saved"},
    {kKestrum2Interface, u"ImportJson",
     u"Replaces the store's content with the JSON text's as one step. Fails with 0x80070570 "
     u"for text that is not a store; the store is then unchanged"},
};

// Gives the help text for a member, or null when no row fits. Inherited members are not searched
// for in the base: Save is found under kKestrum2Interface, while asking for it under
// kKestrum3Interface gives null.
constexpr const OLECHAR* HelpOf(int16_t type, const OLECHAR* member) {
  for (const MemberHelp& help : kHelp) {
    if (help.type != type) continue;
    const OLECHAR* a = help.member;
    const OLECHAR* b = member;
    while (*a != 0 && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of help.member, so equal characters
    // here mean both names ended together. "Load" against "LoadAll" stops at the terminator and
    // 'A' and is no match.
    if (*a == *b) return help.text;
  }
  return nullptr;
}

}  // namespace desc

// The type count comes from the array's size, so a row added to kTypes is counted without a change
// here.
inline constexpr AutomationLibraryDesc kLibrary = {
    u"Tavelind", LIBID_Tavelind, 7, 2, 0x409, static_cast<uint16_t>(std::size(desc::kTypes)),
    desc::kTypes};

// The parts of the description the faces are built from.
inline constexpr const AutomationTypeDesc& kKestrumType = desc::kTypes[kKestrumInterface];
inline constexpr const AutomationTypeDesc& kObjectType = desc::kTypes[kObjectInterface];
inline constexpr const AutomationTypeDesc& kKestrum2Type = desc::kTypes[kKestrum2Interface];
inline constexpr const AutomationTypeDesc& kCollectionType = desc::kTypes[kCollectionInterface];
inline constexpr const AutomationTypeDesc& kObject2Type = desc::kTypes[kObject2Interface];
inline constexpr const AutomationTypeDesc& kKestrum3Type = desc::kTypes[kKestrum3Interface];

// What the description must hold for the faces built from it.
constexpr bool WellFormed(const AutomationTypeDesc& type, uint16_t slot_count) {
  // The count includes the 7 inherited slots: _clsKestrum has 7 + 13 = 20. A coclass row fails on
  // its kind, which catches an index that points at the wrong sort of type.
  if (type.kind != TKIND_DISPATCH || 7 + type.member_count != slot_count) return false;
  for (uint16_t i = 0; i < type.member_count; ++i) {
    const AutomationMemberDesc& m = type.members[i];
    if (m.slot != 7 + i) return false;  // members stand in slot order
    for (uint16_t p = 0; p < m.param_count; ++p) {
      const AutomationParamDesc& param = m.params[p];
      const bool retval = (param.flags & PARAMFLAG_FRETVAL) != 0;
      // Binding looks for the result flag on the last parameter only; on an earlier one it would
      // be loaded as an input. In Search the result is p = 10 of 11, so p + 1 equals the count.
      if (retval && p + 1 != m.param_count) return false;  // the result comes last
      // Left-out arguments get their values from the converters, which never consult the
      // description for a default.
      if (param.flags & PARAMFLAG_FHASDEFAULT) return false;
      // Checked both ways: an interface parameter without an index could not be given a C++ type,
      // and an index on any other kind would be meaningless.
      if ((param.vt == VT_USERDEFINED) != (param.interface_index >= 0)) return false;
    }
  }
  return true;
}
static_assert(WellFormed(kKestrumType, 20), "_clsKestrum has 20 slots");
static_assert(WellFormed(kObjectType, 13), "_clsObject has 13 slots");
static_assert(WellFormed(kKestrum2Type, 24), "_clsKestrum2 has 24 slots");
static_assert(WellFormed(kCollectionType, 10), "_clsCollection has 10 slots");
static_assert(WellFormed(kObject2Type, 17), "_clsObject2 has 17 slots");
static_assert(WellFormed(kKestrum3Type, 34), "_clsKestrum3 has 34 slots");

// An extending interface begins with exactly the members of its base.
constexpr bool Extends(const AutomationTypeDesc& type, const AutomationTypeDesc& base) {
  // An extension must add at least one member. The test also keeps the loop below from reading
  // past the end of type.members.
  if (type.member_count <= base.member_count) return false;
  for (uint16_t i = 0; i < base.member_count; ++i) {
    const AutomationMemberDesc& a = type.members[i];
    const AutomationMemberDesc& b = base.members[i];
    // Names and parameter lists are compared by address, not by content. Rows copied by Extend
    // pass; a base member typed out again with its own parameter array fails even if it reads the
    // same.
    if (a.name != b.name || a.dispid != b.dispid || a.invoke_kind != b.invoke_kind ||
        a.slot != b.slot || a.param_count != b.param_count || a.params != b.params)
      return false;
  }
  return true;
}
// The base is taken from BaseOf, so that function and the member tables are checked against each
// other. If it gave -1 here, the index would be out of bounds and the assertion would not compile.
static_assert(Extends(kKestrum2Type, desc::kTypes[desc::BaseOf(kKestrum2Interface)]));
static_assert(Extends(kKestrum3Type, desc::kTypes[desc::BaseOf(kKestrum3Interface)]));
static_assert(Extends(kObject2Type, desc::kTypes[desc::BaseOf(kObject2Interface)]));

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_DESCRIPTION_H_

// The one description of Tavelind's automation face: the type library
// (types, members, parameters) and the creatable classes. The runtime builds
// ITypeLib/ITypeInfo and the registration from it; the dispatch tables are
// built from it too, so a member is written down exactly once.
#ifndef TAVELIND_SRC_AUTOMATION_DESCRIPTION_H_
#define TAVELIND_SRC_AUTOMATION_DESCRIPTION_H_

#include <iterator>

#include "automation/server.h"
#include "tavelind/interfaces.h"

namespace tavelind::automation {

// Positions of the types in the library, in their order.
inline constexpr int16_t kKestrumInterface = 0;
inline constexpr int16_t kKestrumClass = 1;
inline constexpr int16_t kObjectInterface = 2;
inline constexpr int16_t kObjectClass = 3;

namespace desc {

constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOpt = PARAMFLAG_FIN | PARAMFLAG_FOPT;
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
constexpr USHORT kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;

constexpr AutomationParamDesc In(const OLECHAR* name, VARTYPE vt) { return {name, vt, 0, -1, kIn}; }
constexpr AutomationParamDesc Opt(const OLECHAR* name, VARTYPE vt) {
  return {name, vt, 0, -1, kOpt};
}
constexpr AutomationParamDesc Retval(const OLECHAR* name, VARTYPE vt) {
  return {name, vt, 1, -1, kRetval};
}

// _clsKestrum
inline constexpr AutomationParamDesc kErrorCode[] = {Retval(u"code", VT_UI1)};
inline constexpr AutomationParamDesc kTypeCount[] = {Retval(u"count", VT_I2)};
inline constexpr AutomationParamDesc kCurrentTypeObjectsCount[] = {Retval(u"count", VT_I2)};
inline constexpr AutomationParamDesc kCurrentTypeIndex[] = {Retval(u"index", VT_I2)};
inline constexpr AutomationParamDesc kCurrentObjectIndex[] = {Retval(u"index", VT_I2)};
inline constexpr AutomationParamDesc kGetClsObject[] = {
    {u"object", VT_USERDEFINED, 2, kObjectInterface, kRetval}};
inline constexpr AutomationParamDesc kPutRefClsObject[] = {
    {u"object", VT_USERDEFINED, 2, kObjectInterface, kInOut}};
inline constexpr AutomationParamDesc kAddNew[] = {
    Opt(u"TypeIndex", VT_I2), Opt(u"ObjectIndex", VT_I2), Retval(u"ok", VT_BOOL)};
inline constexpr AutomationParamDesc kChoose[] = {
    Opt(u"TypeIndex", VT_I2), Opt(u"ObjectIndex", VT_I2), Opt(u"PointToNothing", VT_VARIANT),
    Retval(u"ok", VT_BOOL)};
inline constexpr AutomationParamDesc kDelete[] = {
    Opt(u"TypeIndex", VT_I2), Opt(u"ObjectIndex", VT_I2), Retval(u"ok", VT_BOOL)};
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

template <size_t N>
constexpr AutomationMemberDesc Member(const OLECHAR* name, DISPID dispid, INVOKEKIND kind,
                                      uint16_t slot, const AutomationParamDesc (&params)[N]) {
  return {name, dispid, kind, slot, static_cast<uint16_t>(N), params};
}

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

// _clsObject
inline constexpr AutomationParamDesc kPutCount[] = {In(u"count", VT_I2)};
inline constexpr AutomationParamDesc kGetCount[] = {Retval(u"count", VT_I2)};
inline constexpr AutomationParamDesc kSetPropertyValue[] = {In(u"PropertyValue", VT_VARIANT),
                                                            Opt(u"PropertyIndex", VT_I2)};
inline constexpr AutomationParamDesc kGetPropertyValue[] = {Opt(u"PropertyIndex", VT_I2),
                                                            Retval(u"value", VT_VARIANT)};
inline constexpr AutomationParamDesc kSetPropertyName[] = {In(u"PropertyNameValue", VT_BSTR),
                                                           Opt(u"PropertyIndex", VT_I2)};
inline constexpr AutomationParamDesc kGetPropertyName[] = {Opt(u"PropertyIndex", VT_I2),
                                                           Retval(u"name", VT_BSTR)};

inline constexpr AutomationMemberDesc kObjectMembers[] = {
    Member(u"CurrentObjectPropertyCount", 0x68030000, INVOKE_PROPERTYPUT, 7, kPutCount),
    Member(u"CurrentObjectPropertyCount", 0x68030000, INVOKE_PROPERTYGET, 8, kGetCount),
    Member(u"SetPropertyValue", 0x60030002, INVOKE_FUNC, 9, kSetPropertyValue),
    Member(u"GetPropertyValue", 0x60030003, INVOKE_FUNC, 10, kGetPropertyValue),
    Member(u"SetPropertyName", 0x60030004, INVOKE_FUNC, 11, kSetPropertyName),
    Member(u"GetPropertyName", 0x60030005, INVOKE_FUNC, 12, kGetPropertyName),
};

constexpr WORD kDualFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE |
                            TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

template <size_t N>
constexpr AutomationTypeDesc Dual(const OLECHAR* name, const GUID& iid,
                                  const AutomationMemberDesc (&members)[N]) {
  return {name, TKIND_DISPATCH, iid, kDualFlags, static_cast<uint16_t>(N), members, -1, nullptr};
}
constexpr AutomationTypeDesc Coclass(const OLECHAR* name, const GUID& clsid,
                                     int16_t default_interface, const OLECHAR* progid) {
  return {name, TKIND_COCLASS, clsid, TYPEFLAG_FCANCREATE, 0, nullptr, default_interface, progid};
}

inline constexpr AutomationTypeDesc kTypes[] = {
    Dual(u"_clsKestrum", IID__clsKestrum, kKestrumMembers),
    Coclass(u"clsKestrum", CLSID_clsKestrum, kKestrumInterface, u"Tavelind.clsKestrum"),
    Dual(u"_clsObject", IID__clsObject, kObjectMembers),
    Coclass(u"clsObject", CLSID_clsObject, kObjectInterface, u"Tavelind.clsObject"),
};

}  // namespace desc

inline constexpr AutomationLibraryDesc kLibrary = {
    u"Tavelind", LIBID_Tavelind, 7, 0, 0x409, static_cast<uint16_t>(std::size(desc::kTypes)),
    desc::kTypes};

// The parts of the description the faces are built from.
inline constexpr const AutomationTypeDesc& kKestrumType = desc::kTypes[kKestrumInterface];
inline constexpr const AutomationTypeDesc& kObjectType = desc::kTypes[kObjectInterface];

// What the description must hold for the faces built from it.
constexpr bool WellFormed(const AutomationTypeDesc& type, uint16_t slot_count) {
  if (type.kind != TKIND_DISPATCH || 7 + type.member_count != slot_count) return false;
  for (uint16_t i = 0; i < type.member_count; ++i) {
    const AutomationMemberDesc& m = type.members[i];
    if (m.slot != 7 + i) return false;  // members stand in slot order
    for (uint16_t p = 0; p < m.param_count; ++p) {
      const AutomationParamDesc& param = m.params[p];
      const bool retval = (param.flags & PARAMFLAG_FRETVAL) != 0;
      if (retval && p + 1 != m.param_count) return false;  // the result comes last
      if (param.flags & PARAMFLAG_FHASDEFAULT) return false;
      if ((param.vt == VT_USERDEFINED) != (param.interface_index >= 0)) return false;
    }
  }
  return true;
}
static_assert(WellFormed(kKestrumType, 20), "_clsKestrum has 20 slots");
static_assert(WellFormed(kObjectType, 13), "_clsObject has 13 slots");

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_DESCRIPTION_H_

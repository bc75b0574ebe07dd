// A small server description shared by the fake server module and the
// tests: one dual interface and two creatable classes.
#ifndef AUTOMATION_TESTS_TEST_LIBRARY_H_
#define AUTOMATION_TESTS_TEST_LIBRARY_H_

#include "automation/server.h"

namespace automation::testing {

// Describes one small COM library as constant tables, which the type library builder and the tests
// read. Parameter tables hang from member rows, member rows from the dispatch type, and the types
// from the library row, linked by raw pointers beside hand-written counts that must match the
// array lengths. ICounter states the same interface in C++, so the tables and the struct must
// change together.
inline constexpr GUID kTestLibId = {0x6B1D2E40, 0x1111, 0x4A2B, {0x9C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
inline constexpr GUID kIidCounter = {
    0x6B1D2E40, 0x2222, 0x4A2B, {0x9C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
inline constexpr GUID kClsidCounter = {
    0x6B1D2E40, 0x3333, 0x4A2B, {0x9C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};
inline constexpr GUID kClsidOther = {
    0x6B1D2E40, 0x4444, 0x4A2B, {0x9C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};

inline constexpr DISPID kDispCount = 0x68030000;
inline constexpr DISPID kDispPeer = 0x68030001;
inline constexpr DISPID kDispAdd = 0x60030002;

// The third value counts pointer levels and the fourth is an index into kTestTypes, or -1 when no
// interface is named. Count has 1 level, a SHORT*; Peer below has 2 levels and index 0, an
// ICounter**.
inline constexpr AutomationParamDesc kCountGet[] = {
    {u"Count", VT_I2, 1, -1, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
inline constexpr AutomationParamDesc kCountPut[] = {{u"Count", VT_I2, 0, -1, PARAMFLAG_FIN}};
inline constexpr AutomationParamDesc kAdd[] = {
    {u"Step", VT_I2, 0, -1, PARAMFLAG_FIN | PARAMFLAG_FOPT},
    {u"Label", VT_BSTR, 0, -1, PARAMFLAG_FIN | PARAMFLAG_FOPT},
    {u"Extra", VT_VARIANT, 0, -1, PARAMFLAG_FIN},
    {u"Add", VT_BOOL, 1, -1, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
inline constexpr AutomationParamDesc kPeerGet[] = {
    {u"Peer", VT_USERDEFINED, 2, 0, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
inline constexpr AutomationParamDesc kPeerPutRef[] = {
    {u"Peer", VT_USERDEFINED, 2, 0, PARAMFLAG_FIN | PARAMFLAG_FOUT}};

// Slots start at 7 because IDispatch fills 0 to 6, so with 8-byte pointers Count's getter sits at
// byte 56.
inline constexpr AutomationMemberDesc kCounterMembers[] = {
    {u"Count", kDispCount, INVOKE_PROPERTYGET, 7, 1, kCountGet},
    {u"Count", kDispCount, INVOKE_PROPERTYPUT, 8, 1, kCountPut},
    {u"Add", kDispAdd, INVOKE_FUNC, 9, 4, kAdd},
    {u"Peer", kDispPeer, INVOKE_PROPERTYGET, 10, 1, kPeerGet},
    {u"Peer", kDispPeer, INVOKE_PROPERTYPUTREF, 11, 1, kPeerPutRef},
};

inline constexpr WORD kDualFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE |
                                   TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

// Order matters: the indexes in the parameter tables and the coclasses' default interface, 0,
// refer to positions here.
inline constexpr AutomationTypeDesc kTestTypes[] = {
    {u"_clsCounter", TKIND_DISPATCH, kIidCounter, kDualFlags, 5, kCounterMembers, -1, nullptr},
    {u"clsCounter", TKIND_COCLASS, kClsidCounter, TYPEFLAG_FCANCREATE, 0, nullptr, 0,
     u"Testlib.clsCounter"},
    {u"clsOther", TKIND_COCLASS, kClsidOther, TYPEFLAG_FCANCREATE, 0, nullptr, 0,
     u"Testlib.clsOther"},
};

inline constexpr AutomationLibraryDesc kTestLibrary = {
    u"Testlib", kTestLibId, 7, 0, 0x409, 3, kTestTypes};

// The dual interface _clsCounter, slots 7 to 11.
struct ICounter : IDispatch {
  virtual HRESULT get_Count(SHORT* out) = 0;
  virtual HRESULT put_Count(SHORT value) = 0;
  virtual HRESULT Add(SHORT step, BSTR label, VARIANT extra, VARIANT_BOOL* out) = 0;
  virtual HRESULT get_Peer(ICounter** out) = 0;
  virtual HRESULT putref_Peer(ICounter** peer) = 0;
};

}  // namespace automation::testing

#endif  // AUTOMATION_TESTS_TEST_LIBRARY_H_

// IDispatch over a dual interface, driven by the interface's description:
// names to DISPIDs, and Invoke, which turns the arguments a late-bound
// caller sends into the slot's own parameters and calls the slot.
#ifndef TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_
#define TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_

#include "automation/server.h"
#include "dispid_index.h"

namespace tavelind::automation {

// The most parameters a member has, its result included.
inline constexpr int kMaxParams = 11;

// Calls one member's slot on `self`. `args` holds one by-value VARIANT per
// parameter before the result, a left-out one as Missing (null for a member
// without such parameters); the values are borrowed from the caller. On a failure to convert an argument, `*bad_param`
// is its parameter position and the status says why; otherwise the status
// is the slot's and the result is stored in `result` (or dropped when null).
using Thunk = HRESULT (*)(IDispatch* self, const VARIANT* args, int* bad_param, VARIANT* result);

struct DispatchTable {
  const AutomationTypeDesc& type;
  const Thunk* thunks;  // one per member, in the description's order
  // The type's members by DISPID. Every face and view passes its traits'
  // kType, one of desc::kTypes, so the index is there, and dispid_index.h
  // checks at compile time that each was built.
  const DispidIndex& index = *DispidIndexOf(type);
};

HRESULT DispatchGetTypeInfo(const AutomationTypeDesc& type, UINT index, ITypeInfo** out);
HRESULT DispatchGetIDsOfNames(const AutomationTypeDesc& type, REFIID iid, LPOLESTR* names,
                              UINT count, DISPID* ids);
HRESULT DispatchInvoke(IDispatch* self, const DispatchTable& table, DISPID id, REFIID iid,
                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                       UINT* arg_err);

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_

// IDispatch over a dual interface, driven by the interface's description:
// names to DISPIDs, and Invoke, which turns the arguments a late-bound
// caller sends into the slot's own parameters and calls the slot.
#ifndef TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_
#define TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_

#include "automation/server.h"
#include "dispid_index.h"
#include "exception_text.h"

namespace tavelind::automation {

// The most parameters a member has, its result included.
inline constexpr int kMaxParams = 11;

// Calls one member's slot on `self`. `args` points at one by-value VARIANT
// per parameter before the result, a left-out one as Missing (null for a
// member without such parameters): the caller's own arguments where they
// lie, read once each, in order. On a failure to convert an argument,
// `*bad_param` is its parameter position and the status says why; otherwise
// the status is the slot's and the result is stored in `result` (or dropped
// when null).
using Thunk = HRESULT (*)(IDispatch* self, const VARIANT* const* args, int* bad_param,
                          VARIANT* result);

struct DispatchTable {
  const AutomationTypeDesc& type;
  const Thunk* thunks;  // one per member, in the description's order
  const DispidIndex& index;  // the type's members by DISPID
};

HRESULT DispatchGetTypeInfo(const AutomationTypeDesc& type, UINT index, ITypeInfo** out);
HRESULT DispatchGetIDsOfNames(const AutomationTypeDesc& type, REFIID iid, LPOLESTR* names,
                              UINT count, DISPID* ids);

// Invoke once its member is found: the arguments made into its parameters
// and the call through its thunk.
HRESULT DispatchMember(IDispatch* self, const DispatchTable& table, int member, WORD flags,
                       const DISPPARAMS& given, VARIANT* result, EXCEPINFO* excep,
                       UINT* arg_err);
// A failed slot's status as Invoke reports it: DISP_E_EXCEPTION, with the
// status and the text the slot left (or the status's own) in `excep`.
HRESULT DispatchException(HRESULT hr, EXCEPINFO* excep);

// Invoke on a type of the description. Inline, with the type's index as a
// constant, so that a call finds its member in a few instructions and one
// without arguments (a property read) goes straight to its thunk.
template <const AutomationTypeDesc& Type>
HRESULT DispatchInvoke(IDispatch* self, const Thunk* thunks, DISPID id, REFIID iid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* arg_err) {
  constexpr const DispidIndex& kIndex = kDispidIndexOf<Type>;
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  static constexpr DISPPARAMS kNone{nullptr, nullptr, 0, 0};
  const DISPPARAMS& given = params != nullptr ? *params : kNone;
  if ((given.cArgs > 0 && given.rgvarg == nullptr) || given.cNamedArgs > given.cArgs ||
      (given.cNamedArgs > 0 && given.rgdispidNamedArgs == nullptr))
    return E_INVALIDARG;
  const DispidEntry* entry = kIndex.Find(id);
  const int member = entry != nullptr ? entry->Pick(flags) : -1;
  if (member < 0) return DISP_E_MEMBERNOTFOUND;
  if (given.cArgs == 0 && kIndex.facts(member).inputs == 0) {
    // Nothing to convert.
    int bad_param = -1;
    ClearExceptionText();
    const HRESULT hr = thunks[member](self, nullptr, &bad_param, result);
    if (FAILED(hr)) [[unlikely]] return DispatchException(hr, excep);
    return S_OK;
  }
  return DispatchMember(self, {Type, thunks, kIndex}, member, flags, given, result, excep,
                        arg_err);
}

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_

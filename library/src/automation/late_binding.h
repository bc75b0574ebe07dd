// IDispatch over a dual interface, driven by the interface's description:
// names to DISPIDs, and Invoke, which turns the arguments a late-bound
// caller sends into the slot's own parameters and calls the slot.
#ifndef TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_
#define TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_

#include "automation/server.h"
#include "dispid_index.h"
#include "exception_text.h"
#include "tavelind/errors.h"
#include "tavelind/ref.h"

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

// Invoke on a type of the description, for an interface of `owner`. Inline,
// with the type's index as a constant, so that a call finds its member in a
// few instructions and one without arguments (a property read) goes
// straight to its thunk.
//
// Off the owner's thread the result is kWrongThreadStatus, nothing read or
// changed. A call with arguments is checked before they are read (reading
// them may run callers' code); one without leaves the check to its slot,
// which makes it before anything else (as every slot does), and asks only
// when the slot fails, to tell that refusal from a failure of its own.
template <const AutomationTypeDesc& Type>
HRESULT DispatchInvoke(const RefCounted& owner, IDispatch* self, const Thunk* thunks, DISPID id,
                       REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excep, UINT* arg_err) {
  constexpr const DispidIndex& kIndex = kDispidIndexOf<Type>;
  const auto refuse = [&](HRESULT hr) { return owner.OnOwnerThread() ? hr : kWrongThreadStatus; };
  if (iid != IID_NULL) return refuse(DISP_E_UNKNOWNINTERFACE);
  static constexpr DISPPARAMS kNone{nullptr, nullptr, 0, 0};
  const DISPPARAMS& given = params != nullptr ? *params : kNone;
  if ((given.cArgs > 0 && given.rgvarg == nullptr) || given.cNamedArgs > given.cArgs ||
      (given.cNamedArgs > 0 && given.rgdispidNamedArgs == nullptr))
    return refuse(E_INVALIDARG);
  const DispidEntry* entry = kIndex.Find(id);
  const int member = entry != nullptr ? entry->Pick(flags) : -1;
  if (member < 0) return refuse(DISP_E_MEMBERNOTFOUND);
  if (given.cArgs == 0 && entry->bare_get_or_method && member == entry->get_or_method - 1) {
    int bad_param = -1;
    ClearExceptionText();
    const HRESULT hr = thunks[member](self, nullptr, &bad_param, result);
    if (FAILED(hr)) [[unlikely]] {
      if (!owner.OnOwnerThread()) return kWrongThreadStatus;
      return DispatchException(hr, excep);
    }
    return S_OK;
  }
  if (!owner.OnOwnerThread()) return kWrongThreadStatus;
  return DispatchMember(self, {Type, thunks, kIndex}, member, flags, given, result, excep,
                        arg_err);
}

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_

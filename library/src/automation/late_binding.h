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
  // The type's members by DISPID: every face and view passes its traits'
  // kType, one of desc::kTypes, whose index dispid_index.h builds at compile
  // time (kDispidIndexOf).
  const DispidIndex& index;
};

HRESULT DispatchGetTypeInfo(const AutomationTypeDesc& type, UINT index, ITypeInfo** out);
HRESULT DispatchGetIDsOfNames(const AutomationTypeDesc& type, REFIID iid, LPOLESTR* names,
                              UINT count, DISPID* ids);

// Invoke on a type of the description, for an interface of `owner`.
//
// Off the owner's thread the result is kWrongThreadStatus, nothing read or
// changed. A call with arguments is checked before they are read (reading
// them may run callers' code); one without leaves the check to its slot,
// which makes it before anything else (as every slot does), and asks only
// when the slot fails, to tell that refusal from a failure of its own.
HRESULT DispatchInvokeOn(const RefCounted& owner, IDispatch* self, const DispatchTable& table,
                         DISPID id, REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* arg_err);
// The failure of a slot called without arguments, as Invoke reports it.
HRESULT DispatchFailure(const RefCounted& owner, HRESULT hr, EXCEPINFO* excep);

// The same, inline, with the type's index as a constant: a property read
// finds its member in a few instructions and goes straight to its thunk;
// every other call goes to DispatchInvokeOn. `TypeAt` is the type's position
// in the description (TypePositionOf).
template <size_t TypeAt>
HRESULT DispatchInvoke(const RefCounted& owner, IDispatch* self, const Thunk* thunks, DISPID id,
                       REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excep, UINT* arg_err) {
  constexpr const DispidIndex& kIndex = kDispidIndexOf<TypeAt>;
  if (params == nullptr || (params->cArgs == 0 && params->cNamedArgs == 0)) [[likely]] {
    const DispidEntry* entry = kIndex.Find(id);
    if (entry != nullptr && entry->bare_get_or_method && iid == IID_NULL &&
        entry->Pick(flags) == entry->get_or_method - 1) [[likely]] {
      int bad_param = -1;
      ClearExceptionText();
      const HRESULT hr = thunks[entry->get_or_method - 1](self, nullptr, &bad_param, result);
      if (FAILED(hr)) [[unlikely]]
        return DispatchFailure(owner, hr, excep);
      return S_OK;
    }
  }
  return DispatchInvokeOn(owner, self, {desc::kTypes[TypeAt], thunks, kIndex}, id, iid, flags,
                          params, result, excep, arg_err);
}

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_LATE_BINDING_H_

#include "late_binding.h"

#include <cstring>
#include <string>

#include "automation/owners.h"
#include "automation/text.h"
#include "automation/values.h"
#include "description.h"
#include "exception_text.h"
#include "foreign_call.h"
#include "tavelind/errors.h"
#include "tavelind/port.h"

namespace tavelind::automation {
namespace {

const VARIANT kMissingArgument = ::automation::Missing();

// Reads an argument given by reference, following at most a reference to a
// variant that itself holds a reference; the result borrows the caller's value.
HRESULT Dereference(const VARIANT& arg, VARIANT* out) {
  *out = arg;
  for (int depth = 0; (out->vt & VT_BYREF) != 0; ++depth) {
    if (depth == 2) return DISP_E_BADVARTYPE;
    VARIANT value;
    const HRESULT hr = ::automation::ReadThroughReference(*out, &value);
    if (hr == E_POINTER) return DISP_E_TYPEMISMATCH;
    if (FAILED(hr)) return hr;
    *out = value;
  }
  return S_OK;
}

// `text`, when the slot left one, says more than the status's own description.
HRESULT Exception(HRESULT hr, const std::u16string& text, EXCEPINFO* excep) {
  if (excep != nullptr) {
    std::memset(excep, 0, sizeof(*excep));
    excep->scode = hr;
    excep->bstrSource = SysAllocString(kLibrary.name);
    excep->bstrDescription =
        text.empty() ? SysAllocString(port::ToOle(FailureDescription(hr)))
                     : SysAllocStringLen(port::ToOle(text.c_str()), static_cast<UINT>(text.size()));
  }
  return DISP_E_EXCEPTION;
}

// The arguments are read where they lie in the caller's array, each when its
// conversion comes. That is sound while no conversion runs callers' code
// before a later argument is read: only an object parameter's does (its
// QueryInterface), and a member with one takes no other argument.
constexpr bool ObjectParametersStandAlone() {
  for (const AutomationTypeDesc& type : desc::kTypes) {
    for (uint16_t m = 0; m < type.member_count; ++m) {
      const AutomationMemberDesc& member = type.members[m];
      const int inputs = FactsOf(member).inputs;
      for (int p = 0; p < inputs; ++p)
        if (member.params[p].vt == VT_USERDEFINED && inputs > 1) return false;
    }
  }
  return true;
}
static_assert(ObjectParametersStandAlone(),
              "an object argument beside others: read the others before converting it");

// Makes the arguments `given` holds into the member's parameters and calls
// it through `thunk`. Kept out of DispatchInvokeOn, so that the calls without
// parameters need none of this frame.
[[gnu::noinline]] HRESULT CallWithArguments(IDispatch* self, Thunk thunk, const MemberFacts& facts,
                                            const DISPPARAMS& given, VARIANT* result,
                                            EXCEPINFO* excep, UINT* arg_err) {
  const int inputs = facts.inputs;
  const UINT arg_count = given.cArgs;

  // Where each parameter's argument stands in rgvarg (-1: left out). Named
  // arguments come first in rgvarg, the positional ones after them, last first.
  int source[kMaxParams];
  for (int p = 0; p < inputs; ++p) source[p] = -1;
  for (UINT i = 0; i < given.cNamedArgs; ++i) {
    const DISPID named = given.rgdispidNamedArgs[i];
    int p = -1;
    if (named == DISPID_PROPERTYPUT && facts.put)
      p = inputs - 1;
    else if (named >= 0 && named < inputs)
      p = named;
    if (p < 0 || source[p] >= 0) {
      if (arg_err != nullptr) *arg_err = i;
      return DISP_E_PARAMNOTFOUND;
    }
    source[p] = static_cast<int>(i);
  }
  const UINT positional = arg_count - given.cNamedArgs;
  for (UINT k = 0; k < positional; ++k) {
    if (source[k] >= 0) {  // also named
      if (arg_err != nullptr) *arg_err = arg_count - 1 - k;
      return DISP_E_PARAMNOTFOUND;
    }
    source[k] = static_cast<int>(arg_count - 1 - k);
  }

  // Each argument where it lies (see above); one given by reference is read
  // through here.
  const VARIANT* args[kMaxParams];
  VARIANT read[kMaxParams];
  for (int p = 0; p < inputs; ++p) {
    const bool optional = (facts.optional >> p) & 1u;
    if (source[p] < 0) {
      if (!optional) return DISP_E_PARAMNOTOPTIONAL;
      args[p] = &kMissingArgument;
      continue;
    }
    const VARIANT& arg = given.rgvarg[source[p]];
    args[p] = &arg;
    if ((arg.vt & VT_BYREF) != 0) {
      const HRESULT hr = Dereference(arg, &read[p]);
      if (FAILED(hr)) {
        if (arg_err != nullptr) *arg_err = static_cast<UINT>(source[p]);
        return hr;
      }
      args[p] = &read[p];
    }
    // A Missing Variant is a value of its own; for other kinds it is a left-out argument.
    if (!optional && !((facts.variant >> p) & 1u) && ::automation::IsMissing(*args[p]))
      return DISP_E_PARAMNOTOPTIONAL;
  }

  int bad_param = -1;
  ClearExceptionText();
  const HRESULT hr = thunk(self, args, &bad_param, result);
  if (bad_param >= 0) {
    ClearExceptionText();
    if (arg_err != nullptr && source[bad_param] >= 0)
      *arg_err = static_cast<UINT>(source[bad_param]);
    return hr;
  }
  if (FAILED(hr)) return Exception(hr, TakeExceptionText(), excep);
  return S_OK;
}

// A property without parameters whose value is one of this library's objects.
bool ReturnsObject(const AutomationMemberDesc& m) {
  return m.invoke_kind == INVOKE_PROPERTYGET && m.param_count == 1 &&
         m.params[0].vt == VT_USERDEFINED && (m.params[0].flags & PARAMFLAG_FRETVAL) != 0;
}

// `x.Items(2)` as scripts write it: the property read, then the arguments
// passed to its value's default member.
TAVELIND_CALLS_FOREIGN HRESULT ReadThenDefault(IDispatch* self, Thunk thunk, WORD flags,
                                               const DISPPARAMS& given, VARIANT* result,
                                               EXCEPINFO* excep, UINT* arg_err) {
  VARIANT value;
  ::automation::InitVariant(&value);
  int bad_param = -1;
  ClearExceptionText();
  const HRESULT hr = thunk(self, nullptr, &bad_param, &value);
  if (FAILED(hr)) return Exception(hr, TakeExceptionText(), excep);
  if (value.vt != VT_DISPATCH || value.pdispVal == nullptr) {
    ::automation::ClearVariant(&value);
    return DISP_E_BADPARAMCOUNT;
  }
  DISPPARAMS params = given;
  const HRESULT item = value.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, flags, &params, result,
                                              excep, arg_err);
  ::automation::ClearVariant(&value);
  return item;
}

}  // namespace

HRESULT DispatchGetTypeInfo(const AutomationTypeDesc& type, UINT index, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  // This library's own, so that a caller holding type information from it
  // keeps the library loaded.
  ::automation::ComPtr<ITypeLib> library;
  const HRESULT hr = AutomationLoadModuleTypeLib(&kLibrary, &kLibrary, library.put());
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(type.guid, out);
}

HRESULT DispatchGetIDsOfNames(const AutomationTypeDesc& type, REFIID iid, LPOLESTR* names,
                              UINT count, DISPID* ids) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (names == nullptr || ids == nullptr) return E_POINTER;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;

  // The member by its name; of a get and a put the first described names the parameters.
  const AutomationMemberDesc* member = nullptr;
  for (int i = 0; i < type.member_count && member == nullptr; ++i)
    if (::automation::EqualsAsciiNoCase(type.members[i].name, names[0])) member = &type.members[i];
  if (member == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = member->dispid;

  HRESULT hr = S_OK;
  const int inputs = FactsOf(*member).inputs;
  for (UINT i = 1; i < count; ++i) {
    for (int p = 0; p < inputs; ++p)
      if (::automation::EqualsAsciiNoCase(member->params[p].name, names[i])) ids[i] = p;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchInvokeOn(const RefCounted& owner, IDispatch* self, const DispatchTable& table,
                         DISPID id, REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* arg_err) {
  // Checked before anything of the caller's is read or reported on.
  if (!owner.OnOwnerThread()) return kWrongThreadStatus;
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  static constexpr DISPPARAMS kNone{nullptr, nullptr, 0, 0};
  const DISPPARAMS& given = params != nullptr ? *params : kNone;
  if ((given.cArgs > 0 && given.rgvarg == nullptr) || given.cNamedArgs > given.cArgs ||
      (given.cNamedArgs > 0 && given.rgdispidNamedArgs == nullptr))
    return E_INVALIDARG;
  const DispidEntry* entry = table.index.Find(id);
  const int member = entry != nullptr ? entry->Pick(flags) : -1;
  if (member < 0) return DISP_E_MEMBERNOTFOUND;

  const MemberFacts& facts = table.index.facts(member);
  if (given.cArgs > facts.inputs) {
    if (ReturnsObject(table.type.members[member]) && facts.inputs == 0 &&
        (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0)
      return ReadThenDefault(self, table.thunks[member], flags, given, result, excep, arg_err);
    return DISP_E_BADPARAMCOUNT;
  }
  if (facts.inputs > 0)
    return CallWithArguments(self, table.thunks[member], facts, given, result, excep, arg_err);

  // Members without parameters: nothing to convert.
  int bad_param = -1;
  ClearExceptionText();
  const HRESULT hr = table.thunks[member](self, nullptr, &bad_param, result);
  if (FAILED(hr)) return Exception(hr, TakeExceptionText(), excep);
  return S_OK;
}

HRESULT DispatchFailure(const RefCounted& owner, HRESULT hr, EXCEPINFO* excep) {
  if (!owner.OnOwnerThread()) return kWrongThreadStatus;  // the slot's refusal
  return Exception(hr, TakeExceptionText(), excep);
}

}  // namespace tavelind::automation

// One late-bound argument made into the parameter a slot takes, and a
// slot's result made into the VARIANT a late-bound caller receives.
#ifndef TAVELIND_SRC_AUTOMATION_ARGUMENTS_H_
#define TAVELIND_SRC_AUTOMATION_ARGUMENTS_H_

#include <utility>

#include "automation/owners.h"
#include "automation/values.h"
#include "foreign_call.h"
#include "tavelind/interfaces.h"

namespace tavelind::automation {

// Each takes a by-value VARIANT (a left-out argument is Missing). Integers
// accept every numeric kind (DISP_E_OVERFLOW out of range); a left-out
// Integer is 0 and a left-out String null. Other kinds: DISP_E_TYPEMISMATCH.
HRESULT ArgToShort(const VARIANT& arg, SHORT* out);
// `*out` borrows the caller's string or, after a conversion, `*owned`.
HRESULT ArgToString(const VARIANT& arg, BSTR* out, BSTR* owned);
// A borrowed copy of the value (read through its references already); an
// array of a kind no array has is refused (DISP_E_BADVARTYPE).
HRESULT ArgToVariant(const VARIANT& arg, VARIANT* out);
// An object reference (VT_DISPATCH or VT_UNKNOWN, null allowed) as a
// _clsObject that the caller releases.
HRESULT ArgToObject(const VARIANT& arg, _clsObject** out);
// A Boolean: VT_BOOL or any number (non-zero is True); a left-out one is False.
HRESULT ArgToBool(const VARIANT& arg, VARIANT_BOOL* out);

// A parameter of a slot, as the dispatcher passes it: T is the slot's C++
// type, Vt the kind the description gives it (VARIANT_BOOL and SHORT are one
// C++ type, so the kind is what decides).
template <class T, VARTYPE Vt>
struct In;

template <>
struct In<SHORT, VT_I2> {
  SHORT value = 0;
  HRESULT Load(const VARIANT& arg) {
    if (arg.vt != VT_I2) return ArgToShort(arg, &value);
    value = arg.iVal;  // what callers pass most, without the call
    return S_OK;
  }
  SHORT Get() const { return value; }
};

template <>
struct In<BSTR, VT_BSTR> {
  BSTR value = nullptr;
  ::automation::UniqueBstr owned;
  HRESULT Load(const VARIANT& arg) { return ArgToString(arg, &value, owned.put()); }
  BSTR Get() const { return value; }
};

template <>
struct In<VARIANT, VT_VARIANT> {
  VARIANT value{};
  HRESULT Load(const VARIANT& arg) { return ArgToVariant(arg, &value); }
  VARIANT Get() const { return value; }
};

template <>
struct In<VARIANT_BOOL, VT_BOOL> {
  VARIANT_BOOL value = VARIANT_FALSE;
  HRESULT Load(const VARIANT& arg) { return ArgToBool(arg, &value); }
  VARIANT_BOOL Get() const { return value; }
};

// An object passed by value: the slot borrows it for the call.
template <>
struct In<_clsObject*, VT_USERDEFINED> {
  ::automation::ComPtr<_clsObject> value;
  HRESULT Load(const VARIANT& arg) { return ArgToObject(arg, value.put()); }
  _clsObject* Get() { return value.get(); }
};

// An object passed by reference: the slot reads the pointer it points at.
// The pointer itself is the slot's argument, so it is held bare: an owner
// hands out its slot only by put(), which lets the reference go first.
template <>
struct In<_clsObject**, VT_USERDEFINED> {
  _clsObject* value = nullptr;
  In() = default;
  In(const In&) = delete;
  TAVELIND_CALLS_FOREIGN ~In() {
    if (value != nullptr) value->Release();
  }
  HRESULT Load(const VARIANT& arg) { return ArgToObject(arg, &value); }
  _clsObject** Get() { return &value; }
};

// The result parameter of a slot; Store hands it to the caller's VARIANT.
template <class T, VARTYPE Vt>
struct Out;

template <class T, VARTYPE Vt, T VARIANT::*Field>
struct ScalarOut {
  T value{};
  T* Ptr() { return &value; }
  void Store(VARIANT* result) {
    ::automation::InitVariant(result);
    result->vt = Vt;
    result->*Field = value;
  }
};

template <>
struct Out<BYTE*, VT_UI1> : ScalarOut<BYTE, VT_UI1, &VARIANT::bVal> {};
template <>
struct Out<SHORT*, VT_I2> : ScalarOut<SHORT, VT_I2, &VARIANT::iVal> {};
template <>
struct Out<VARIANT_BOOL*, VT_BOOL> : ScalarOut<VARIANT_BOOL, VT_BOOL, &VARIANT::boolVal> {};

template <>
struct Out<BSTR*, VT_BSTR> {
  ::automation::UniqueBstr value;
  BSTR* Ptr() { return value.put(); }
  void Store(VARIANT* result) {
    ::automation::InitVariant(result);
    result->vt = VT_BSTR;
    result->bstrVal = value.release();
  }
};

template <>
struct Out<VARIANT*, VT_VARIANT> {
  ::automation::UniqueVariant value;
  VARIANT* Ptr() { return &value; }
  void Store(VARIANT* result) { *result = value.release(); }
};

// An interface the slot hands out, with the reference the caller receives.
template <class Itf, VARTYPE Vt>
struct InterfaceOut {
  ::automation::ComPtr<Itf> value;
  Itf** Ptr() { return value.put(); }
  void Store(VARIANT* result) {
    ::automation::InitVariant(result);
    result->vt = Vt;
    if constexpr (Vt == VT_DISPATCH) result->pdispVal = value.release();
    else result->punkVal = value.release();
  }
};

template <>
struct Out<_clsObject**, VT_USERDEFINED> : InterfaceOut<_clsObject, VT_DISPATCH> {};
template <>
struct Out<_clsCollection**, VT_USERDEFINED> : InterfaceOut<_clsCollection, VT_DISPATCH> {};
template <>
struct Out<IUnknown**, VT_UNKNOWN> : InterfaceOut<IUnknown, VT_UNKNOWN> {};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_ARGUMENTS_H_

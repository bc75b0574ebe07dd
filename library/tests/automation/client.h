// A client of libtavelind.so that knows only the binary contract: GUIDs
// written out here, interface pointers called through their raw slot tables,
// variants and strings from the runtime. Nothing of the library's C++ is used.
#ifndef TAVELIND_TESTS_AUTOMATION_CLIENT_H_
#define TAVELIND_TESTS_AUTOMATION_CLIENT_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/owners.h"
#include "automation/runtime.h"

namespace client {

inline constexpr GUID kClsidKestrum = {
    0x9FFE00F0, 0x3C40, 0x4A34, {0x86, 0x42, 0x16, 0x41, 0xB7, 0xDD, 0x1D, 0xF1}};
inline constexpr GUID kClsidObject = {
    0x23DD6B4D, 0xC3EB, 0x4EB1, {0xBD, 0xCB, 0x58, 0x3B, 0x6E, 0x89, 0x3F, 0x1C}};
inline constexpr GUID kIidKestrum = {
    0x1E16B886, 0x5351, 0x45FA, {0x86, 0xCD, 0x37, 0x22, 0xA2, 0xF8, 0x29, 0x3F}};
inline constexpr GUID kIidKestrum2 = {
    0x01B6C9D0, 0xCBAF, 0x4BA0, {0xB0, 0x98, 0x2E, 0x42, 0xB9, 0xEC, 0x05, 0x69}};
inline constexpr GUID kIidObject = {
    0x33E564FE, 0x6C24, 0x4478, {0x85, 0x73, 0x52, 0xB4, 0x1B, 0xFB, 0x1A, 0x8D}};
inline constexpr GUID kIidKestrum3 = {
    0x97CEA96A, 0xC3CA, 0x4E27, {0x8E, 0xDF, 0x92, 0xAB, 0xE9, 0x06, 0x9B, 0x32}};
inline constexpr GUID kIidObject2 = {
    0x2B0EA8C0, 0x3C97, 0x4E84, {0xA1, 0x76, 0x66, 0xDC, 0xE8, 0x0E, 0x98, 0x26}};
inline constexpr GUID kIidCollection = {
    0x9D2E47B7, 0x99F8, 0x4F41, {0xA2, 0xF5, 0x21, 0xB6, 0x78, 0x66, 0x91, 0x51}};
inline constexpr GUID kIidEnumVariant = {
    0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kLibid = {
    0x9DC23E2F, 0xEBC5, 0x4ABB, {0xBC, 0x99, 0x75, 0x34, 0xD9, 0x56, 0x13, 0x09}};
inline constexpr GUID kIidOther = {
    0x12345678, 0x1234, 0x1234, {0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34}};

// Slots of the store's interface and of the object's.
enum KestrumSlot {
  kErrorCode = 7,
  kTypeCount,
  kCurrentTypeObjectsCount,
  kCurrentTypeIndex,
  kCurrentObjectIndex,
  kGetClsObject,
  kPutRefClsObject,
  kAddNew,
  kChoose,
  kDelete,
  kSearch,
  kCopy,
  kMove,
  kSave,  // _clsKestrum2 from here on
  kLoad,
  kExportJson,
  kImportJson
};
enum ObjectSlot {
  kPutCount = 7,
  kGetCount,
  kSetPropertyValue,
  kGetPropertyValue,
  kSetPropertyName,
  kGetPropertyName
};
enum DispatchSlot { kGetTypeInfoCount = 3, kGetTypeInfo, kGetIDsOfNames, kInvoke };
// _clsKestrum3's own slots, a collection's, _clsObject2's own and IEnumVARIANT's.
enum Kestrum3Slot {
  kTypes = 24,
  kTypeIndexOf,
  kObjectIndexOf,
  kGetFaultMode,
  kPutFaultMode,
  kGetSearchIndex,
  kPutSearchIndex,
  kGetValues,
  kGetNames,
  kSetValues
};
enum CollectionSlot { kCount = 7, kItem, kNewEnum };
enum Object2Slot { kProperties = 13, kSetByName, kGetByName, kIndexOf };
enum EnumSlot { kNext = 3, kSkip, kReset, kClone };

// Calls slot `slot` of `itf` with the interface pointer as the first argument.
template <class R = HRESULT, class... A>
R Call(void* itf, int slot, A... args) {
  using Fn = R (*)(void*, A...);
  return reinterpret_cast<Fn>((*static_cast<void***>(itf))[slot])(itf, args...);
}
inline HRESULT QueryInterface(void* itf, const GUID& iid, void** out) {
  return Call(itf, 0, &iid, out);
}
inline ULONG AddRef(void* itf) { return Call<ULONG>(itf, 1); }
inline ULONG Release(void* itf) { return Call<ULONG>(itf, 2); }

// An interface pointer that is released when it goes.
using Ptr = automation::ComPtr<IUnknown>;

// A VARIANT that clears itself, with the kinds the tests send.
class Var {
 public:
  Var() = default;
  Var(const Var& o) { (void)VariantCopy(&v_, &o.v_); }  // a failed copy leaves it Empty
  Var& operator=(const Var&) = delete;
  static Var Of(VARTYPE vt) {
    Var v;
    v.v_.vt = vt;
    return v;
  }
  static Var I2(SHORT x) {
    Var v = Of(VT_I2);
    v.v_.iVal = x;
    return v;
  }
  static Var I4(LONG x) {
    Var v = Of(VT_I4);
    v.v_.lVal = x;
    return v;
  }
  static Var R8(double x) {
    Var v = Of(VT_R8);
    v.v_.dblVal = x;
    return v;
  }
  static Var Bool(bool x) {
    Var v = Of(VT_BOOL);
    v.v_.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
  }
  static Var Str(std::u16string_view s) {
    Var v = Of(VT_BSTR);
    v.v_.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
  }
  static Var Null() { return Of(VT_NULL); }
  static Var Missing() {
    Var v;
    v.v_ = automation::UniqueVariant::Missing();
    return v;
  }
  static Var Dispatch(void* p) {
    Var v = Of(VT_DISPATCH);
    v.v_.pdispVal = static_cast<IDispatch*>(p);
    if (p != nullptr) AddRef(p);
    return v;
  }
  // Takes ownership of a raw VARIANT.
  static Var Adopt(VARIANT raw) {
    Var v;
    v.v_ = automation::UniqueVariant::Adopt(raw);
    return v;
  }
  // A reference to a VARIANT or to a value that the caller keeps alive.
  static Var ByRef(VARTYPE vt, void* at) {
    Var v = Of(static_cast<VARTYPE>(vt | VT_BYREF));
    v.v_.byref = at;
    return v;
  }

  VARIANT* get() { return &v_; }
  const VARIANT& operator*() const { return v_; }
  const VARIANT* operator->() const { return &v_; }
  std::u16string_view str() const {
    return v_.bstrVal ? std::u16string_view(v_.bstrVal, SysStringLen(v_.bstrVal))
                      : std::u16string_view();
  }

 private:
  automation::UniqueVariant v_;
};

// A BSTR that frees itself.
using Str = automation::UniqueBstr;

// The outcome of one Invoke.
struct Outcome {
  HRESULT hr = E_FAIL;
  Var result;
  automation::UniqueExcepInfo excep;
  UINT arg_err = 0xFFFFFFFF;
};

// Invokes `id` with positional arguments in their natural order (the
// contract's reverse order is made here) and named ones after them.
inline void Invoke(void* disp, DISPID id, WORD flags, const std::vector<const Var*>& positional,
                   Outcome* out, const std::vector<std::pair<DISPID, const Var*>>& named = {}) {
  std::vector<VARIANT> args;
  std::vector<DISPID> ids;
  for (const auto& [dispid, v] : named) {
    args.push_back(**v);
    ids.push_back(dispid);
  }
  for (auto it = positional.rbegin(); it != positional.rend(); ++it) args.push_back(***it);
  DISPPARAMS params{args.empty() ? nullptr : args.data(), ids.empty() ? nullptr : ids.data(),
                    static_cast<UINT>(args.size()), static_cast<UINT>(ids.size())};
  out->hr = Call(disp, kInvoke, id, &IID_NULL, LCID{0x409}, flags, &params, out->result.get(),
                 &out->excep, &out->arg_err);
}

// The DISPIDs of a member and of some of its parameters, by name.
inline HRESULT IdsOfNames(void* disp, std::initializer_list<std::u16string_view> names,
                          std::vector<DISPID>* ids) {
  std::vector<std::u16string> texts(names.begin(), names.end());
  std::vector<OLECHAR*> pointers;
  pointers.reserve(texts.size());
  for (auto& t : texts) pointers.push_back(t.data());
  ids->assign(texts.size(), 0x7777);
  return Call(disp, kGetIDsOfNames, &IID_NULL, pointers.data(), static_cast<UINT>(pointers.size()),
              LCID{0x409}, ids->data());
}

}  // namespace client

#endif  // TAVELIND_TESTS_AUTOMATION_CLIENT_H_

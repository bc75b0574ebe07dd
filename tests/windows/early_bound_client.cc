// An early-bound client of Tavelind.dll: creates the classes by CLSID through
// the system's in-process creation and calls the dual interfaces through
// their vtable slots, then the same members through IDispatch::Invoke by
// DISPID with left-out arguments in front, in the middle and at the end.
// Prints each failure and a closing count; exits non-zero on any failure.
//
//   early_bound_client.exe PATH\Tavelind.dll
#include <cstdio>
#include <string>

#include "automation/owners.h"
#include "tavelind/interfaces.h"

namespace {

using automation::ComPtr;
using automation::Missing;
using automation::UniqueBstr;
using automation::UniqueVariant;
using tavelind::CLSID_clsKestrum;
using tavelind::CLSID_clsObject;
using tavelind::IID__clsKestrum;
using tavelind::IID__clsObject;

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const char* what) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("FAILED: %s\n", what);
  }
}

VARIANT Short(SHORT value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}
VARIANT Kind(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

struct Cursor {
  SHORT types = -1, type = -1, object = -1, count = -1;
  bool operator==(const Cursor&) const = default;
};
Cursor CursorOf(_clsKestrum* s) {
  Cursor c;
  s->get_TypeCount(&c.types);
  s->get_CurrentTypeIndex(&c.type);
  s->get_CurrentObjectIndex(&c.object);
  s->get_CurrentTypeObjectsCount(&c.count);
  return c;
}

IUnknown* Identity(IUnknown* itf) {
  IUnknown* unknown = nullptr;
  if (FAILED(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) return nullptr;
  unknown->Release();
  return unknown;
}

// Calls a member through IDispatch by DISPID; `args` in the order of the
// parameters (the call reverses them, as DISPPARAMS wants).
HRESULT Call(IDispatch* d, DISPID id, WORD flags, std::initializer_list<VARIANT> args,
             VARIANT* result) {
  VARIANT reversed[11];
  UINT n = 0;
  for (auto it = args.end(); it != args.begin();) reversed[n++] = *--it;
  DISPPARAMS params{reversed, nullptr, n, 0};
  DISPID put = DISPID_PROPERTYPUT;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  if (result != nullptr) VariantInit(result);
  EXCEPINFO excep{};
  UINT arg_err = 0;
  const HRESULT hr = d->Invoke(id, IID_NULL, 0, flags, &params, result, &excep, &arg_err);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return hr;
}

constexpr DISPID kAddNew = 0x60030008;
constexpr DISPID kChoose = 0x60030009;
constexpr DISPID kSearch = 0x6003000B;
constexpr DISPID kClsObject = 0x68030000;
constexpr DISPID kCurrentObjectPropertyCount = 0x68030000;
constexpr DISPID kGetPropertyName = 0x60030005;
constexpr WORD kMethod = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

void Slots(_clsKestrum* s) {
  VARIANT_BOOL ok = 0;
  BYTE code = 0xFF;
  Check(s->get_ErrorCode(&code) == S_OK && code == 0, "a fresh store's ErrorCode");
  Check(CursorOf(s) == Cursor{0, 0, 0, 0}, "a fresh store's cursor");
  Check(s->AddNew(0, 0, &ok) == S_OK && ok == VARIANT_TRUE, "slot 14 AddNew(0, 0) adds a type");
  Check(s->AddNew(1, 1, &ok) == S_OK && ok == VARIANT_TRUE, "AddNew(1, 1) adds an object");
  Check(CursorOf(s) == Cursor{1, 1, 1, 1}, "the cursor on the new object");

  ComPtr<_clsObject> o;
  Check(s->get_clsObject(o.put()) == S_OK && o, "slot 12 clsObject");
  if (!o) return;
  SHORT count = 0;
  Check(o->put_CurrentObjectPropertyCount(2) == S_OK, "slot 7 count written");
  Check(o->get_CurrentObjectPropertyCount(&count) == S_OK && count == 2, "slot 8 count read");
  const UniqueBstr name(u"Name");
  Check(o->SetPropertyName(name.get(), 1) == S_OK, "slot 11 SetPropertyName");
  UniqueVariant value = UniqueVariant::String(u"Kestrum");
  Check(o->SetPropertyValue(value, 0) == S_OK, "slot 9 SetPropertyValue, index 0 is the last");
  UniqueBstr got;
  Check(o->GetPropertyName(1, got.put()) == S_OK && got && std::u16string(got.get()) == u"Name",
        "slot 12 GetPropertyName");
  Check(o->GetPropertyValue(2, value.put()) == S_OK && value.vt == VT_BSTR &&
            std::u16string(value.bstrVal) == u"Kestrum",
        "slot 10 GetPropertyValue");

  // Choose with PointToNothing left out, then Null.
  Check(s->Choose(0, 0, Missing(), &ok) == S_OK && ok == VARIANT_TRUE, "slot 15 Choose, Missing");
  ComPtr<_clsObject> chosen;
  s->get_clsObject(chosen.put());
  Check(chosen && Identity(chosen.get()) == Identity(o.get()), "Choose returns the same object");
  Check(s->Choose(0, 0, Kind(VT_NULL), &ok) == S_OK && ok == VARIANT_TRUE &&
            CursorOf(s) == Cursor{1, 0, 0, 0},
        "Choose with Null resets the cursor");
  // A fault through the vtable: Empty is not left out (its box is dismissed).
  Check(s->Choose(0, 0, Kind(VT_EMPTY), &ok) == S_OK && ok == VARIANT_FALSE, "Choose with Empty");
  Check(s->get_ErrorCode(&code) == S_OK && code == 10, "code 10 through slot 7");

  // Search with both strings left out as null BSTRs.
  const UniqueVariant item = UniqueVariant::String(u"Kestrum");
  SHORT position = -1;
  Check(s->Search(item, nullptr, 0, 0, 0, nullptr, Missing(), nullptr, Missing(), nullptr,
                  &position) == S_OK &&
            position == 2,
        "slot 17 Search");
  const UniqueBstr option(u"OnlyObjectIndex");
  Check(s->Copy(0, 0, 0, 0, option.get(), &ok) == S_OK && ok == VARIANT_TRUE &&
            CursorOf(s) == Cursor{1, 1, 1, 2},
        "slot 18 Copy of an object");
  Check(s->Move(1, 1, 0, 2, option.get(), &ok) == S_OK && ok == VARIANT_TRUE &&
            CursorOf(s) == Cursor{1, 1, 2, 2},
        "slot 19 Move of an object");
  Check(s->Delete(1, 1, &ok) == S_OK && ok == VARIANT_TRUE && CursorOf(s) == Cursor{1, 0, 0, 0},
        "slot 16 Delete");

  // Slot 13: an object created by its CLSID becomes the current object.
  ComPtr<_clsObject> own;
  Check(CoCreateInstance(CLSID_clsObject, nullptr, CLSCTX_INPROC_SERVER, IID__clsObject,
                         own.put_void()) == S_OK,
        "clsObject created by CLSID");
  if (own) {
    _clsObject* given = own.get();
    Check(s->putref_clsObject(&given) == S_OK, "slot 13 clsObject put by reference");
    ComPtr<_clsObject> current;
    s->get_clsObject(current.put());
    Check(current && Identity(current.get()) == Identity(own.get()), "the store holds that object");
    Check(CursorOf(s) == Cursor{1, 0, 0, 0}, "putref changes no index");
  }
}

void Dispatch(_clsKestrum* s) {
  IDispatch* d = s;
  VARIANT r;
  // Its type information is the dual interface's, from the DLL's own type library.
  UINT infos = 0;
  ComPtr<ITypeInfo> info;
  TYPEATTR* attr = nullptr;
  Check(d->GetTypeInfoCount(&infos) == S_OK && infos == 1, "GetTypeInfoCount");
  Check(d->GetTypeInfo(0, 0, info.put()) == S_OK && info &&
            SUCCEEDED(info->GetTypeAttr(&attr)) && IsEqualGUID(attr->guid, IID__clsKestrum) &&
            attr->cFuncs == 7 + 13,
        "GetTypeInfo describes _clsKestrum");
  if (attr != nullptr) info->ReleaseTypeAttr(attr);

  // By name, in any letter case.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"addNEW")};
  DISPID id = 0;
  Check(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id) == S_OK && id == kAddNew,
        "GetIDsOfNames ignores letter case");

  VARIANT_BOOL ok = 0;
  Check(s->AddNew(0, 0, &ok) == S_OK && ok == VARIANT_TRUE, "a first type");
  // The front argument left out: AddNew(, 1) adds an object to the last type.
  Check(Call(d, kAddNew, kMethod, {Missing(), Short(1)}, &r) == S_OK && r.vt == VT_BOOL &&
            r.boolVal == VARIANT_TRUE,
        "Invoke AddNew(Missing, 1)");
  Check(CursorOf(s) == Cursor{1, 1, 1, 1}, "AddNew(Missing, 1) is AddNew(0, 1)");
  // The end left out as a shorter list: AddNew(1) inserts a first type.
  Check(Call(d, kAddNew, kMethod, {Short(1)}, &r) == S_OK && CursorOf(s) == Cursor{2, 1, 0, 0},
        "Invoke AddNew(1)");
  // The middle left out: Choose(2, Missing) picks the last object of type 2.
  Check(Call(d, kChoose, kMethod, {Short(2), Missing()}, &r) == S_OK && r.boolVal == VARIANT_TRUE &&
            CursorOf(s) == Cursor{2, 2, 1, 1},
        "Invoke Choose(2, Missing)");

  // A BSTR left out in the middle: Search(Empty, Missing, ..., "Down").
  UniqueVariant value;
  Call(d, kClsObject, DISPATCH_PROPERTYGET, {}, value.put());
  Check(value.vt == VT_DISPATCH && value.pdispVal != nullptr, "clsObject read through Invoke");
  if (value.vt == VT_DISPATCH && value.pdispVal != nullptr) {
    VARIANT three = Short(3);
    Check(Call(value.pdispVal, kCurrentObjectPropertyCount, DISPATCH_PROPERTYPUT, {three},
               nullptr) == S_OK,
          "CurrentObjectPropertyCount written through Invoke");
    UniqueVariant name;
    Check(Call(value.pdispVal, kGetPropertyName, kMethod, {Missing()}, name.put()) == S_OK &&
              name.vt == VT_BSTR && SysStringLen(name.bstrVal) == 0,
          "GetPropertyName(Missing) reads the last property's empty name");
  }
  const UniqueVariant down = UniqueVariant::String(u"Down");
  Check(Call(d, kSearch, kMethod,
             {Kind(VT_EMPTY), Missing(), Missing(), Missing(), Missing(), down}, &r) == S_OK &&
            r.vt == VT_I2 && r.iVal == 1,
        "Invoke Search(Empty, Missing, Missing, Missing, Missing, \"Down\")");

  // A position beyond 16 bits, and a required argument left out.
  VARIANT big;
  VariantInit(&big);
  big.vt = VT_I4;
  big.lVal = 40000;
  Check(Call(d, kChoose, kMethod, {big}, &r) == DISP_E_OVERFLOW, "Invoke Choose(40000) overflows");
  Check(Call(d, kSearch, kMethod, {}, &r) == DISP_E_PARAMNOTOPTIONAL,
        "Invoke Search() lacks its required item");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComPtr<_clsKestrum> s;
  const HRESULT hr = CoCreateInstance(CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER,
                                      IID__clsKestrum, s.put_void());
  Check(hr == S_OK && s, "clsKestrum created by CLSID");
  if (s) {
    ComPtr<IUnknown> unknown;
    ComPtr<IDispatch> dispatch;
    void* other = nullptr;
    Check(s->QueryInterface(IID_IUnknown, unknown.put_void()) == S_OK &&
              s->QueryInterface(IID_IDispatch, dispatch.put_void()) == S_OK &&
              Identity(dispatch.get()) == unknown.get(),
          "one identity for IUnknown and IDispatch");
    Check(s->QueryInterface(IID_IClassFactory, &other) == E_NOINTERFACE && other == nullptr,
          "E_NOINTERFACE for another interface");
    unknown.reset();
    dispatch.reset();
    Slots(s.get());
    ComPtr<_clsKestrum> s2;
    CoCreateInstance(CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER, IID__clsKestrum,
                     s2.put_void());
    Dispatch(s2.get());
    s2.reset();
    // The library may go only when nothing of it is alive.
    const HMODULE dll = GetModuleHandleW(reinterpret_cast<LPCWSTR>(argv[1]));
    const auto can_unload =
        dll != nullptr ? reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
                             reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")))
                       : nullptr;
    Check(can_unload != nullptr && can_unload() == S_FALSE, "DllCanUnloadNow while a store lives");
    s.reset();
    Check(can_unload != nullptr && can_unload() == S_OK, "DllCanUnloadNow once all is released");
  }
  CoUninitialize();
  std::printf("early-bound client: %d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}

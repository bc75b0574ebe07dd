// A server that is not Tavelind, for the client's tests: one class,
// AutomationTest.Collection, with IDispatch alone (no type information), a
// default member, an enumerator, by-reference and named arguments, raised
// exceptions and results of every variant kind. FakeServerLiveObjects
// tells the tests how many of its objects are still referenced.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "automation/owners.h"
#include "automation/server.h"
#include "automation/values.h"

// C linkage keeps the entry points' names unmangled, and default visibility exports them even when
// the build hides other symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Raised and lowered by Counted's constructor and destructor, so it covers collections and
// enumerators alike. g_locks follows LockServer; DllCanUnloadNow reads both.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

constexpr GUID kClsid = {0x5A1C3E70, 0x2B4D, 0x4E8F, {0x9A, 0x61, 0x0C, 0x7D, 0x3E, 0x55, 0x81, 0x2A}};
constexpr GUID kIid = {0x5A1C3E71, 0x2B4D, 0x4E8F, {0x9A, 0x61, 0x0C, 0x7D, 0x3E, 0x55, 0x81, 0x2A}};
constexpr GUID kLibid = {0x5A1C3E72, 0x2B4D, 0x4E8F, {0x9A, 0x61, 0x0C, 0x7D, 0x3E, 0x55, 0x81, 0x2A}};
constexpr GUID kIidEnumVariant = {0x00020404, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

const AutomationTypeDesc kTypes[] = {
    {u"_Collection", TKIND_DISPATCH, kIid, 0x1000, 0, nullptr, -1, nullptr},
    {u"Collection", TKIND_COCLASS, kClsid, 0x2, 0, nullptr, 0, u"AutomationTest.Collection"},
};
const AutomationLibraryDesc kLibrary = {u"AutomationTest", kLibid, 1, 0, 0, 2, kTypes};

// 0 and -4 are the ids automation reserves for the default member and the enumerator. The
// parameter ids must stay consecutive, since Describe subtracts kFirst to get an array index.
enum : DISPID {
  kItem = 0,
  kCount = 1,
  kEcho,
  kKindOf,
  kTwice,
  kFail,
  kDescribe,
  kKinds,
  kChild,
  kFailLater,
  kNewEnum = -4,
  kFirst = 100,
  kSecond,
  kThird,
};
struct Name {
  const char16_t* name;
  DISPID id;
};
const Name kNames[] = {{u"Item", kItem},       {u"Count", kCount},   {u"Echo", kEcho},
                       {u"KindOf", kKindOf},   {u"Twice", kTwice},   {u"Fail", kFail},
                       {u"Describe", kDescribe}, {u"Kinds", kKinds}, {u"Child", kChild},
                       {u"FailLater", kFailLater}, {u"_NewEnum", kNewEnum}};
// Kept apart from the member names because GetIDsOfNames looks these up only after Describe.
const Name kParams[] = {{u"First", kFirst}, {u"Second", kSecond}, {u"Third", kThird}};

// Compares without regard to ASCII case. The loop stops at the end of the shorter name, and the
// last line then demands that both have ended: "Item" against "Items" compares 0 with 's' and
// fails.
bool SameName(const char16_t* a, const char16_t* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    if (lower(*a) != lower(*b)) return false;
  }
  return *a == *b;
}

DISPID Find(const Name* table, size_t count, const char16_t* name) {
  for (size_t i = 0; i < count; ++i) {
    if (SameName(table[i].name, name)) return table[i].id;
  }
  return DISPID_UNKNOWN;
}

// An integer variant owns nothing, so the copies made of it need no clearing.
VARIANT I4(LONG value) {
  VARIANT v;
  automation::InitVariant(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// IEnumVARIANT's slots, after IUnknown's.
struct EnumSlots : IUnknown {
  // Callers reach these methods by their position in the virtual table, so their order must not
  // change.
  virtual HRESULT Next(ULONG count, VARIANT* out, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(EnumSlots** out) = 0;
};

// Gives an interface its reference count and enters each object in g_objects. The count starts at
// 1: whoever calls `new` already holds a reference and must release it or pass it on.
template <class Base>
class Counted : public Base {
 public:
  Counted() { ++g_objects; }
  // Virtual because Release deletes through this class, and the derived object's members have to
  // be destroyed too.
  virtual ~Counted() { --g_objects; }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The result is kept in a local because refs_ is gone once the object has been deleted.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class Enumerator final : public Counted<EnumSlots> {
 public:
  // The enumerator owns a copy of the numbers, so a later put on the collection does not alter a
  // walk in progress.
  Enumerator(std::vector<LONG> items, size_t at) : items_(std::move(items)), at_(at) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == kIidEnumVariant) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    // `fetched` may be null only when a single element is asked for, where the status alone says
    // whether one came.
    if (out == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    ULONG given = 0;
    // With 10, 20, 30 and at_ at 2, a request for two elements stores 30, reports one fetched and
    // returns S_FALSE.
    for (; given < count && at_ < items_.size(); ++given) out[given] = I4(items_[at_++]);
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // Passing the end is cut back to the end: with three items, at_ 1 and a count of 5 give 6,
    // which becomes 3 and S_FALSE. Landing exactly on the end still returns S_OK.
    at_ += count;
    if (at_ <= items_.size()) return S_OK;
    at_ = items_.size();
    return S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  // The clone continues from the current position but moves independently, and its first reference
  // belongs to the caller.
  HRESULT Clone(EnumSlots** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new Enumerator(items_, at_);
    return S_OK;
  }

 private:
  std::vector<LONG> items_;
  size_t at_;
};

// The callback Invoke leaves behind for FailLater. The strings become the property of whoever
// asked, and the callback pointer is cleared so that the record counts as filled in.
HRESULT FillInLater(EXCEPINFO* excep) {
  excep->bstrDescription = SysAllocString(u"filled in when asked");
  excep->bstrSource = SysAllocString(u"AutomationTest.Collection");
  excep->scode = static_cast<SCODE>(0x800A03EA);
  excep->pfnDeferredFillIn = nullptr;
  return S_OK;
}

// A dispatch object over a list of integers. A client turns a name into an id with GetIDsOfNames
// and passes that id to Invoke, which does the work of every member.
class Collection final : public Counted<IDispatch> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIid) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    // A count of zero, with success, is how an object says it has no type information.
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out != nullptr) *out = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count == 0) return S_OK;
    HRESULT hr = S_OK;
    // The first name is the member, the rest are its parameters. "Describe" with "Third" gives 6
    // and 102. An unknown name does not stop the loop: the remaining ids are still filled in, and
    // the call as a whole fails.
    ids[0] = Find(kNames, std::size(kNames), names[0]);
    if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    for (UINT i = 1; i < count; ++i) {
      ids[i] = ids[0] == kDescribe ? Find(kParams, std::size(kParams), names[i]) : DISPID_UNKNOWN;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override {
    if (params == nullptr) return E_INVALIDARG;
    automation::UniqueVariant ignored;
    // Gives the members a place to write when the caller wants no result, so they need not test
    // for null; what they write there is dropped on return.
    if (result == nullptr) result = &ignored;
    const bool read = (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
    const UINT args = params->cArgs;
    // Its methods are methods only: a property read of one is refused, as
    // classic servers refuse it.
    const bool method = id == kEcho || id == kKindOf || id == kTwice || id == kFail ||
                        id == kDescribe || id == kKinds || id == kFailLater;
    if (method && (flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
    // Arguments arrive last first: with three of them, positional(0) is rgvarg[2].
    auto positional = [&](UINT i) -> VARIANT& { return params->rgvarg[args - 1 - i]; };
    switch (id) {
      case kItem: {
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
          // A put carries the new value as the one named argument, in rgvarg[0], which pushes the
          // index to rgvarg[1].
          if (args != 2 || params->cNamedArgs != 1 ||
              params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
            return DISP_E_BADPARAMCOUNT;
          }
          LONG index = 0;
          if (!Index(params->rgvarg[1], &index)) return DISP_E_BADINDEX;
          if (params->rgvarg[0].vt != VT_I4) return DISP_E_TYPEMISMATCH;
          items_[index] = params->rgvarg[0].lVal;
          return S_OK;
        }
        if (args != 1) return DISP_E_BADPARAMCOUNT;
        LONG index = 0;
        if (!Index(params->rgvarg[0], &index)) return DISP_E_BADINDEX;
        *result = I4(items_[index]);
        return S_OK;
      }
      case kCount:
        // Accepts a plain read, or a read combined with a method call as clients send when they
        // cannot tell which it is. A method call alone is refused.
        if (flags != DISPATCH_PROPERTYGET && flags != (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
          return DISP_E_MEMBERNOTFOUND;
        }
        if (args != 0) return DISP_E_BADPARAMCOUNT;
        *result = I4(static_cast<LONG>(items_.size()));
        return S_OK;
      case kEcho:
      case kKindOf: {
        if (args != 1) return DISP_E_BADPARAMCOUNT;
        // KindOf reports the tag as it arrived, without reading through a reference, so a test can
        // see how the client sent a value: a reference to a variant shows as 0x400C.
        if (id == kKindOf) {
          *result = I4(positional(0).vt);
          return S_OK;
        }
        VARIANT through;
        const HRESULT hr = automation::ReadThroughReference(positional(0), &through);
        if (FAILED(hr)) return hr;
        // Copied because the argument stays the caller's, while the result must own what it holds.
        return VariantCopy(result, &through);
      }
      case kTwice: {
        if (args != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT& ref = positional(0);
        // Only a reference to a variant holding an I4 will do. The number is doubled in place, so
        // 21 becomes 42 in the caller's variant and `result` is left alone.
        if (ref.vt != (VT_BYREF | VT_VARIANT) || ref.pvarVal->vt != VT_I4) {
          if (arg_err != nullptr) *arg_err = 0;
          return DISP_E_TYPEMISMATCH;
        }
        ref.pvarVal->lVal *= 2;
        return S_OK;
      }
      case kFail:
        // The exception record is optional; without it the caller still gets the status. The
        // strings placed in it are the caller's to free.
        if (excep != nullptr) {
          std::memset(excep, 0, sizeof *excep);
          excep->bstrSource = SysAllocString(u"AutomationTest.Collection");
          // Contains a letter outside ASCII and a surrogate pair, so the client's UTF-16
          // conversion is exercised as well.
          excep->bstrDescription = SysAllocString(u"the collection refused: \u00fcber \xd83d\xde00");
          excep->scode = static_cast<SCODE>(0x800A03E9);
        }
        return DISP_E_EXCEPTION;
      case kFailLater:
        if (excep != nullptr) {
          std::memset(excep, 0, sizeof *excep);
          // Nothing but the callback is set here; source, description and code appear only once
          // the client calls it.
          excep->pfnDeferredFillIn = &FillInLater;
        }
        return DISP_E_EXCEPTION;
      case kDescribe: return Describe(*params, result, arg_err);
      case kKinds: return Kinds(result);
      case kChild:
        // The new object's first reference passes straight to the result, hence no AddRef. The
        // enumerator below is handed over the same way.
        result->pdispVal = new Collection();
        result->vt = VT_DISPATCH;
        return S_OK;
      case kNewEnum:
        if (!read) return DISP_E_MEMBERNOTFOUND;
        result->punkVal = new Enumerator(items_, 0);
        result->vt = VT_UNKNOWN;
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // Accepts a VT_I4 from 0 to one below the item count, 0 to 2 here. Other integer kinds are
  // refused, not converted, and `index` is written only on success.
  bool Index(const VARIANT& v, LONG* index) const {
    if (v.vt != VT_I4 || v.lVal < 0 || static_cast<size_t>(v.lVal) >= items_.size()) return false;
    *index = v.lVal;
    return true;
  }

  // "First=1 Second=- Third=3": each parameter's value, "-" when left out;
  // positional arguments come last in rgvarg, last first.
  HRESULT Describe(const DISPPARAMS& params, VARIANT* result, UINT* arg_err) {
    const VARIANT* given[3] = {nullptr, nullptr, nullptr};
    const UINT named = params.cNamedArgs, positional = params.cArgs - named;
    if (positional > 3) return DISP_E_BADPARAMCOUNT;
    // For a call with 1 and Third=3, rgvarg holds {3, 1} with one named argument: given[0] becomes
    // rgvarg[1] here, and the next loop sets given[2] to rgvarg[0].
    for (UINT i = 0; i < positional; ++i) given[i] = &params.rgvarg[params.cArgs - 1 - i];
    for (UINT i = 0; i < named; ++i) {
      const DISPID which = params.rgdispidNamedArgs[i];
      // This range check keeps the index below within 0 to 2.
      if (which < kFirst || which > kThird) return DISP_E_PARAMNOTFOUND;
      given[which - kFirst] = &params.rgvarg[i];
    }
    // First is required. An argument sent as the missing marker counts as left out, both here and
    // in the loop.
    if (given[0] == nullptr || automation::IsMissing(*given[0])) return DISP_E_PARAMNOTOPTIONAL;
    std::u16string text;
    const char16_t* names[] = {u"First", u"Second", u"Third"};
    for (int p = 0; p < 3; ++p) {
      if (p != 0) text += u' ';
      text += names[p];
      text += u'=';
      if (given[p] == nullptr || automation::IsMissing(*given[p])) {
        text += u'-';
        continue;
      }
      if (given[p]->vt != VT_I4) {
        // The distance from the start of rgvarg is the argument's index there, which is the
        // numbering arg_err uses.
        if (arg_err != nullptr) *arg_err = static_cast<UINT>(given[p] - params.rgvarg);
        return DISP_E_TYPEMISMATCH;
      }
      // Digits and the minus sign are ASCII, so widening each char gives valid UTF-16.
      for (char c : std::to_string(given[p]->lVal)) text += static_cast<char16_t>(c);
    }
    result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    result->vt = VT_BSTR;
    return S_OK;
  }

  // One value of every kind, then a 2 x 3 array of VT_I2 and an odd-byte BSTR.
  static HRESULT Kinds(VARIANT* result) {
    std::vector<VARIANT> values;
    auto add = [&](VARTYPE vt, auto setter) {
      VARIANT v;
      automation::InitVariant(&v);
      setter(v);
      // The decimal's setter writes the tag itself, after the value that shares its storage.
      if (vt != VT_DECIMAL) v.vt = vt;
      values.push_back(v);
    };
    add(VT_EMPTY, [](VARIANT&) {});
    add(VT_NULL, [](VARIANT&) {});
    add(VT_I1, [](VARIANT& v) { v.cVal = -5; });
    // The unsigned samples lie beyond the signed range of their width, so reading one with the
    // wrong sign shows up: 200 as a signed byte would be -56.
    add(VT_UI1, [](VARIANT& v) { v.bVal = 200; });
    add(VT_I2, [](VARIANT& v) { v.iVal = -300; });
    add(VT_UI2, [](VARIANT& v) { v.uiVal = 60000; });
    add(VT_I4, [](VARIANT& v) { v.lVal = -70000; });
    add(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; });
    add(VT_I8, [](VARIANT& v) { v.llVal = -(int64_t{1} << 40); });
    add(VT_UI8, [](VARIANT& v) { v.ullVal = (uint64_t{1} << 63) + 5; });
    add(VT_INT, [](VARIANT& v) { v.intVal = -7; });
    add(VT_UINT, [](VARIANT& v) { v.uintVal = 7; });
    add(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; });
    add(VT_R8, [](VARIANT& v) { v.dblVal = 2.25; });
    // Currency counts ten-thousandths, so this is -1.2345. The date below is a count of days whose
    // fraction .5 means noon.
    add(VT_CY, [](VARIANT& v) { v.cyVal.int64 = -12345; });
    add(VT_DATE, [](VARIANT& v) { v.date = 45000.5; });
    // Ends in a lone surrogate, which is not well-formed UTF-16 but which a BSTR can hold.
    add(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocString(u"\u00fcn\xdc00"); });
    add(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; });
    add(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; });
    add(VT_DECIMAL, [](VARIANT& v) {
      // The largest magnitude at the largest scale: 2**96 - 1 with 28 decimal places, which is
      // -7.9228162514264337593543950335.
      v.decVal.scale = 28;
      v.decVal.sign = DECIMAL_NEG;
      v.decVal.Hi32 = 0xFFFFFFFF;
      v.decVal.Lo64 = 0xFFFFFFFFFFFFFFFF;
      v.vt = VT_DECIMAL;
    });
    // Each bound is a count and a lower bound: two rows numbered from 0 and three columns numbered
    // from 1, so a reader that assumes zero-based indices is caught.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
    SAFEARRAY* grid = SafeArrayCreate(VT_I2, 2, bounds);
    for (LONG i = 0; i < 2; ++i) {
      for (LONG j = 1; j <= 3; ++j) {
        LONG at[2] = {i, j};
        // Rows come out as 1, 2, 3 and 11, 12, 13, which makes swapped dimensions visible.
        SHORT value = static_cast<SHORT>(10 * i + j);
        SafeArrayPutElement(grid, at, &value);
      }
    }
    add(VT_ARRAY | VT_I2, [&](VARIANT& v) { v.parray = grid; });
    add(VT_BSTR, [](VARIANT& v) {
      // Three bytes: binary data in a string.
      v.bstrVal = SysAllocStringLen(u"ab", 2);
      // A BSTR's length in bytes sits in the four bytes before its text. Lowering it from 4 to 3
      // gives a string that is not a whole number of UTF-16 units.
      uint32_t bytes = 3;
      std::memcpy(reinterpret_cast<unsigned char*>(v.bstrVal) - 4, &bytes, 4);
    });
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
    void* data = nullptr;
    (void)SafeArrayAccessData(array, &data);
    // A bitwise move: the strings and the grid now belong to the array. The vector's variants are
    // plain structures that nobody clears, so nothing is freed twice.
    std::memcpy(data, values.data(), values.size() * sizeof(VARIANT));
    SafeArrayUnaccessData(array);
    result->parray = array;
    result->vt = VT_ARRAY | VT_VARIANT;
    return S_OK;
  }

  // Each collection starts with these three numbers, including one made by Child.
  std::vector<LONG> items_{10, 20, 30};
};

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object that is never deleted, so its counts are constants and
  // QueryInterface above need not add a reference. It is not in g_objects either.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* object = new Collection();
    // The new object starts with one reference and a successful query adds the caller's. Releasing
    // the first leaves the caller as sole owner, or destroys the object when the interface was
    // refused.
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

EXPORT HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (*clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(*iid, out);
}
// S_OK, meaning the library may be unloaded, needs both no live objects and no locks.
EXPORT HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }
EXPORT HRESULT DllRegisterServer() {
  return AutomationRegisterServer(&kLibrary, reinterpret_cast<const void*>(&DllGetClassObject));
}
EXPORT HRESULT DllUnregisterServer() { return AutomationUnregisterServer(&kLibrary); }
EXPORT long FakeServerLiveObjects() { return g_objects; }

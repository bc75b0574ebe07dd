// libFuzzer target: IDispatch::Invoke on both interfaces, reached the way a
// caller reaches them (DllGetClassObject, class objects, QueryInterface).
// The bytes choose the member (any DISPID), the flags, the argument count,
// every argument's kind (by value and by reference), named arguments, and
// which out-pointers are null. The caller's object and the box presenter
// call the library back from a chosen QueryInterface, AddRef or Release, or
// box: one more call (AddNew, Delete, Choose, a count put) or the release of
// a held reference, in the middle of the call. Beyond the sanitizers it
// checks that no argument is changed by a call, that an argument error names
// an argument, and that DllCanUnloadNow answers S_OK once everything is
// released.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tavelind/interfaces.h"

extern "C" HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out);
extern "C" HRESULT DllCanUnloadNow();

namespace {

#define CHECK(condition) \
  do {                   \
    if (!(condition)) __builtin_trap(); \
  } while (0)

// The input, read front to back; zeros once it is used up.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ >= end_; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  uint16_t U16() { return uint16_t(Byte() | Byte() << 8); }
  uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
  uint64_t U64() { return uint64_t(U32()) | uint64_t(U32()) << 32; }
  double Double() {
    const uint64_t bits = U64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Where the caller's code calls the library back.
enum Callback { kNone, kQueryInterface, kAddRef, kRelease, kPresenter };

// A caller's own object, handed in as an argument and possibly stored; from
// the n-th call of the chosen kind it calls the library back.
class CallerObject : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      ++refs;
      Reached(kQueryInterface);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override {
    ++refs;
    Reached(kAddRef);
    return refs;
  }
  ULONG Release() override {
    CHECK(refs > 1);
    --refs;
    Reached(kRelease);
    return refs;
  }
  void Reached(Callback kind) {
    if (kind == on && countdown > 0 && --countdown == 0) call_back();
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
    if (result != nullptr) {
      VariantInit(result);
      result->vt = VT_I2;
      result->iVal = 1;
    }
    return S_OK;
  }
  ULONG refs = 1;
  Callback on = kNone;
  int countdown = 0;
  std::function<void()> call_back;
};

constexpr DISPID kDispids[] = {
    0x68030005, 0x68030004, 0x68030003, 0x68030002, 0x68030001, 0x68030000,  // store properties
    0x60030008, 0x60030009, 0x6003000A, 0x6003000B, 0x6003000C, 0x6003000D,  // store methods
    0x60030002, 0x60030003, 0x60030004, 0x60030005,                          // object methods
    0x60030010, 0x60030011,                                                  // JSON out and in
    DISPID_VALUE, DISPID_UNKNOWN, DISPID_PROPERTYPUT, 0x60030001, 0x60030012, 0x68030006,
};
// Save and Load reach the file system; the loader has its own target.
constexpr DISPID kFileMembers[] = {0x6003000E, 0x6003000F};

const char16_t* const kTexts[] = {u"", u"Up", u"Down", u"OnlyTypeIndex", u"OnlyObjectIndex", u"x", u"name",
                                  u"up"};

const char16_t* const kNames[] = {u"AddNew", u"addnew", u"Choose", u"Delete", u"Search", u"Copy", u"Move",
                                  u"clsObject", u"ErrorCode", u"TypeCount", u"CurrentObjectPropertyCount",
                                  u"GetPropertyValue", u"SETPROPERTYNAME", u"PropertyValue", u"Nothing", u""};

// An interface nothing here implements.
constexpr IID kUnimplementedIid = {
    0x5E7F4686, 0xE49F, 0x4C29, {0xAB, 0x71, 0xC5, 0x89, 0x30, 0xE3, 0xAF, 0x38}};

const IID* const kIids[] = {&IID_IUnknown, &IID_IDispatch, &tavelind::IID__clsKestrum,
                            &tavelind::IID__clsObject, &IID_IClassFactory, &kUnimplementedIid,
                            &IID_NULL};

// The caller's object whose presenter callback the box reaches.
CallerObject* presenting_for = nullptr;

class Run {
 public:
  Run(const uint8_t* data, size_t size) : in_(data, size) {}

  void Go() {
    caller_.call_back = [this] { CallBack(); };
    presenting_for = &caller_;
    IClassFactory* kestrum = nullptr;
    IClassFactory* object = nullptr;
    CHECK(DllGetClassObject(&tavelind::CLSID_clsKestrum, &IID_IClassFactory,
                            reinterpret_cast<void**>(&kestrum)) == S_OK);
    CHECK(DllGetClassObject(&tavelind::CLSID_clsObject, &IID_IClassFactory,
                            reinterpret_cast<void**>(&object)) == S_OK);
    factories_[0] = kestrum;
    factories_[1] = object;
    IDispatch* store = nullptr;
    CHECK(kestrum->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&store)) == S_OK);
    handles_.push_back(store);

    for (int steps = 0; steps < 48 && !in_.done() && !handles_.empty(); ++steps) Step();

    caller_.on = kNone;  // the teardown calls nothing back
    presenting_for = nullptr;
    for (IDispatch* d : handles_) d->Release();
    handles_.clear();
    for (int k = 0; k < locks_; ++k) kestrum->LockServer(0);
    kestrum->Release();
    object->Release();
    CHECK(caller_.refs == 1);        // every reference to the caller's object came back
    CHECK(DllCanUnloadNow() == S_OK);  // nothing of the library is alive
  }

 private:
  IDispatch* Handle() { return handles_[in_.Byte() % handles_.size()]; }

  void Keep(IDispatch* d) {
    if (handles_.size() < 8) {
      handles_.push_back(d);
    } else {
      d->Release();
    }
  }

  BSTR Text() {
    const uint8_t b = in_.Byte();
    BSTR text;
    if (b < 224) {
      text = SysAllocString(kTexts[b % 8]);
    } else {
      const size_t length = in_.Byte() % 12;
      std::u16string units;
      for (size_t i = 0; i < length; ++i) units.push_back(char16_t(in_.U16()));
      text = SysAllocStringLen(units.data(), UINT(units.size()));
    }
    strings_.push_back(text);
    return text;
  }

  // One argument. Everything it points at lives in the run's arena, which
  // the call may read and must not change.
  // A library object stored as a property value could form a cycle (an
  // object holding its own store) that no release can break: for
  // SetPropertyValue the caller's own object stands in for them.
  IDispatch* ObjectArgument() {
    IDispatch* d = Handle();
    return storing_ ? &caller_ : d;
  }

  VARIANT Argument(int depth = 0) {
    VARIANT v;
    VariantInit(&v);
    const uint8_t kind = in_.Byte();
    switch (kind % 32) {
      case 0: break;
      case 1: v.vt = VT_NULL; break;
      case 2: v.vt = VT_I2; v.iVal = int16_t(int8_t(in_.Byte())); break;
      case 3: v.vt = VT_I2; v.iVal = int16_t(in_.U16()); break;
      case 4: v.vt = VT_I4; v.lVal = int32_t(in_.U32()); break;
      case 5: v.vt = VT_R8; v.dblVal = in_.Double(); break;
      case 6: v.vt = VT_BSTR; v.bstrVal = Text(); break;
      case 7: v.vt = VT_BOOL; v.boolVal = in_.Byte() & 1 ? VARIANT_TRUE : VARIANT_FALSE; break;
      case 8: v.vt = VT_BOOL; v.boolVal = int16_t(in_.U16()); break;  // not a proper Boolean
      case 9: v.vt = VT_UI1; v.bVal = in_.Byte(); break;
      case 10: v.vt = VT_I1; v.cVal = int8_t(in_.Byte()); break;
      case 11: v.vt = VT_UI2; v.uiVal = in_.U16(); break;
      case 12: v.vt = VT_UI4; v.ulVal = in_.U32(); break;
      case 13: v.vt = VT_I8; v.llVal = int64_t(in_.U64()); break;
      case 14: v.vt = VT_UI8; v.ullVal = in_.U64(); break;
      case 15: v.vt = VT_R4; v.fltVal = float(in_.Double()); break;
      case 16: v.vt = VT_CY; v.cyVal.int64 = int64_t(in_.U64()); break;
      case 17: v.vt = VT_DATE; v.date = in_.Double(); break;
      case 18:
        v.decVal.scale = in_.Byte();
        v.decVal.sign = in_.Byte();
        v.decVal.Hi32 = in_.U32();
        v.decVal.Lo64 = in_.U64();
        v.vt = VT_DECIMAL;
        break;
      case 19: v.vt = VT_ERROR; v.scode = DISP_E_PARAMNOTFOUND; break;
      case 20: v.vt = VT_ERROR; v.scode = int32_t(in_.U32()); break;
      case 21:
        v.vt = VT_DISPATCH;
        v.pdispVal = in_.Byte() & 1 ? ObjectArgument() : nullptr;
        break;
      case 22:
        v.vt = VT_DISPATCH;
        v.pdispVal = &caller_;
        caller_.on = Callback(in_.Byte() % 5);
        caller_.countdown = 1 + in_.Byte() % 4;
        break;
      case 23: v.vt = VT_UNKNOWN; v.punkVal = in_.Byte() & 1 ? static_cast<IUnknown*>(ObjectArgument()) : nullptr; break;
      case 24: v.vt = VT_BYREF | VT_I2; v.piVal = &Slot().iVal; *v.piVal = int16_t(int8_t(in_.Byte())); break;
      case 25: v.vt = VT_BYREF | VT_I4; v.plVal = &Slot().lVal; *v.plVal = int32_t(in_.U32()); break;
      case 26: v.vt = VT_BYREF | VT_BSTR; v.pbstrVal = &Slot().bstrVal; *v.pbstrVal = Text(); break;
      case 27:
        v.vt = VT_BYREF | VT_DISPATCH;
        v.ppdispVal = &Slot().pdispVal;
        *v.ppdispVal = ObjectArgument();
        break;
      case 28: {
        if (depth > 0) break;  // no chains of references
        VARIANT& inner = Slot();
        inner = Argument(depth + 1);
        if (inner.vt & VT_BYREF) inner.vt = VT_I2;  // one level of reference only
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = &inner;
        break;
      }
      case 29: v.vt = VT_BYREF | (in_.Byte() % 24); v.byref = nullptr; break;  // a null reference
      case 30: {
        // An array by value or by reference; without elements behind it at times.
        // At times past what a store file keeps: nested deeper, with too
        // many dimensions, said to be of a kind it is not, or with an
        // element that refers back to the array.
        const uint8_t how = in_.Byte();
        SAFEARRAY* psa = how & 1 ? Array(depth) : nullptr;
        if (how & 8) psa = Deep(1 + in_.Byte() * 4);
        else if (how & 32) psa = Dimensions(63 + in_.Byte() % 3);
        VARTYPE kind = VARTYPE(in_.Byte() % 24);
        if (psa != nullptr && !(how & 4)) SafeArrayGetVartype(psa, &kind);
        if (psa != nullptr && (how & 16) && depth == 0) ReferBack(psa);  // one slot more
        if (how & 2) {
          VARIANT& slot = Slot();
          slot.parray = psa;
          v.vt = VARTYPE(VT_BYREF | VT_ARRAY | kind);
          v.pparray = &slot.parray;
        } else {
          v.vt = VARTYPE(VT_ARRAY | kind);
          v.parray = psa;
        }
        break;
      }
      default: v.vt = in_.U16() & ~(VT_BYREF | VT_ARRAY); v.llVal = 0; break;  // any code, no payload
    }
    return v;
  }

  // One call into the library from the caller's code, in the middle of
  // another; never deeper. It reads its choices from the input but uses
  // none of the run's argument arena, which the outer call is reading.
  void CallBack() {
    if (nested_ || handles_.empty()) return;
    nested_ = true;
    const uint8_t what = in_.Byte();
    if (what % 5 == 4) {
      if (handles_.size() > 1) {  // the one being called may be the one released
        const size_t k = in_.Byte() % handles_.size();
        handles_[k]->Release();
        handles_.erase(handles_.begin() + long(k));
      }
    } else {
      static constexpr DISPID kIds[] = {0x6003000A, 0x60030008, 0x60030009, 0x68030000};
      VARIANT args[3];
      for (VARIANT& a : args) {
        VariantInit(&a);
        a.vt = VT_I2;
        a.iVal = int16_t(in_.Byte() % 4);
      }
      DISPID put = DISPID_PROPERTYPUT;
      DISPPARAMS params{args, nullptr, 2, 0};
      WORD flags = DISPATCH_METHOD;
      if (what % 5 == 2) {
        args[0].vt = VT_NULL;  // Choose(t, o, Null): nothing current
        params.cArgs = 3;
      } else if (what % 5 == 3) {
        params = {args, &put, 1, 1};
        flags = DISPATCH_PROPERTYPUT;
      }
      VARIANT result;
      VariantInit(&result);
      Handle()->Invoke(kIds[what % 5], IID_NULL, 0x409, flags, &params, &result, nullptr, nullptr);
      VariantClear(&result);
    }
    nested_ = false;
  }

  // An array the run owns until the end of the step: a vector or two
  // dimensions of variants, strings, integers or objects.
  SAFEARRAY* Array(int depth) {
    static const VARTYPE kKinds[] = {VT_VARIANT, VT_BSTR, VT_I2, VT_DISPATCH};
    const VARTYPE kind = kKinds[in_.Byte() % std::size(kKinds)];
    SAFEARRAYBOUND bounds[2] = {{ULONG(in_.Byte() % 4), LONG(int8_t(in_.Byte()) % 3)},
                                {ULONG(in_.Byte() % 3), 0}};
    const UINT dims = in_.Byte() & 1 ? 2 : 1;
    SAFEARRAY* psa = SafeArrayCreate(kind, dims, bounds);
    CHECK(psa != nullptr);
    arrays_.push_back(psa);
    const size_t count = size_t(bounds[0].cElements) * (dims == 2 ? bounds[1].cElements : 1);
    for (size_t cell = 0; cell < count; ++cell) {
      LONG index[2] = {LONG(bounds[0].lLbound + LONG(cell % bounds[0].cElements)),
                       LONG(cell / bounds[0].cElements)};
      HRESULT hr = S_OK;
      if (kind == VT_VARIANT) {
        VARIANT element = depth < 1 ? Argument(depth + 1) : VARIANT{};
        // Elements by reference would point into this run's arena.
        if (element.vt & VT_BYREF) element.vt = VT_EMPTY;
        hr = SafeArrayPutElement(psa, index, &element);
        if (hr == DISP_E_BADVARTYPE) hr = S_OK;  // a kind no variant holds
      } else if (kind == VT_BSTR) {
        hr = SafeArrayPutElement(psa, index, Text());
      } else if (kind == VT_DISPATCH) {
        hr = SafeArrayPutElement(psa, index, in_.Byte() & 1 ? ObjectArgument() : nullptr);
      } else {
        SHORT value = SHORT(in_.U16());
        hr = SafeArrayPutElement(psa, index, &value);
      }
      CHECK(hr == S_OK);
    }
    return psa;
  }

  // `levels` one-element arrays of variants around a number; the run owns
  // the outermost, which owns the others.
  SAFEARRAY* Deep(int levels) {
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_I2;
    inner.iVal = 7;
    SAFEARRAY* psa = nullptr;
    for (int d = 0; d < levels; ++d) {
      psa = SafeArrayCreateVector(VT_VARIANT, 0, 1);
      CHECK(psa != nullptr);
      std::memcpy(psa->pvData, &inner, sizeof inner);
      inner.vt = VT_ARRAY | VT_VARIANT;
      inner.parray = psa;
    }
    arrays_.push_back(psa);
    return psa;
  }

  // An empty array of integers with `dims` dimensions.
  SAFEARRAY* Dimensions(UINT dims) {
    std::vector<SAFEARRAYBOUND> bounds(dims, SAFEARRAYBOUND{1, 0});
    bounds[in_.Byte() % dims].cElements = 0;
    SAFEARRAY* psa = SafeArrayCreate(VT_I2, dims, bounds.data());
    CHECK(psa != nullptr);
    arrays_.push_back(psa);
    return psa;
  }

  // Makes the first element of an array of variants a reference to a
  // variant that holds the array (never cleared: the run owns the array).
  void ReferBack(SAFEARRAY* psa) {
    VARTYPE kind = VT_EMPTY;
    SafeArrayGetVartype(psa, &kind);
    size_t count = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) count *= psa->rgsabound[d].cElements;
    if (kind != VT_VARIANT || count == 0) return;
    VARIANT& back = Slot();
    back.vt = VT_ARRAY | VT_VARIANT;
    back.parray = psa;
    auto* first = static_cast<VARIANT*>(psa->pvData);
    CHECK(VariantClear(first) == S_OK);
    first->vt = VT_BYREF | VT_VARIANT;
    first->pvarVal = &back;
  }

  VARIANT& Slot() {
    arena_.emplace_back();
    VariantInit(&arena_.back());
    return arena_.back();
  }

  void Invoke() {
    IDispatch* target = Handle();
    const uint8_t pick = in_.Byte();
    const DISPID id = pick < 240 ? kDispids[pick % std::size(kDispids)] : DISPID(in_.U32());
    if (std::find(std::begin(kFileMembers), std::end(kFileMembers), id) != std::end(kFileMembers)) return;
    const WORD flags = WORD(in_.Byte() % 16);
    const UINT argc = in_.Byte() % 13;
    storing_ = id == 0x60030002;  // SetPropertyValue
    arena_.clear();
    arena_.reserve(64);  // arguments point into it: at most two slots each, never reallocated
    std::vector<VARIANT> args;
    for (UINT k = 0; k < argc; ++k) args.push_back(Argument());
    const UINT named = std::min<UINT>(argc, in_.Byte() % 3);
    std::vector<DISPID> named_ids;
    for (UINT k = 0; k < named; ++k) {
      const uint8_t b = in_.Byte();
      named_ids.push_back(b < 128 ? DISPID_PROPERTYPUT : b < 250 ? DISPID(b % 12) : DISPID(in_.U32()));
    }
    DISPPARAMS params{args.empty() ? nullptr : args.data(), named_ids.empty() ? nullptr : named_ids.data(),
                      argc, named};
    const uint8_t outs = in_.Byte();
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep;
    std::memset(&excep, 0, sizeof excep);
    UINT arg_err = 0xdeadbeef;

    const std::vector<VARIANT> args_before = args;
    std::vector<VARIANT> arena_before(arena_.begin(), arena_.end());
    const HRESULT hr = target->Invoke(id, IID_NULL, 0x409, flags, &params, outs & 1 ? nullptr : &result,
                                      outs & 2 ? nullptr : &excep, outs & 4 ? nullptr : &arg_err);

    // [in] arguments stay the caller's, unchanged, and so does what they point at.
    CHECK(args.empty() || std::memcmp(args.data(), args_before.data(), args.size() * sizeof(VARIANT)) == 0);
    CHECK(arena_.empty() || std::memcmp(arena_.data(), arena_before.data(), arena_.size() * sizeof(VARIANT)) == 0);
    if (!(outs & 4) && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)) CHECK(arg_err < argc);
    if (hr == DISP_E_EXCEPTION && !(outs & 2)) CHECK(excep.scode < 0 || excep.wCode != 0);
    if (FAILED(hr)) CHECK(result.vt == VT_EMPTY);

    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    if (result.vt == VT_DISPATCH && result.pdispVal != nullptr) {
      Keep(result.pdispVal);
    } else {
      VariantClear(&result);
    }
  }

  void Step() {
    switch (in_.Byte() % 10) {
      case 0: case 1: case 2: case 3: case 4:
        Invoke();
        break;
      case 5: {
        LPOLESTR name = const_cast<LPOLESTR>(kNames[in_.Byte() % std::size(kNames)]);
        DISPID id = 0;
        Handle()->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &id);
        break;
      }
      case 6: {
        IDispatch* d = Handle();
        const IID& iid = *kIids[in_.Byte() % std::size(kIids)];
        void* out = nullptr;
        if (d->QueryInterface(iid, &out) == S_OK) {
          CHECK(out != nullptr);
          void* again = nullptr;
          CHECK(d->QueryInterface(iid, &again) == S_OK);
          if (&iid == &IID_IUnknown) CHECK(again == out);  // one identity per object
          static_cast<IUnknown*>(again)->Release();
          static_cast<IUnknown*>(out)->Release();
        } else {
          CHECK(out == nullptr);
        }
        break;
      }
      case 7: {
        IDispatch* d = nullptr;
        IClassFactory* f = factories_[in_.Byte() & 1];
        const IID& iid = in_.Byte() & 1 ? IID_IDispatch : *kIids[in_.Byte() % std::size(kIids)];
        if (f->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&d)) == S_OK) {
          if (&iid == &IID_IDispatch || &iid == &tavelind::IID__clsKestrum || &iid == &tavelind::IID__clsObject) {
            Keep(d);
          } else {
            static_cast<IUnknown*>(static_cast<void*>(d))->Release();
          }
        }
        break;
      }
      case 8: {
        const size_t k = in_.Byte() % handles_.size();
        handles_[k]->Release();
        handles_.erase(handles_.begin() + long(k));
        break;
      }
      case 9: {
        IClassFactory* f = factories_[0];
        if (in_.Byte() & 1) {
          if (locks_ < 4 && f->LockServer(1) == S_OK) ++locks_;
        } else if (locks_ > 0 && f->LockServer(0) == S_OK) {
          --locks_;
        }
        break;
      }
    }
    for (BSTR s : strings_) SysFreeString(s);
    strings_.clear();
    // The caller's arrays come back unlocked: the call held no lock on them.
    for (SAFEARRAY* psa : arrays_) CHECK(SafeArrayDestroy(psa) == S_OK);
    arrays_.clear();
  }

  Reader in_;
  CallerObject caller_;
  IClassFactory* factories_[2] = {nullptr, nullptr};
  std::vector<IDispatch*> handles_;
  std::vector<VARIANT> arena_;
  std::vector<BSTR> strings_;
  std::vector<SAFEARRAY*> arrays_;
  int locks_ = 0;
  bool storing_ = false;
  bool nested_ = false;
};

int Present(void*, const OLECHAR*, const OLECHAR*, UINT) {
  if (presenting_for != nullptr) presenting_for->Reached(kPresenter);
  return IDOK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AutomationSetMessageBoxPresenter(&Present, nullptr, nullptr);
  Run(data, size).Go();
  return 0;
}

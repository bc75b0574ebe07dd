// libFuzzer target: operation sequences on the store through its C++ API.
// The bytes choose the operations, their positions, counts, option strings
// and values of every kind (object references and arrays included). Beyond the
// sanitizers it checks that the cursor a store operation leaves is
// consistent with the content, and that every reference it lent to the
// store comes back.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tavelind/tavelind.h"

namespace {

using tavelind::clsKestrum;
using tavelind::clsObject;
using tavelind::StoredObject;
using tavelind::Ref;
using tavelind::Variant;

#define CHECK(condition) \
  do {                   \
    if (!(condition)) __builtin_trap(); \
  } while (0)

// Where the caller's code calls the store back.
enum Callback { kNone, kQueryInterface, kAddRef, kRelease, kPresenter };

// A caller's own object, to be stored as a value and compared by Search.
// Its default value (DISPID_VALUE) is chosen by the input, and so is the
// call (the n-th of a kind) from which it calls the store back.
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
  ULONG Release() override {  // lives on the stack of the run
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
    if (id != DISPID_VALUE || mode == 0) return DISP_E_MEMBERNOTFOUND;
    if (result == nullptr) return S_OK;
    VariantInit(result);
    if (mode == 1) {
      result->vt = VT_I4;
      result->lVal = 1;
    } else {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(u"x");
    }
    return S_OK;
  }

  ULONG refs = 1;
  int mode = 0;
  Callback on = kNone;
  int countdown = 0;
  std::function<void()> call_back;
};

struct Run {
  explicit Run(FuzzedDataProvider& in) : in(in), store(clsKestrum::Create()) {}

  int16_t Position() {
    const uint8_t b = in.ConsumeIntegral<uint8_t>();
    if (b < 224) return static_cast<int16_t>(b % 8) - 2;  // -2..5: where the content is
    return in.ConsumeIntegral<int16_t>();
  }

  std::u16string Text() {
    static const char16_t* const kWords[] = {u"", u"Up", u"Down", u"OnlyTypeIndex", u"OnlyObjectIndex",
                                             u"name", u"x", u"1"};
    const uint8_t b = in.ConsumeIntegral<uint8_t>();
    if (b < 200) return kWords[b % 8];
    // Any code units, unpaired surrogates and NULs included.
    const std::string bytes = in.ConsumeRandomLengthString(16);
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    }
    return text;
  }

  // An array as a caller builds one: any element kind that needs a deep
  // copy or none, up to three dimensions, bounds around zero, elements set
  // or left zero; variant elements are values of every kind, arrays too.
  Variant Array(int depth) {
    static const VARTYPE kKinds[] = {VT_VARIANT, VT_BSTR,    VT_I4,   VT_R8,     VT_UI1,
                                     VT_BOOL,    VT_DISPATCH, VT_UNKNOWN, VT_DECIMAL};
    const VARTYPE kind = kKinds[in.ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1)];
    SAFEARRAYBOUND bounds[3];
    const UINT dims = in.ConsumeIntegralInRange<UINT>(1, 3);
    size_t count = 1;
    for (UINT d = 0; d < dims; ++d) {
      bounds[d] = {in.ConsumeIntegralInRange<ULONG>(0, 3), in.ConsumeIntegralInRange<LONG>(-2, 2)};
      count *= bounds[d].cElements;
    }
    VARIANT raw;
    VariantInit(&raw);
    raw.parray = SafeArrayCreate(kind, dims, bounds);
    CHECK(raw.parray != nullptr);
    raw.vt = VT_ARRAY | kind;
    Variant array = Variant::Adopt(raw);
    for (size_t cell = 0; cell < count && in.ConsumeBool(); ++cell) {
      LONG index[3];
      size_t rest = cell;  // the first index varies fastest
      for (UINT d = 0; d < dims; ++d) {
        index[d] = bounds[d].lLbound + LONG(rest % bounds[d].cElements);
        rest /= bounds[d].cElements;
      }
      SAFEARRAY* psa = array.raw().parray;
      HRESULT hr = S_OK;
      switch (kind) {
        case VT_VARIANT: {
          const Variant element = Value(depth + 1);
          hr = SafeArrayPutElement(psa, index, const_cast<VARIANT*>(&element.raw()));
          break;
        }
        case VT_BSTR: {
          const Variant text{std::u16string_view(Text())};
          hr = SafeArrayPutElement(psa, index, text.raw().bstrVal);
          break;
        }
        case VT_DISPATCH: case VT_UNKNOWN:
          hr = SafeArrayPutElement(psa, index, in.ConsumeBool() ? static_cast<IDispatch*>(&caller) : nullptr);
          break;
        default: {
          unsigned char bytes[sizeof(DECIMAL)] = {};
          for (unsigned char& b : bytes) b = in.ConsumeIntegral<uint8_t>();
          hr = SafeArrayPutElement(psa, index, bytes);
          break;
        }
      }
      CHECK(hr == S_OK);
    }
    const VARTYPE other = kKinds[in.ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1)];
    return AtTheEdge(std::move(array), other);
  }

  // At times an array near or past what a store file keeps, which the store
  // refuses: said to be of another kind, nested about 16 deep, or with about
  // 64 dimensions.
  Variant AtTheEdge(Variant array, VARTYPE other_kind) {
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
      case 0: {
        VARIANT raw = array.Detach();
        raw.vt = static_cast<VARTYPE>(VT_ARRAY | other_kind);
        return Variant::Adopt(raw);
      }
      case 1: {
        VARIANT inner = array.Detach();
        for (int levels = in.ConsumeIntegralInRange<int>(14, 17); levels > 0; --levels) {
          SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 1);
          CHECK(psa != nullptr);
          std::memcpy(psa->pvData, &inner, sizeof inner);
          inner.vt = VT_ARRAY | VT_VARIANT;
          inner.parray = psa;
        }
        return Variant::Adopt(inner);
      }
      case 2: {
        std::vector<SAFEARRAYBOUND> bounds(in.ConsumeIntegralInRange<size_t>(63, 65),
                                           SAFEARRAYBOUND{1, 0});
        bounds[in.ConsumeIntegralInRange<size_t>(0, bounds.size() - 1)].cElements =
            in.ConsumeBool() ? 0 : 2;
        VARIANT raw;
        VariantInit(&raw);
        raw.parray = SafeArrayCreate(VT_I4, static_cast<UINT>(bounds.size()), bounds.data());
        CHECK(raw.parray != nullptr);
        raw.vt = VT_ARRAY | VT_I4;
        return Variant::Adopt(raw);
      }
      default:
        return array;
    }
  }

  Variant Value(int depth = 0) {
    VARIANT raw;
    VariantInit(&raw);
    switch (in.ConsumeIntegralInRange<int>(0, 24)) {
      case 0: return Variant();
      case 1: return Variant::Null();
      case 2: return Variant::Missing();
      case 3: return Variant::Error(in.ConsumeIntegral<int32_t>());
      case 4: return Variant(in.ConsumeIntegral<int8_t>());
      case 5: return Variant(in.ConsumeIntegral<uint8_t>());
      case 6: return Variant(static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-2, 3)));
      case 7: return Variant(in.ConsumeIntegral<uint16_t>());
      case 8: return Variant(in.ConsumeIntegral<int32_t>());
      case 9: return Variant(in.ConsumeIntegral<uint32_t>());
      case 10: return Variant(in.ConsumeIntegral<int64_t>());
      case 11: return Variant(in.ConsumeIntegral<uint64_t>());
      case 12: return Variant(in.ConsumeFloatingPoint<float>());
      case 13: return Variant(in.ConsumeFloatingPoint<double>());
      case 14: return Variant::Currency(in.ConsumeIntegral<int64_t>());
      case 15: return Variant::Date(in.ConsumeFloatingPoint<double>());
      case 16: return Variant::Boolean(in.ConsumeBool());
      case 17: {
        DECIMAL d{};
        d.scale = in.ConsumeIntegral<uint8_t>();
        d.sign = in.ConsumeIntegral<uint8_t>();
        d.Hi32 = in.ConsumeIntegral<uint32_t>();
        d.Lo64 = in.ConsumeIntegral<uint64_t>();
        return Variant::Decimal(d);
      }
      case 18: return Variant(std::u16string_view(Text()));
      case 19:
        caller.mode = in.ConsumeIntegralInRange<int>(0, 2);
        caller.on = static_cast<Callback>(in.ConsumeIntegralInRange<int>(kNone, kPresenter));
        caller.countdown = in.ConsumeIntegralInRange<int>(1, 4);
        return in.ConsumeBool() ? Variant::Object(static_cast<IDispatch*>(&caller))
                                : Variant::Object(static_cast<IUnknown*>(&caller));
      case 20: return Variant::Object(static_cast<IDispatch*>(nullptr));  // a null reference
      case 21: {
        // Any type code with a zero payload, through the raw door.
        raw.vt = in.ConsumeIntegral<uint16_t>() & ~VT_BYREF;
        raw.llVal = 0;
        if ((raw.vt & 0xfff) == VT_BSTR || (raw.vt & 0xfff) == VT_UNKNOWN || (raw.vt & 0xfff) == VT_DISPATCH ||
            (raw.vt & VT_ARRAY)) {
          raw.llVal = 0;  // null pointers only
        }
        return Variant::FromRaw(raw);
      }
      case 22:
        if (depth >= 2) return Variant();
        return Array(depth);
      case 23: {
        // An array by reference, read through.
        if (depth >= 2) return Variant();
        const Variant array = Array(depth);
        SAFEARRAY* target = array.raw().parray;
        raw.vt = VT_BYREF | array.vt();
        raw.pparray = &target;
        return Variant::FromRaw(raw);
      }
      default: {
        // By reference, read through.
        static int16_t i2;
        static double r8;
        static BSTR text;
        static VARIANT inner;
        i2 = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-2, 3));
        r8 = in.ConsumeFloatingPoint<double>();
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
          case 0: raw.vt = VT_BYREF | VT_I2; raw.piVal = &i2; break;
          case 1: raw.vt = VT_BYREF | VT_R8; raw.pdblVal = &r8; break;
          case 2: raw.vt = VT_BYREF | VT_BSTR; text = nullptr; raw.pbstrVal = &text; break;
          default:
            VariantInit(&inner);
            inner.vt = VT_I2;
            inner.iVal = i2;
            raw.vt = VT_BYREF | VT_VARIANT;
            raw.pvarVal = &inner;
            break;
        }
        return Variant::FromRaw(raw);
      }
    }
  }

  // One more step from the caller's code, in the middle of an operation;
  // never deeper than one. No exception may leave the caller's code.
  void CallBack() {
    if (nested || !store) return;
    nested = true;
    ++callbacks;
    try {
      Step();
    } catch (const tavelind::AutomationError&) {
    }
    nested = false;
  }

  // What holds whatever callers' code did: the cursor's positions and counts
  // agree with the content, and every property reads.
  void CheckConsistent() {
    const auto& types = store->types();
    CHECK(store->TypeCount() == types.Count());
    const int t = store->CurrentTypeIndex(), o = store->CurrentObjectIndex();
    if (t == 0) {
      CHECK(o == 0 && store->CurrentTypeObjectsCount() == 0);
    } else {
      CHECK(t >= 1 && t <= types.Count());
      const auto& objects = types.Item(t).objects();
      CHECK(store->CurrentTypeObjectsCount() == objects.Count());
      CHECK(o >= 0 && o <= objects.Count());
    }
    for (int i = 1; i <= types.Count(); ++i) {
      const auto& objects = types.Item(i).objects();
      for (int j = 1; j <= objects.Count(); ++j) {
        const StoredObject& object = objects.Item(j);
        // int: a 16-bit counter would wrap at a count of 32 767.
        for (int p = 1; p <= object.CurrentObjectPropertyCount(); ++p) {
          (void)object.PropertyNameAt(static_cast<int16_t>(p)).size();
          (void)object.PropertyValueAt(static_cast<int16_t>(p)).vt();
        }
      }
    }
  }

  // The cursor a store operation leaves: a reset after a failure, else the
  // current object at its position.
  void CheckCursor(bool success) {
    const auto& types = store->types();
    CHECK(store->TypeCount() == types.Count());
    const int t = store->CurrentTypeIndex(), o = store->CurrentObjectIndex();
    if (!success) {
      CHECK(t == 0 && o == 0 && store->CurrentTypeObjectsCount() == 0);
      CHECK(store->clsObject() && store->clsObject()->CurrentObjectPropertyCount() == 0);
      return;
    }
    CHECK(t >= 1 && t <= types.Count());
    const auto& objects = types.Item(t).objects();
    CHECK(store->CurrentTypeObjectsCount() == objects.Count());
    CHECK(o >= 0 && o <= objects.Count());
    if (o > 0) CHECK(&objects.Item(o) == store->clsObject().get());
  }

  // The shape of the content: every type and object by identity.
  struct Shape {
    std::vector<const void*> types;
    std::vector<std::vector<const void*>> objects;
    bool operator==(const Shape&) const = default;
    size_t count() const {
      size_t n = 0;
      for (const auto& list : objects) n += list.size();
      return n;
    }
  };
  Shape Take() const {
    Shape shape;
    const auto& types = store->types();
    for (int t = 1; t <= types.Count(); ++t) {
      shape.types.push_back(&types.Item(t));
      shape.objects.emplace_back();
      for (int o = 1; o <= types.Item(t).objects().Count(); ++o) {
        shape.objects.back().push_back(&types.Item(t).objects().Item(o));
      }
    }
    return shape;
  }
  // A move keeps every type with its objects; objects stay in their type.
  static bool SameElements(const Shape& before, const Shape& after) {
    if (before.types.size() != after.types.size()) return false;
    for (size_t t = 0; t < after.types.size(); ++t) {
      const auto at = std::find(before.types.begin(), before.types.end(), after.types[t]);
      if (at == before.types.end()) return false;
      std::vector<const void*> x = before.objects[size_t(at - before.types.begin())], y = after.objects[t];
      std::sort(x.begin(), x.end());
      std::sort(y.begin(), y.end());
      if (x != y) return false;
    }
    return true;
  }
  // A copy inserts one new type of new objects, or one new object in a type.
  static bool OneInserted(const Shape& before, const Shape& after) {
    auto is_new = [&](const void* object) {
      for (const auto& list : before.objects) {
        if (std::find(list.begin(), list.end(), object) != list.end()) return false;
      }
      return true;
    };
    if (after.types.size() == before.types.size() + 1) {
      for (size_t t = 0; t < after.types.size(); ++t) {
        Shape rest = after;
        rest.types.erase(rest.types.begin() + long(t));
        rest.objects.erase(rest.objects.begin() + long(t));
        if (rest == before && std::find(before.types.begin(), before.types.end(), after.types[t]) ==
                                  before.types.end()) {
          return std::all_of(after.objects[t].begin(), after.objects[t].end(), is_new);
        }
      }
      return false;
    }
    if (after.types != before.types || after.count() != before.count() + 1) return false;
    for (size_t t = 0; t < after.types.size(); ++t) {
      if (after.objects[t] == before.objects[t]) continue;
      for (size_t o = 0; o < after.objects[t].size(); ++o) {
        std::vector<const void*> rest = after.objects[t];
        rest.erase(rest.begin() + long(o));
        if (rest == before.objects[t] && is_new(after.objects[t][o])) return true;
      }
      return false;
    }
    return false;
  }

  int TotalObjects() const {
    int total = 0;
    for (int t = 1; t <= store->types().Count(); ++t) total += store->types().Item(t).objects().Count();
    return total;
  }

  // The object an object operation works on: the current one or a held one.
  Ref<clsObject> Target() {
    const size_t slot = in.ConsumeIntegralInRange<size_t>(0, held.size());
    if (slot == held.size()) return store->clsObject();
    return held[slot];
  }

  void Step() {
    const int callbacks_before = callbacks;
    Operate([&] { return callbacks == callbacks_before; });
    if (callbacks != callbacks_before) CheckConsistent();
  }

  // One operation and the checks on what it left. Once the caller's code has
  // called back (still_calm() is false), the exact checks give way to
  // CheckConsistent, which Step makes.
  template <class Calm>
  void Operate(Calm still_calm) {
    switch (in.ConsumeIntegralInRange<int>(0, 14)) {
      case 0: {
        const int16_t t = Position(), o = Position();
        if (TotalObjects() >= 400 || store->types().Count() >= 400) break;
        const Shape before = Take();
        const bool ok = store->AddNew(t, o);
        if (!still_calm()) break;
        CheckCursor(ok);
        const Shape after = Take();
        // Added exactly one type or one object, or nothing after a fault.
        if (!ok) CHECK(after == before);
        if (ok) CHECK(after.types.size() + after.count() == before.types.size() + before.count() + 1);
        break;
      }
      case 1: {
        const int16_t t = Position(), o = Position();
        const Variant point = in.ConsumeBool() ? Variant::Missing() : Value();
        const Shape before = Take();
        const bool ok = store->Choose(t, o, point);
        if (!still_calm()) break;
        CheckCursor(ok && !point.is_null());
        CHECK(Take() == before);
        break;
      }
      case 2: {
        const int16_t t = Position(), o = Position();
        const Shape before = Take();
        const bool ok = store->Delete(t, o);
        if (!still_calm()) break;
        CheckCursor(false);  // every Delete ends with the cursor reset
        const Shape after = Take();
        if (!ok) CHECK(after == before);
        if (ok) CHECK(after.types.size() + 1 == before.types.size() || after.count() + 1 == before.count());
        break;
      }
      case 3: {
        const Variant first = Value();
        const std::u16string name = Text();
        const int16_t st = Position(), so = Position(), sp = Position();
        const std::u16string direction = Text();
        const Variant second = Value();
        const std::u16string second_name = Text();
        const Variant third = Value();
        const std::u16string third_name = Text();
        store->UseSearchIndex(in.ConsumeBool());  // kept, dropped or rebuilt across steps
        const Shape before = Take();
        const int16_t found = store->Search(first, name, st, so, sp, direction, second, second_name, third,
                                            third_name);
        CHECK(found >= 0);
        if (!still_calm()) break;
        CHECK(Take() == before);
        CHECK(found >= 0);
        CheckCursor(found != 0);
        if (found != 0) CHECK(found <= store->clsObject()->CurrentObjectPropertyCount());
        break;
      }
      case 4:
      case 5: {
        const int16_t a = Position(), b = Position(), c = Position(), d = Position();
        const std::u16string option = Text();
        if (TotalObjects() >= 400 || store->types().Count() >= 400) break;
        const bool copy = in.ConsumeBool();
        const Shape before = Take();
        const bool ok = copy ? store->Copy(a, b, c, d, option) : store->Move(a, b, c, d, option);
        if (!still_calm()) break;
        CheckCursor(ok);
        const Shape after = Take();
        if (!ok) {
          CHECK(after == before);
        } else if (copy) {
          CHECK(OneInserted(before, after));
        } else {
          CHECK(SameElements(before, after));
        }
        break;
      }
      case 6: {
        int16_t count = Position();
        if (in.ConsumeIntegral<uint8_t>() > 250) count = in.ConsumeIntegralInRange<int16_t>(-32768, 300);
        if (const Ref<clsObject> o = Target()) {
          o->CurrentObjectPropertyCount(count);
          if (still_calm()) CHECK(o->CurrentObjectPropertyCount() == count);
        }
        break;
      }
      case 7:
        if (const Ref<clsObject> o = Target()) o->SetPropertyName(Text(), Position());
        break;
      case 8:
        if (const Ref<clsObject> o = Target()) o->SetPropertyValue(Value(), Position());
        break;
      case 9:
        if (const Ref<clsObject> o = Target()) (void)o->GetPropertyName(Position());
        break;
      case 10:
        if (const Ref<clsObject> o = Target()) (void)o->GetPropertyValue(Position());
        break;
      case 11:
        if (held.size() < 4) held.push_back(store->clsObject());
        break;
      case 12:
        if (!held.empty()) store->clsObject(held[in.ConsumeIntegralInRange<size_t>(0, held.size() - 1)]);
        break;
      case 13:
        store->clsObject(in.ConsumeBool() ? clsObject::Create() : Ref<clsObject>());
        break;
      case 14:
        if (!held.empty()) {
          // Out of the list before it goes: its release may call back.
          const size_t at = in.ConsumeIntegralInRange<size_t>(0, held.size() - 1);
          Ref<clsObject> gone = std::move(held[at]);
          held.erase(held.begin() + long(at));
        }
        break;
    }
  }

  FuzzedDataProvider& in;
  CallerObject caller;  // outlives the store, which may hold references to it
  Ref<clsKestrum> store;
  std::vector<Ref<clsObject>> held;
  int callbacks = 0;    // steps run from the caller's code so far
  bool nested = false;  // such a step is running
};

int answer = IDOK;
Run* presenting_for = nullptr;
int Present(void*, const OLECHAR*, const OLECHAR*, UINT) {
  if (presenting_for != nullptr && presenting_for->caller.on == kPresenter)
    presenting_for->caller.Reached(kPresenter);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AutomationSetMessageBoxPresenter(&Present, nullptr, nullptr);
  FuzzedDataProvider in(data, size);
  answer = in.ConsumeBool() ? IDOK : IDCANCEL;
  {
    Run run(in);
    run.caller.call_back = [&run] { run.CallBack(); };
    presenting_for = &run;
    for (int steps = 0; steps < 200 && in.remaining_bytes() > 0; ++steps) {
      try {
        run.Step();
      } catch (const tavelind::AutomationError&) {
        // Overflow, a comparison that cannot be made, a kind that cannot be held.
      }
    }
    run.caller.on = kNone;  // the teardown runs no steps
    presenting_for = nullptr;
    run.store = nullptr;
    run.held.clear();
    CHECK(run.caller.refs == 1);  // every reference lent to the store came back
  }
  return 0;
}

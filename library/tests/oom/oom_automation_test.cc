// Out of memory at the automation boundary: the same allocation-failure
// loop through the dual interfaces' slots and through IDispatch::Invoke. A
// call that runs out of memory must return E_OUTOFMEMORY (through Invoke,
// also DISP_E_EXCEPTION carrying it), leave the store exactly as it was and
// leak nothing, its out-parameters included. The caller's own strings and
// variants are made before the call and do not count.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "automation/owners.h"
#include "automation/values.h"
#include "kestrum_face.h"
#include "object_face.h"
#include "oom_support.h"

namespace oom {
namespace {

using tavelind::automation::KestrumFace;
using tavelind::automation::ObjectFace;

// HRESULT is signed; the cast gives %08x the unsigned value it expects, so E_OUTOFMEMORY becomes
// "8007000e".
std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", unsigned(hr));
  return buf;
}

// Turns a slot's answer into a flag for running out of memory and a text to compare, such as
// "00000000 -1" for S_OK with the result -1. A failed call shows its code alone. The returned
// strings are built while quiet still lives, so they do not count.
CallResult Status(HRESULT hr, const std::string& result = {}) {
  Suspend quiet;
  return {hr == E_OUTOFMEMORY, Hex(hr) + (SUCCEEDED(hr) ? " " + result : "")};
}

// A fixture whose store already has its interface, as a caller holding it would.
Ref<clsKestrum> Faced() {
  Ref<clsKestrum> store = Fixture();
  KestrumFace::Of(*store);
  return store;
}

// Of's result is dereferenced unchecked, so the scenarios below all start from Faced.
_clsKestrum& Face(clsKestrum& s) { return *KestrumFace::Of(s); }

// The caller's arguments, made outside the count.
struct Args {
  // Takes over the variants: they are copied as plain structs and cleared in the destructor. The
  // caller must not clear them, and an Args must not be copied, or its strings would be freed
  // twice.
  explicit Args(std::initializer_list<VARIANT> values) {
    Suspend quiet;
    list.assign(values);
  }
  ~Args() {
    Suspend quiet;
    for (VARIANT& v : list) VariantClear(&v);
  }
  std::vector<VARIANT> list;  // last argument first, as DISPPARAMS holds them
};

VARIANT I2(int16_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}

// Has its own Suspend because the values in an argument list are made before the constructor of
// Args starts its own. The string belongs to whoever receives the variant, who must clear it.
VARIANT Str(const char16_t* text) {
  Suspend quiet;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

BSTR Bstr(const char16_t* text) {
  Suspend quiet;
  return SysAllocString(text);
}
void Free(BSTR text) {
  Suspend quiet;
  SysFreeString(text);
}

using ::automation::Missing;

// Invoke as a late-bound caller makes it; the result shown as its kind and value.
CallResult Invoke(IDispatch& target, DISPID id, WORD flags, Args& args) {
  DISPPARAMS params{args.list.data(), nullptr, UINT(args.list.size()), 0};
  VARIANT result;
  VariantInit(&result);
  automation::UniqueExcepInfo excep;
  UINT arg_err = 0;
  const HRESULT hr = target.Invoke(id, IID_NULL, 0x409, flags, &params, &result, &excep, &arg_err);
  // Starts after the call, so the allocations of Invoke itself count and those that build the text
  // do not.
  Suspend quiet;
  std::string text = "vt" + std::to_string(result.vt);
  if (result.vt == VT_BSTR) text += ":" + Escape(tavelind::port::FromOle(result.bstrVal));
  // VT_BOOL shares the 16-bit storage of iVal, so a true result shows as "vt11:-1".
  if (result.vt == VT_I2 || result.vt == VT_BOOL) text += ":" + std::to_string(result.iVal);
  const bool out_of_memory =
      hr == E_OUTOFMEMORY || (hr == DISP_E_EXCEPTION && excep.scode == E_OUTOFMEMORY);
  VariantClear(&result);
  // Both forms of running out of memory get the same text, so either may answer a failed
  // allocation. Otherwise the text is code, kind and value: S_OK with a VT_I2 of 1 gives "00000000
  // vt2:1".
  return {out_of_memory, out_of_memory ? "out of memory" : Hex(hr) + " " + text};
}

// The current object's interface, handed out as get_clsObject hands it.
struct Current {
  // object is already null here, as member initializers run before the constructor's body. The
  // call is not suspended, so its own allocations count and may fail; the steps look at hr before
  // they use object.
  explicit Current(clsKestrum& s) { hr = Face(s).get_clsObject(&object); }
  ~Current() {
    // Needed even where a step has its own quiet: that one is declared after current and so is
    // gone before this runs.
    Suspend quiet;
    if (object) object->Release();
  }
  HRESULT hr;
  _clsObject* object = nullptr;
};

constexpr WORD kMethod = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> all = {
      {"SlotAddNew", Faced,
       {[](clsKestrum& s) {
         VARIANT_BOOL ok = 0;
         return Status(Face(s).AddNew(1, 2, &ok), std::to_string(ok));
       }}},
      {"SlotGetClsObject", Faced,
       {[](clsKestrum& s) {
         Current current(s);
         return Status(current.hr);
       }}},
      {"SlotObjectProperties", Faced,
       {[](clsKestrum& s) {
          // Gives the current object four properties, so that position 2 in the steps after this
          // one exists; the steps must keep this order.
          Current current(s);
          if (FAILED(current.hr)) return Status(current.hr);
          return Status(current.object->put_CurrentObjectPropertyCount(4));
        },
        [](clsKestrum& s) {
          Current current(s);
          if (FAILED(current.hr)) return Status(current.hr);
          BSTR name = Bstr(u"a property name");
          const HRESULT hr = current.object->SetPropertyName(name, 2);
          Free(name);
          return Status(hr);
        },
        [](clsKestrum& s) {
          Current current(s);
          if (FAILED(current.hr)) return Status(current.hr);
          VARIANT value = Str(u"a value on the heap");
          const HRESULT hr = current.object->SetPropertyValue(value, 2);
          Suspend quiet;
          VariantClear(&value);
          return Status(hr);
        },
        [](clsKestrum& s) {
          Current current(s);
          if (FAILED(current.hr)) return Status(current.hr);
          // Null until the slot sets it. A failed call that leaves it null gives an empty text,
          // and SysFreeString accepts null.
          BSTR name = nullptr;
          const HRESULT hr = current.object->GetPropertyName(2, &name);
          Suspend quiet;
          const std::string text = name ? Escape(tavelind::port::FromOle(name)) : "";
          SysFreeString(name);
          return Status(hr, text);
        },
        [](clsKestrum& s) {
          Current current(s);
          if (FAILED(current.hr)) return Status(current.hr);
          VARIANT value;
          VariantInit(&value);
          const HRESULT hr = current.object->GetPropertyValue(2, &value);
          Suspend quiet;
          // Adopt takes over value and frees it with the temporary, so no VariantClear follows.
          // VariantInit above keeps this valid when the call wrote nothing.
          const std::string text = DumpValue(Variant::Adopt(value));
          return Status(hr, text);
        }}},
      {"SlotCopyType", Faced,
       {[](clsKestrum& s) {
         VARIANT_BOOL ok = 0;
         BSTR option = Bstr(u"OnlyTypeIndex");
         const HRESULT hr = Face(s).Copy(1, 2, 0, 0, option, &ok);
         Free(option);
         return Status(hr, std::to_string(ok));
       }}},
      {"SlotSearch", Faced,
       {[](clsKestrum& s) {
         SHORT found = 0;
         VARIANT item = Str(u"x");
         BSTR empty = Bstr(u""), up = Bstr(u"Up");
         const HRESULT hr =
             Face(s).Search(item, empty, 0, 0, 0, up, Missing(), empty, Missing(), empty, &found);
         Free(empty);
         Free(up);
         Suspend quiet;
         VariantClear(&item);
         return Status(hr, std::to_string(found));
       }}},
      {"InvokeAddNew", Faced,
       {[](clsKestrum& s) {
         Args args{I2(1), I2(1)};
         return Invoke(Face(s), 0x60030008, kMethod, args);
       }}},
      {"InvokeChoose", Faced,
       {[](clsKestrum& s) {
         Args args{Missing(), I2(2), I2(1)};
         return Invoke(Face(s), 0x60030009, kMethod, args);
       }}},
      {"InvokeCopyObject", Faced,
       {[](clsKestrum& s) {
         Args args{Str(u"OnlyObjectIndex"), I2(1), I2(0), I2(2), I2(1)};
         return Invoke(Face(s), 0x6003000C, kMethod, args);
       }}},
      {"InvokeSearch", Faced,
       {[](clsKestrum& s) {
         // In call order "gamma", "name", 0, 0, 0, "Down": six arguments, where the slot call in
         // SlotSearch passes ten and then the out-parameter.
         Args args{Str(u"Down"), I2(0), I2(0), I2(0), Str(u"name"), Str(u"gamma")};
         return Invoke(Face(s), 0x6003000B, kMethod, args);
       }}},
      {"InvokeDelete", Faced,
       {[](clsKestrum& s) {
         Args args{I2(0), I2(1)};
         return Invoke(Face(s), 0x6003000A, kMethod, args);
       }}},
      {"InvokeGetClsObject", Faced,
       {[](clsKestrum& s) {
         Args args{};
         return Invoke(Face(s), 0x68030000, DISPATCH_PROPERTYGET, args);
       }}},
      {"InvokeObjectProperty", Faced,
       {[](clsKestrum& s) {
          Current current(s);
          if (FAILED(current.hr)) return Status(current.hr);
          // In call order the value comes first and the position, 1, second. The two steps after
          // this one pass the same position.
          Args args{I2(1), Str(u"a value on the heap, set late-bound")};
          return Invoke(*current.object, 0x60030002, DISPATCH_METHOD, args);
        },
        [](clsKestrum& s) {
          Current current(s);
          if (FAILED(current.hr)) return Status(current.hr);
          Args args{I2(1)};
          return Invoke(*current.object, 0x60030003, kMethod, args);
        },
        [](clsKestrum& s) {
          Current current(s);
          if (FAILED(current.hr)) return Status(current.hr);
          Args args{I2(1)};
          return Invoke(*current.object, 0x60030005, kMethod, args);
        }}},
  };
  return all;
}

class AutomationOutOfMemory : public ::testing::TestWithParam<size_t> {};

TEST_P(AutomationOutOfMemory, FailsWithOutOfMemoryAtEveryAllocation) {
  const Scenario& scenario = Scenarios()[GetParam()];
  long points = 0;
  // The problems come back as text and are reported together, each with the scenario's name, so
  // one of them does not hide the next.
  const std::vector<std::string> problems = FailEachAllocation(scenario, &points);
  std::string report;
  for (const std::string& p : problems) report += std::string(scenario.name) + ", " + p + "\n";
  EXPECT_TRUE(problems.empty()) << report;
}

INSTANTIATE_TEST_SUITE_P(Calls, AutomationOutOfMemory, ::testing::Range<size_t>(0, Scenarios().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // gtest accepts only letters, digits and underscores here and needs
                           // each name to be unique, so the scenario names must keep to that.
                           return std::string(Scenarios()[info.param].name);
                         });

}  // namespace
}  // namespace oom

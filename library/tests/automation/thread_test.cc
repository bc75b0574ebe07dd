// A store and its objects answer on the thread that made them only: from
// another one every slot but IUnknown's returns RPC_E_WRONG_THREAD and
// changes nothing; counting references works from anywhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "server.h"

namespace client {
namespace {

// RPC_E_WRONG_THREAD. The literal is too large for a signed 32-bit HRESULT, so it is cast to the
// negative value that a failing call returns.
constexpr HRESULT kWrongThread = static_cast<HRESULT>(0x8001010E);
// Member ids count only within one interface: kIdTypeCount is used on the store and kIdCount on
// the object. The number 0x68030000 comes back below as kIdClsObject, where it is sent to the
// store.
constexpr DISPID kIdTypeCount = 0x68030004, kIdCount = 0x68030000;

// Runs the call on a new thread and waits for it to end. The join is what makes it sound to read
// hr afterwards and lets the callers' lambdas capture locals by reference: nothing they refer to
// can go away while the thread runs.
HRESULT OnOtherThread(const std::function<HRESULT()>& call) {
  HRESULT hr = S_OK;
  std::thread([&] { hr = call(); }).join();
  return hr;
}

// A store with one object of one property named "a" holding 7, current.
struct Fixture {
  // The thread that runs this constructor becomes the owner, so a Fixture has to be built and
  // checked on the test's own thread. The order matters: the object must exist before Current can
  // hand it out, and the property count must be 1 before property 1 can be named and given a
  // value. The checks are EXPECT because a constructor cannot use gtest's ASSERT macros.
  Fixture() {
    EXPECT_EQ(Create(kClsidKestrum, kIidKestrum2, store.put_void()), S_OK);
    AddNew(store.get(), 0, 0);
    AddNew(store.get(), 1, 1);
    object = Current(store.get());
    EXPECT_EQ(Call(object.get(), kPutCount, SHORT{1}), S_OK);
    Str name(u"a");
    EXPECT_EQ(Call(object.get(), kSetPropertyName, name.get(), SHORT{1}), S_OK);
    EXPECT_EQ(Call(object.get(), kSetPropertyValue, *Var::I2(7), SHORT{1}), S_OK);
  }
  // What the calls must leave as it was, read on the owner's thread.
  void ExpectUnchanged() {
    EXPECT_EQ(Read(store.get(), kTypeCount), 1);
    Ptr store3;
    EXPECT_EQ(QueryInterface(store.get(), kIidKestrum3, store3.put_void()), S_OK);
    EXPECT_EQ(Read(store3.get(), kGetFaultMode), 0);
    // Starts at the opposite of the expected value, so a call that returned S_OK without writing
    // its result would be caught. The 99 in code below serves the same end.
    VARIANT_BOOL indexed = VARIANT_TRUE;
    EXPECT_EQ(Call(store3.get(), kGetSearchIndex, &indexed), S_OK);
    EXPECT_EQ(indexed, VARIANT_FALSE);
    EXPECT_EQ(Read(store.get(), kCurrentTypeObjectsCount), 1);
    EXPECT_EQ(Read(store.get(), kCurrentObjectIndex), 1);
    BYTE code = 99;
    EXPECT_EQ(Call(store.get(), kErrorCode, &code), S_OK);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Read(object.get(), kGetCount), 1);
    Var value;
    EXPECT_EQ(Call(object.get(), kGetPropertyValue, SHORT{1}, value.get()), S_OK);
    // The type is checked as well as the number, because iVal is one member of a union and means
    // something only under VT_I2.
    EXPECT_EQ(value->vt, VT_I2);
    EXPECT_EQ(value->iVal, 7);
    Str name;
    EXPECT_EQ(Call(object.get(), kGetPropertyName, SHORT{1}, name.put()), S_OK);
    // Compared by the BSTR's stored length and not up to the first null character, so extra
    // characters behind a null would show too.
    EXPECT_EQ(std::u16string_view(name.get(), SysStringLen(name.get())), u"a");
  }
  // Members are destroyed in reverse order, so object goes before the store it came from.
  Ptr store;
  Ptr object;
};

TEST(WrongThreadTest, EverySlotButIUnknownsAnswersOnItsOwnThreadOnly) {
  Fixture f;
  // Borrowed pointers, which add no reference. The fixture and base hold the interfaces for as
  // long as the rows below use them.
  void* s = f.store.get();
  void* o = f.object.get();
  Ptr base;  // _clsKestrum's own slot table
  ASSERT_EQ(QueryInterface(s, kIidKestrum, base.put_void()), S_OK);
  void* b = base.get();
  Str text(u"x");
  Str json(u"{}");
  struct Case {
    const char* name;
    std::function<HRESULT()> call;
  };
  // Only the HRESULT of a row counts, so most output variables are left unset. Many rows would
  // leave a trace if they got through: AddNew(0, 0) would raise the type count from 1, putting 3
  // would replace the property count of 1, and SetPropertyValue would turn the 7 into 9. A new row
  // that writes should likewise use a value that ExpectUnchanged can tell from the fixture's.
  const Case cases[] = {
      {"store GetTypeInfoCount", [&] { UINT n; return Call(s, kGetTypeInfoCount, &n); }},
      {"store GetTypeInfo", [&] { Ptr t; return Call(s, kGetTypeInfo, 0u, 0u, t.put_void()); }},
      {"store GetIDsOfNames", [&] { std::vector<DISPID> id; return IdsOfNames(s, {u"AddNew"}, &id); }},
      {"store Invoke", [&] {
         DISPPARAMS none{};
         Var result;
         return Call(s, kInvoke, kIdTypeCount, &IID_NULL, 0u, WORD{DISPATCH_PROPERTYGET},
                     &none, result.get(), static_cast<EXCEPINFO*>(nullptr),
                     static_cast<UINT*>(nullptr));
       }},
      {"ErrorCode", [&] { BYTE c; return Call(s, kErrorCode, &c); }},
      {"TypeCount", [&] { SHORT n; return Call(s, kTypeCount, &n); }},
      {"CurrentTypeObjectsCount", [&] { SHORT n; return Call(s, kCurrentTypeObjectsCount, &n); }},
      {"CurrentTypeIndex", [&] { SHORT n; return Call(s, kCurrentTypeIndex, &n); }},
      {"CurrentObjectIndex", [&] { SHORT n; return Call(s, kCurrentObjectIndex, &n); }},
      {"get clsObject", [&] { Ptr p; return Call(s, kGetClsObject, p.put_void()); }},
      {"putref clsObject", [&] { void* p = nullptr; return Call(s, kPutRefClsObject, &p); }},
      {"AddNew", [&] { VARIANT_BOOL ok; return Call(s, kAddNew, SHORT{0}, SHORT{0}, &ok); }},
      {"Choose", [&] {
         VARIANT_BOOL ok;
         return Call(s, kChoose, SHORT{0}, SHORT{0}, *Var::Null(), &ok);
       }},
      {"Delete", [&] { VARIANT_BOOL ok; return Call(s, kDelete, SHORT{1}, SHORT{0}, &ok); }},
      {"Search", [&] {
         SHORT at;
         return Call(s, kSearch, *Var::I2(7), static_cast<BSTR>(nullptr), SHORT{0}, SHORT{0},
                     SHORT{0}, static_cast<BSTR>(nullptr), *Var::Missing(),
                     static_cast<BSTR>(nullptr), *Var::Missing(), static_cast<BSTR>(nullptr), &at);
       }},
      {"Copy", [&] {
         VARIANT_BOOL ok;
         return Call(s, kCopy, SHORT{1}, SHORT{0}, SHORT{0}, SHORT{0}, static_cast<BSTR>(nullptr),
                     &ok);
       }},
      {"Move", [&] {
         VARIANT_BOOL ok;
         return Call(s, kMove, SHORT{1}, SHORT{1}, SHORT{1}, SHORT{1}, static_cast<BSTR>(nullptr),
                     &ok);
       }},
      {"Save", [&] { return Call(s, kSave, text.get()); }},
      {"Load", [&] { return Call(s, kLoad, text.get()); }},
      {"ExportJson", [&] { Str out; return Call(s, kExportJson, out.put()); }},
      {"ImportJson", [&] { return Call(s, kImportJson, json.get()); }},
      {"_clsKestrum's own TypeCount", [&] { SHORT n; return Call(b, kTypeCount, &n); }},
      {"_clsKestrum's own Invoke", [&] {
         DISPPARAMS none{};
         return Call(b, kInvoke, kIdTypeCount, &IID_NULL, 0u, WORD{DISPATCH_PROPERTYGET},
                     &none, static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                     static_cast<UINT*>(nullptr));
       }},
      {"_clsKestrum's own GetIDsOfNames", [&] { std::vector<DISPID> id; return IdsOfNames(b, {u"Choose"}, &id); }},
      {"object GetTypeInfoCount", [&] { UINT n; return Call(o, kGetTypeInfoCount, &n); }},
      {"object GetTypeInfo", [&] { Ptr t; return Call(o, kGetTypeInfo, 0u, 0u, t.put_void()); }},
      {"object GetIDsOfNames", [&] { std::vector<DISPID> id; return IdsOfNames(o, {u"GetPropertyValue"}, &id); }},
      {"object Invoke", [&] {
         Var count = Var::I2(3);
         // Automation passes the new value of a property as a named argument with this id. Hence
         // params counts one argument in all and one named, both describing the 3 in count.
         DISPID named = DISPID_PROPERTYPUT;
         DISPPARAMS params{count.get(), &named, 1, 1};
         return Call(o, kInvoke, kIdCount, &IID_NULL, 0u, WORD{DISPATCH_PROPERTYPUT},
                     &params, static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                     static_cast<UINT*>(nullptr));
       }},
      {"put CurrentObjectPropertyCount", [&] { return Call(o, kPutCount, SHORT{3}); }},
      {"get CurrentObjectPropertyCount", [&] { SHORT n; return Call(o, kGetCount, &n); }},
      {"SetPropertyValue", [&] { return Call(o, kSetPropertyValue, *Var::I2(9), SHORT{1}); }},
      {"GetPropertyValue", [&] { Var v; return Call(o, kGetPropertyValue, SHORT{1}, v.get()); }},
      {"SetPropertyName", [&] { return Call(o, kSetPropertyName, text.get(), SHORT{1}); }},
      {"GetPropertyName", [&] { Str n; return Call(o, kGetPropertyName, SHORT{1}, n.put()); }},
  };
  // The rows share one fixture and the checks do not stop the loop, so a row that did change
  // something makes the later ones fail as well. The first name reported is the one to look into.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OnOtherThread(c.call), kWrongThread);
    f.ExpectUnchanged();
  }
}

// The script callers' interfaces: a collection and its enumerator belong to
// their store's thread.
TEST(WrongThreadTest, ScriptCallersSlotsAnswerOnTheStoresThreadOnly) {
  Fixture f;
  Ptr store3, object2;
  ASSERT_EQ(QueryInterface(f.store.get(), kIidKestrum3, store3.put_void()), S_OK);
  ASSERT_EQ(QueryInterface(f.object.get(), kIidObject2, object2.put_void()), S_OK);
  void* s = store3.get();
  void* o = object2.get();
  Ptr types, properties, first_unknown, walk;
  ASSERT_EQ(Call(s, kTypes, types.put_void()), S_OK);
  ASSERT_EQ(Call(o, kProperties, properties.put_void()), S_OK);
  Var type;
  // Item 1 of the types collection arrives as a VARIANT holding an IDispatch. The rows for
  // "objects" borrow that pointer from type, which therefore has to outlive them.
  ASSERT_EQ(Call(types.get(), kItem, SHORT{1}, type.get()), S_OK);
  ASSERT_EQ(type->vt, VT_DISPATCH);
  ASSERT_EQ(Call(types.get(), kNewEnum, first_unknown.put_void()), S_OK);
  // _NewEnum hands out a plain IUnknown, so the enumerator's interface must be asked for before
  // Next, Skip, Reset or Clone can be called.
  ASSERT_EQ(QueryInterface(first_unknown.get(), kIidEnumVariant, walk.put_void()), S_OK);
  void* e = walk.get();
  // The walk has not moved: a clone made here still starts at the one type.
  auto expect_walk_unmoved = [&] {
    Ptr clone;
    ASSERT_EQ(Call(e, kClone, clone.put_void()), S_OK);
    Var next;
    ULONG fetched = 0;
    EXPECT_EQ(Call(clone.get(), kNext, ULONG{1}, next.get(), &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
  };
  Str name(u"a");
  // Each bound is a count followed by a lower bound, so this is a one by one array whose only
  // element has the indices 1, 1.
  SAFEARRAYBOUND bounds[2] = {{1, 1}, {1, 1}};
  Var values = Var::Of(VT_ARRAY | VT_VARIANT);
  values.get()->parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  {
    LONG at[2] = {1, 1};
    Var nine = Var::I2(9);
    // SafeArrayPutElement stores a copy, so nine may go out of scope right after. Its 9 differs
    // from the fixture's 7, so a SetValues that got through would be seen.
    ASSERT_EQ(SafeArrayPutElement(values->parray, at, nine.get()), S_OK);
  }
  // The name is a std::string here because many names are put together at run time; a const char*
  // into a temporary string would dangle.
  struct Case {
    std::string name;
    std::function<HRESULT()> call;
  };
  // Builds the four IDispatch rows for one interface. The lambdas run long after this function has
  // returned, so they capture its parameters by value. member is only a view, which holds because
  // the callers pass string literals.
  auto dispatch_rows = [](const char* what, void* itf, std::u16string_view member,
                          DISPID id) -> std::vector<Case> {
    const std::string w(what);
    return {
        {w + " GetTypeInfoCount",
         [itf] { UINT n; return Call(itf, kGetTypeInfoCount, &n); }},
        {w + " GetTypeInfo",
         [itf] { Ptr t; return Call(itf, kGetTypeInfo, 0u, 0u, t.put_void()); }},
        {w + " GetIDsOfNames",
         [itf, member] { std::vector<DISPID> ids; return IdsOfNames(itf, {member}, &ids); }},
        {w + " Invoke", [itf, id] {
           DISPPARAMS none{};
           Var result;
           return Call(itf, kInvoke, id, &IID_NULL, 0u, WORD{DISPATCH_PROPERTYGET}, &none,
                       result.get(), static_cast<EXCEPINFO*>(nullptr),
                       static_cast<UINT*>(nullptr));
         }},
    };
  };
  // The two puts of FaultMode expect the same refusal for 7 as for 2, so the thread has to be
  // checked before the value. Putting 2, or switching the search index on, would show in
  // ExpectUnchanged, which expects 0 and VARIANT_FALSE.
  std::vector<Case> cases = {
      {"Types", [&] { Ptr c; return Call(s, kTypes, c.put_void()); }},
      {"TypeIndexOf", [&] { SHORT n; return Call(s, kTypeIndexOf, f.object.get(), &n); }},
      {"ObjectIndexOf", [&] { SHORT n; return Call(s, kObjectIndexOf, f.object.get(), &n); }},
      {"get FaultMode", [&] { SHORT m; return Call(s, kGetFaultMode, &m); }},
      {"put FaultMode", [&] { return Call(s, kPutFaultMode, SHORT{2}); }},
      {"put FaultMode out of range", [&] { return Call(s, kPutFaultMode, SHORT{7}); }},
      {"get SearchIndex", [&] { VARIANT_BOOL on; return Call(s, kGetSearchIndex, &on); }},
      {"put SearchIndex", [&] { return Call(s, kPutSearchIndex, VARIANT_BOOL{VARIANT_TRUE}); }},
      {"GetValues", [&] { Var v; return Call(s, kGetValues, SHORT{1}, v.get()); }},
      {"GetNames", [&] { Var v; return Call(s, kGetNames, SHORT{1}, v.get()); }},
      {"SetValues", [&] { return Call(s, kSetValues, SHORT{1}, *values); }},
      {"Properties", [&] { Ptr c; return Call(o, kProperties, c.put_void()); }},
      {"SetPropertyByName", [&] { return Call(o, kSetByName, name.get(), *Var::I2(9)); }},
      {"GetPropertyByName", [&] { Var v; return Call(o, kGetByName, name.get(), v.get()); }},
      {"PropertyIndexOf", [&] { SHORT n; return Call(o, kIndexOf, name.get(), &n); }},
  };
  struct Listed {
    const char* what;
    void* itf;
  };
  for (const Listed& c : {Listed{"types", types.get()}, Listed{"objects", type->pdispVal},
                          Listed{"properties", properties.get()}}) {
    // Copied out so that the lambdas can capture the pointer by value: c is gone when the loop
    // ends, but the rows run later.
    void* itf = c.itf;
    const std::string w(c.what);
    cases.push_back({w + " Count",
                     [itf] { SHORT n; return Call(itf, kCount, &n); }});
    cases.push_back({w + " Item",
                     [itf] { Var v; return Call(itf, kItem, SHORT{1}, v.get()); }});
    cases.push_back({w + " _NewEnum",
                     [itf] { Ptr u; return Call(itf, kNewEnum, u.put_void()); }});
    for (Case& d : dispatch_rows(c.what, itf, u"Count", 0x68050000)) cases.push_back(d);
  }
  for (Case& d : dispatch_rows("store3", s, u"FaultMode", 0x68040003)) cases.push_back(d);
  for (Case& d : dispatch_rows("object2", o, u"Properties", 0x68040000)) cases.push_back(d);
  // The enumerator gets no dispatch rows, since IEnumVARIANT derives from IUnknown directly and
  // has no Invoke.
  cases.push_back({"enumerator Next", [&] {
                     Var v;
                     ULONG n;
                     return Call(e, kNext, ULONG{1}, v.get(), &n);
                   }});
  cases.push_back({"enumerator Skip", [&] { return Call(e, kSkip, ULONG{1}); }});
  cases.push_back({"enumerator Reset", [&] { return Call(e, kReset); }});
  cases.push_back({"enumerator Clone", [&] { Ptr c; return Call(e, kClone, c.put_void()); }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OnOtherThread(c.call), kWrongThread);
    f.ExpectUnchanged();
    expect_walk_unmoved();
  }
  // A walk that had run to its end is not reset from elsewhere either.
  ASSERT_EQ(Call(e, kSkip, ULONG{1}), S_OK);
  EXPECT_EQ(OnOtherThread([&] { return Call(e, kReset); }), kWrongThread);
  Var none;
  ULONG fetched = 7;
  EXPECT_EQ(Call(e, kNext, ULONG{1}, none.get(), &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}

// Every road through Invoke refuses another thread before anything else:
// the fast one of a property read as much as those that read arguments or
// fail on the caller's input; the status is the refusal itself, and the
// result and the exception are left as they were.
TEST(WrongThreadTest, InvokeRefusesAnotherThreadOnEveryRoad) {
  Fixture f;
  // kIdClsObject has the same number as kIdCount; the itf of a row decides which member is meant.
  constexpr DISPID kIdGetPropertyValue = 0x60030003, kIdClsObject = 0x68030000;
  // An arbitrary id; all that matters is that it differs from IID_NULL.
  const GUID kSomeIid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  struct Case {
    const char* name;
    void* itf;
    DISPID id;
    const GUID* iid;
    WORD flags;
    std::vector<SHORT> args;  // Integers, in DISPPARAMS order (last first)
    bool by_reference;        // each as VT_BYREF | VT_I2
    bool no_args_array;       // cArgs given without rgvarg
  };
  // Rows with bad input expect the same status as the good ones. A thread check placed after
  // argument counting, member lookup or the interface id test would answer with another error and
  // fail here.
  const Case cases[] = {
      {"property read",
       f.object.get(),
       kIdCount,
       &IID_NULL,
       DISPATCH_PROPERTYGET,
       {},
       false,
       false},
      {"store property read",
       f.store.get(),
       kIdTypeCount,
       &IID_NULL,
       DISPATCH_PROPERTYGET,
       {},
       false,
       false},
      {"method with an argument",
       f.object.get(),
       kIdGetPropertyValue,
       &IID_NULL,
       DISPATCH_METHOD,
       {1},
       false,
       false},
      {"argument by reference",
       f.object.get(),
       kIdGetPropertyValue,
       &IID_NULL,
       DISPATCH_METHOD,
       {1},
       true,
       false},
      {"read then its value's default member",
       f.store.get(),
       kIdClsObject,
       &IID_NULL,
       DISPATCH_PROPERTYGET,
       {1},
       false,
       false},
      {"too many arguments",
       f.object.get(),
       kIdCount,
       &IID_NULL,
       DISPATCH_PROPERTYGET,
       {1},
       false,
       false},
      {"unknown member", f.object.get(), 0x7777, &IID_NULL, DISPATCH_METHOD, {}, false, false},
      {"interface not IID_NULL",
       f.object.get(),
       kIdCount,
       &kSomeIid,
       DISPATCH_PROPERTYGET,
       {},
       false,
       false},
      {"arguments counted but not given",
       f.object.get(),
       kIdCount,
       &IID_NULL,
       DISPATCH_PROPERTYGET,
       {},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because c is const and a VT_BYREF argument needs a pointer to a writable SHORT. Both
    // vectors have their final size before any address is taken, so piVal and rgvarg stay valid
    // through the call.
    std::vector<SHORT> values = c.args;
    std::vector<VARIANT> args(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      VariantInit(&args[i]);
      if (c.by_reference) {
        args[i].vt = VT_BYREF | VT_I2;
        args[i].piVal = &values[i];
      } else {
        args[i].vt = VT_I2;
        args[i].iVal = values[i];
      }
    }
    // A row with args {1} gives cArgs 1 and a pointer to that one VARIANT. The no_args_array row
    // gives cArgs 1 with a null rgvarg, so reading an argument before checking the thread would go
    // through a null pointer.
    DISPPARAMS params{c.no_args_array ? nullptr : args.data(), nullptr,
                      c.no_args_array ? 1u : static_cast<UINT>(args.size()), 0};
    VARIANT result;
    VariantInit(&result);
    // Result, exception and argument index are all preset to 42, so clearing them would be noticed
    // as much as filling them. VT_I4 owns no memory, so the result needs no VariantClear.
    result.vt = VT_I4;
    result.lVal = 42;
    EXCEPINFO excep{};
    excep.scode = 42;
    UINT arg_err = 42;
    EXPECT_EQ(OnOtherThread([&] {
                return Call(c.itf, kInvoke, c.id, c.iid, 0u, c.flags, &params, &result, &excep,
                            &arg_err);
              }),
              kWrongThread);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);
    EXPECT_EQ(excep.scode, 42);
    EXPECT_EQ(excep.bstrDescription, nullptr);
    EXPECT_EQ(arg_err, 42u);
    f.ExpectUnchanged();
  }
}

TEST(WrongThreadTest, ReferencesAreCountedFromAnyThread) {
  Fixture f;
  Ptr store3, types, walk;
  ASSERT_EQ(QueryInterface(f.store.get(), kIidKestrum3, store3.put_void()), S_OK);
  ASSERT_EQ(Call(store3.get(), kTypes, types.put_void()), S_OK);
  ASSERT_EQ(Call(types.get(), kNewEnum, walk.put_void()), S_OK);
  // The enumerator is left out of this list because the loop asks for IDispatch; it is tried on
  // its own below with its own interface.
  for (void* itf : {f.store.get(), f.object.get(), types.get()}) {
    const HRESULT hr = OnOtherThread([itf] {
      Ptr other;
      // Failure is reported through the returned HRESULT, which the test thread then checks.
      if (QueryInterface(itf, IID_IDispatch, other.put_void()) != S_OK) return E_FAIL;
      // All references are added before any is released, so the count never falls below what the
      // fixture holds and the object cannot be destroyed midway.
      for (int i = 0; i < 1000; ++i) AddRef(itf);
      for (int i = 0; i < 1000; ++i) Release(itf);
      return S_OK;
    });
    EXPECT_EQ(hr, S_OK);
  }
  EXPECT_EQ(OnOtherThread([&] {
              Ptr other;
              if (QueryInterface(walk.get(), kIidEnumVariant, other.put_void()) != S_OK)
                return E_FAIL;
              for (int i = 0; i < 1000; ++i) AddRef(walk.get());
              for (int i = 0; i < 1000; ++i) Release(walk.get());
              return S_OK;
            }),
            S_OK)
      << "an enumerator";
  f.ExpectUnchanged();
  // Both threads at once: the count stays right.
  std::thread other([&] {
    for (int i = 0; i < 10000; ++i) {
      AddRef(f.object.get());
      Release(f.object.get());
    }
  });
  for (int i = 0; i < 10000; ++i) {
    AddRef(f.object.get());
    Release(f.object.get());
  }
  // Must come before the checks that follow, which read the object, and before the fixture goes
  // away while the thread still uses it.
  other.join();
  EXPECT_EQ(AddRef(f.object.get()), Release(f.object.get()) + 1);
  f.ExpectUnchanged();
}

TEST(WrongThreadTest, AStoreMadeOnAnotherThreadAnswersThereAndNotHere) {
  // Declared outside the thread so that the reference outlives it. The creating thread has ended
  // once join returns, and the store stays bound to it.
  Ptr store;
  std::thread([&] {
    ASSERT_EQ(Create(kClsidKestrum, kIidKestrum2, store.put_void()), S_OK);
    AddNew(store.get(), 0, 0);
  }).join();
  SHORT n = 0;
  EXPECT_EQ(Call(store.get(), kTypeCount, &n), kWrongThread);
  // The owner is the creating thread, not the first one to call in: the refused call just above
  // has not made this thread, or a newer one, the owner.
  EXPECT_EQ(OnOtherThread([&] { return Call(store.get(), kTypeCount, &n); }), kWrongThread)
      << "a third thread";
}

}  // namespace
}  // namespace client

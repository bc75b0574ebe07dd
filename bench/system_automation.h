// Tavelind as an automation caller reaches it: a store created through the
// library's class object (DllGetClassObject, as the runtime's creation by
// class identifier does), then called either early-bound through the slots
// of _clsKestrum and _clsObject, or late-bound through IDispatch::Invoke by
// DISPID. Strings are BSTRs and values VARIANTs made once beforehand, as a
// caller holding its data in automation form would have them.
#ifndef TAVELIND_BENCH_SYSTEM_AUTOMATION_H_
#define TAVELIND_BENCH_SYSTEM_AUTOMATION_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "checksum.h"
#include "dataset.h"
#include "automation/owners.h"
#include "tavelind/interfaces.h"

// Declared by hand and resolved by the linker, so creating the class needs no registration. The
// identifiers are passed as pointers.
extern "C" HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out);

namespace bench {

namespace automation {

// Prints the code as eight hex digits, E_FAIL as 0x80004005 for example, and ends the process, so
// callers need no error path.
[[noreturn]] inline void Failed(const char* what, HRESULT hr) {
  std::fprintf(stderr, "bench: %s failed with 0x%08X\n", what, static_cast<unsigned>(hr));
  std::abort();
}

// Only negative codes are failures; success codes other than S_OK, such as S_FALSE, pass.
inline void Ok(HRESULT hr, const char* what) {
  if (hr < 0) Failed(what, hr);
}

// The length comes from the BSTR's own prefix, so embedded nulls are kept and a null BSTR gives an
// empty view. The view borrows the text and must not be used after the string is freed.
inline std::u16string_view View(BSTR text) {
  return {reinterpret_cast<const char16_t*>(text), SysStringLen(text)};
}

// Strings and values the bench owns for the life of a system.
using OwnedBstr = ::automation::UniqueBstr;
using OwnedVariant = ::automation::UniqueVariant;

// Holds a plain 16-bit number, so it never needs VariantClear. The cast narrows, so the value must
// lie between -32768 and 32767.
inline VARIANT ShortVariant(int value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = static_cast<SHORT>(value);
  return v;
}

// Returns the store with one reference that the caller owns; both classes below hand it to their
// store_ pointer.
inline _clsKestrum* CreateStore() {
  IClassFactory* factory = nullptr;
  Ok(DllGetClassObject(&tavelind::CLSID_clsKestrum, &IID_IClassFactory,
                       reinterpret_cast<void**>(&factory)),
     "DllGetClassObject");
  void* store = nullptr;
  // The null first argument means the store is not aggregated into another object. Asking for
  // IID__clsKestrum is what makes the cast from void* below valid.
  Ok(factory->CreateInstance(nullptr, tavelind::IID__clsKestrum, &store), "CreateInstance");
  factory->Release();
  return static_cast<_clsKestrum*>(store);
}

// The values of a whole-type table (GetValues' result), which it clears.
inline uint64_t FoldTable(VARIANT& table) {
  if (table.vt != (VT_ARRAY | VT_VARIANT) || table.parray == nullptr) Failed("GetValues", E_FAIL);
  uint64_t sum = 0;
  void* data = nullptr;
  Ok(SafeArrayAccessData(table.parray, &data), "SafeArrayAccessData");
  // The upper bounds are used as counts, which holds for dimensions that start at 1: 100 objects
  // by 5 positions give 500 cells.
  LONG objects = 0, positions = 0;
  Ok(SafeArrayGetUBound(table.parray, 1, &objects), "bounds");
  Ok(SafeArrayGetUBound(table.parray, 2, &positions), "bounds");
  const auto* cells = static_cast<const VARIANT*>(data);
  // Walks the cells as one flat block. The folds are simply added up, so it does not matter which
  // dimension varies fastest in memory. Cells that hold no string add nothing.
  for (LONG i = 0; i < objects * positions; ++i)
    if (cells[i].vt == VT_BSTR) sum += Fold<char16_t>({}, View(cells[i].bstrVal));
  // The array must be unlocked first, because a locked array cannot be destroyed by VariantClear.
  SafeArrayUnaccessData(table.parray);
  VariantClear(&table);
  return sum;
}

// The data in automation form, shared by both roads.
struct Data {
  // Converts the dataset once, keeping its flat order: property p of object o, both from 0, sits
  // at o * kProperties + p in values. Both Append methods index it that way.
  explicit Data(const Dataset& d) {
    for (const auto& n : d.names) names.emplace_back(n);
    values.reserve(d.values.size());
    for (const auto& v : d.values) values.push_back(OwnedVariant::String(v));
    // Pairs the value first and the name second, the order in which Search takes them.
    auto criterion = [](const Criterion& c) {
      return std::pair<OwnedVariant, OwnedBstr>(OwnedVariant::String(c.value), OwnedBstr(c.name));
    };
    down = criterion(d.down);
    up = criterion(d.up);
    for (int i = 0; i < 3; ++i) three[i] = criterion(d.three[i]);
  }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  std::vector<OwnedBstr> names;
  std::vector<OwnedVariant> values;
  std::pair<OwnedVariant, OwnedBstr> down, up, three[3];
  // The direction argument of SearchUp; the other searches pass a null string or leave it out.
  OwnedBstr word_up{u"Up"};
  // The last argument of Move in MoveFrontToBack.
  OwnedBstr only_object{u"OnlyObjectIndex"};
};

}  // namespace automation

// Early-bound: every call a vtable slot.
class TavelindVtable {
 public:
  explicit TavelindVtable(const Dataset& d) : d_(d), a_(d), store_(automation::CreateStore()) {}
  TavelindVtable(const TavelindVtable&) = delete;
  TavelindVtable& operator=(const TavelindVtable&) = delete;

  // Meant for a fresh store: the first AddNew makes way for Append, which adds its objects to type
  // 1.
  void Build() {
    VARIANT_BOOL ok;
    automation::Ok(store_->AddNew(0, 0, &ok), "AddNew");
    Append(d_.objects);
  }

  // Starts from the dataset's first object on each call, so appending to a built store repeats
  // existing data. count must not exceed the number of objects in the dataset, or the index into
  // a_.values runs past its end.
  void Append(int count) {
    VARIANT_BOOL ok;
    for (int o = 0; o < count; ++o) {
      automation::Ok(store_->AddNew(1, -1, &ok), "AddNew");
      // Relies on AddNew leaving the cursor on the new object. The reference is given back at the
      // end of each round.
      _clsObject* object = Current();
      automation::Ok(object->put_CurrentObjectPropertyCount(kProperties), "count");
      for (int p = 0; p < kProperties; ++p) {
        const auto position = static_cast<SHORT>(p + 1);
        automation::Ok(object->SetPropertyName(a_.names[p].get(), position), "SetPropertyName");
        // The cast makes the multiplication run in size_t, not int.
        automation::Ok(object->SetPropertyValue(a_.values[static_cast<size_t>(o) * kProperties + p],
                                                position),
                       "SetPropertyValue");
      }
      object->Release();
    }
  }

  Hit SearchDown() { return Search(a_.down, nullptr, nullptr, nullptr); }
  Hit SearchUp() { return Search(a_.up, a_.word_up.get(), nullptr, nullptr); }
  // The first criterion is required and goes by reference; the other two are pointers so that they
  // can be left out as null.
  Hit SearchThree() { return Search(a_.three[0], nullptr, &a_.three[1], &a_.three[2]); }

  void CopyType() {
    VARIANT_BOOL ok;
    automation::Ok(store_->Copy(1, 0, 0, 0, nullptr, &ok), "Copy");
  }
  // Run after CopyType on a store that held one type, so that index 2 is the copy.
  void DropCopy() {
    VARIANT_BOOL ok;
    automation::Ok(store_->Delete(2, 0, &ok), "Delete");
  }
  void MoveFrontToBack() {
    VARIANT_BOOL ok;
    automation::Ok(store_->Move(1, 1, 0, 0, a_.only_object.get(), &ok), "Move");
  }
  // Indexes start at 1, so this names the first object of type 1; the objects behind it are then
  // renumbered on the next ObjectCount and Choose.
  void DeleteFront() {
    VARIANT_BOOL ok;
    automation::Ok(store_->Delete(1, 1, &ok), "Delete");
  }

  // Moves the cursor to each object in turn and folds every name and value into one sum.
  // TavelindInvoke::ReadAll folds the same way, so equal data gives equal sums on both roads.
  uint64_t ReadAll() {
    uint64_t sum = 0;
    const int m = ObjectCount();
    VARIANT_BOOL ok;
    for (int o = 1; o <= m; ++o) {
      // A vtable call has a fixed argument list, so the optional last input must be filled with
      // missing_.
      automation::Ok(store_->Choose(1, static_cast<SHORT>(o), missing_, &ok), "Choose");
      _clsObject* object = Current();
      SHORT count = 0;
      automation::Ok(object->get_CurrentObjectPropertyCount(&count), "count");
      for (SHORT p = 1; p <= count; ++p) {
        BSTR name = nullptr;
        VARIANT value;
        automation::Ok(object->GetPropertyName(p, &name), "GetPropertyName");
        automation::Ok(object->GetPropertyValue(p, &value), "GetPropertyValue");
        // Reads bstrVal without testing the type, which relies on the values being strings, as
        // Append stores them.
        sum += Fold<char16_t>(automation::View(name), automation::View(value.bstrVal));
        // Both results belong to the caller. They are freed only after the fold, since the views
        // point into them.
        SysFreeString(name);
        VariantClear(&value);
      }
      object->Release();
    }
    return sum;
  }

  // Every value of the type: one GetPropertyValue each, the cursor on each
  // object in turn; and the whole type in one GetValues call.
  uint64_t ReadValuesEach() {
    uint64_t sum = 0;
    const int m = ObjectCount();
    VARIANT_BOOL ok;
    for (int o = 1; o <= m; ++o) {
      automation::Ok(store_->Choose(1, static_cast<SHORT>(o), missing_, &ok), "Choose");
      _clsObject* object = Current();
      SHORT count = 0;
      automation::Ok(object->get_CurrentObjectPropertyCount(&count), "count");
      for (SHORT p = 1; p <= count; ++p) {
        VARIANT value;
        automation::Ok(object->GetPropertyValue(p, &value), "GetPropertyValue");
        // The empty name matches the call in FoldTable, so reading one by one and in bulk give the
        // same sum for the same strings.
        sum += Fold<char16_t>({}, automation::View(value.bstrVal));
        VariantClear(&value);
      }
      object->Release();
    }
    return sum;
  }
  uint64_t ReadValuesBulk() {
    // The newer interface is asked for once and kept, so only the first bulk read pays for the
    // query.
    if (!store3_) automation::Ok(store_->QueryInterface(tavelind::IID__clsKestrum3, store3_.put_void()), "_clsKestrum3");
    VARIANT table;
    automation::Ok(store3_->GetValues(1, &table), "GetValues");
    return automation::FoldTable(table);
  }

  // One read of a property's value, and of the property count, of an object
  // the caller holds.
  uint64_t ReadValue() {
    VARIANT value;
    // Needs an earlier Hold, and an object with at least 5 properties.
    automation::Ok(held_->GetPropertyValue(5, &value), "GetPropertyValue");
    // The length is counted in UTF-16 code units and must be taken before the value is cleared.
    const uint64_t n = SysStringLen(value.bstrVal);
    VariantClear(&value);
    return n;
  }
  uint64_t ReadCount() {
    SHORT count = 0;
    automation::Ok(held_->get_CurrentObjectPropertyCount(&count), "count");
    return static_cast<uint64_t>(count);
  }
  void Hold() {
    VARIANT_BOOL ok;
    automation::Ok(store_->Choose(1, 1, missing_, &ok), "Choose");
    // Hands over the reference from Current, so there is no Release here.
    held_.reset(Current());
  }

  // Choosing object 0 selects the type alone. If there is no type 1, ok is false and the result
  // stays 0. The call moves the cursor, so the read loops choose their object again after it.
  int ObjectCount() {
    VARIANT_BOOL ok;
    automation::Ok(store_->Choose(1, 0, missing_, &ok), "Choose");
    SHORT m = 0;
    if (ok) automation::Ok(store_->get_CurrentTypeObjectsCount(&m), "count");
    return m;
  }
  int TypeCount() {
    SHORT n = 0;
    automation::Ok(store_->get_TypeCount(&n), "TypeCount");
    return n;
  }
  std::u16string FrontValue() {
    VARIANT_BOOL ok;
    automation::Ok(store_->Choose(1, 1, missing_, &ok), "Choose");
    _clsObject* object = Current();
    VARIANT value;
    automation::Ok(object->GetPropertyValue(1, &value), "GetPropertyValue");
    // Copies the text, because the view would dangle once the value is cleared.
    std::u16string text(automation::View(value.bstrVal));
    VariantClear(&value);
    object->Release();
    return text;
  }

 private:
  // The returned object carries a reference that the caller must release or, as in Hold, keep.
  _clsObject* Current() {
    _clsObject* object = nullptr;
    automation::Ok(store_->get_clsObject(&object), "clsObject");
    return object;
  }

  // Shared by the three searches. A null second or third criterion becomes a missing value with a
  // null name, and a null direction leaves the choice to the store.
  Hit Search(const std::pair<automation::OwnedVariant, automation::OwnedBstr>& first, BSTR direction,
             const std::pair<automation::OwnedVariant, automation::OwnedBstr>* second,
             const std::pair<automation::OwnedVariant, automation::OwnedBstr>* third) {
    SHORT position = 0;
    automation::Ok(store_->Search(first.first, first.second.get(), 0, 0, 0, direction,
                                  second ? second->first.get() : missing_, second ? second->second.get() : nullptr,
                                  third ? third->first.get() : missing_, third ? third->second.get() : nullptr,
                                  &position),
                   "Search");
    // Position 0 means that nothing matched; the result is then a default Hit.
    if (position == 0) return {};
    SHORT object = 0;
    // The search reports only the position; the object is read from the cursor, so no other call
    // on the store may come between.
    automation::Ok(store_->get_CurrentObjectIndex(&object), "CurrentObjectIndex");
    // The object becomes zero-based and the position stays one-based: object 3, position 2 gives
    // {2, 2}.
    return {object - 1, position};
  }

  const Dataset& d_;
  // Declared before the interface pointers, so it is destroyed after them and the strings outlive
  // the store.
  automation::Data a_;
  ::automation::ComPtr<_clsKestrum> store_;
  ::automation::ComPtr<_clsKestrum3> store3_;
  ::automation::ComPtr<_clsObject> held_;
  VARIANT missing_ = ::automation::Missing();
};

// Late-bound: every call IDispatch::Invoke by DISPID, with positional
// arguments only and the left-out optional ones not passed.
class TavelindInvoke {
 public:
  explicit TavelindInvoke(const Dataset& d)
      : d_(d), a_(d), store_(automation::CreateStore()) {}
  TavelindInvoke(const TavelindInvoke&) = delete;
  TavelindInvoke& operator=(const TavelindInvoke&) = delete;

  // Passes no arguments, where the early-bound version has to spell out two zeros.
  void Build() {
    Call(store_.get(), kAddNew, DISPATCH_METHOD, {});
    Append(d_.objects);
  }

  // Follows TavelindVtable::Append step by step, with the same limit on count.
  void Append(int count) {
    for (int o = 0; o < count; ++o) {
      Call(store_.get(), kAddNew, DISPATCH_METHOD, {automation::ShortVariant(1), automation::ShortVariant(-1)});
      IDispatch* object = Current();
      // A property is set through Put, because Invoke expects a put to name its value argument.
      Put(object, kCount, automation::ShortVariant(kProperties));
      for (int p = 0; p < kProperties; ++p) {
        // Borrows the string, as Str does. Clearing this VARIANT would free text that a_ still
        // owns.
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = a_.names[p].get();
        Call(object, kSetPropertyName, DISPATCH_METHOD, {name, automation::ShortVariant(p + 1)});
        Call(object, kSetPropertyValue, DISPATCH_METHOD,
             {a_.values[static_cast<size_t>(o) * kProperties + p], automation::ShortVariant(p + 1)});
      }
      object->Release();
    }
  }

  Hit SearchDown() { return Found(Call(store_.get(), kSearch, DISPATCH_METHOD, {a_.down.first, Str(a_.down.second.get())})); }
  Hit SearchUp() {
    // The direction is the sixth argument, and positional arguments cannot be skipped, so the
    // three zeros before it must be written out.
    return Found(Call(store_.get(), kSearch, DISPATCH_METHOD,
                      {a_.up.first, Str(a_.up.second.get()), automation::ShortVariant(0),
                       automation::ShortVariant(0), automation::ShortVariant(0), Str(a_.word_up.get())}));
  }
  Hit SearchThree() {
    const VARIANT zero = automation::ShortVariant(0);
    // Ten arguments, which fills the buffer in Call exactly. The null string takes the direction's
    // place so that the second and third criteria land in theirs.
    return Found(Call(store_.get(), kSearch, DISPATCH_METHOD,
                      {a_.three[0].first, Str(a_.three[0].second.get()), zero, zero, zero, Str(nullptr),
                       a_.three[1].first, Str(a_.three[1].second.get()), a_.three[2].first,
                       Str(a_.three[2].second.get())}));
  }

  void CopyType() { Call(store_.get(), kCopy, DISPATCH_METHOD, {}); }
  // As in the early-bound class, this must follow CopyType.
  void DropCopy() {
    Call(store_.get(), kDelete, DISPATCH_METHOD, {automation::ShortVariant(2), automation::ShortVariant(0)});
  }
  void MoveFrontToBack() {
    const VARIANT zero = automation::ShortVariant(0);
    Call(store_.get(), kMove, DISPATCH_METHOD,
         {automation::ShortVariant(1), automation::ShortVariant(1), zero, zero, Str(a_.only_object.get())});
  }
  void DeleteFront() {
    Call(store_.get(), kDelete, DISPATCH_METHOD, {automation::ShortVariant(1), automation::ShortVariant(1)});
  }

  uint64_t ReadAll() {
    uint64_t sum = 0;
    const int m = ObjectCount();
    for (int o = 1; o <= m; ++o) {
      Call(store_.get(), kChoose, DISPATCH_METHOD, {automation::ShortVariant(1), automation::ShortVariant(o)});
      IDispatch* object = Current();
      // The count arrives as a 16-bit integer in the result, so it is read from iVal and needs no
      // clearing.
      const int count = Call(object, kCount, DISPATCH_PROPERTYGET, {}).iVal;
      for (int p = 1; p <= count; ++p) {
        // Both results hold strings that this method owns, so each is cleared once its view has
        // been folded.
        VARIANT name = Call(object, kGetPropertyName, DISPATCH_METHOD, {automation::ShortVariant(p)});
        VARIANT value = Call(object, kGetPropertyValue, DISPATCH_METHOD, {automation::ShortVariant(p)});
        sum += Fold<char16_t>(automation::View(name.bstrVal), automation::View(value.bstrVal));
        VariantClear(&name);
        VariantClear(&value);
      }
      object->Release();
    }
    return sum;
  }

  // The same two reads late-bound: GetValues found by name once.
  uint64_t ReadValuesEach() {
    uint64_t sum = 0;
    const int m = ObjectCount();
    for (int o = 1; o <= m; ++o) {
      Call(store_.get(), kChoose, DISPATCH_METHOD, {automation::ShortVariant(1), automation::ShortVariant(o)});
      IDispatch* object = Current();
      const int count = Call(object, kCount, DISPATCH_PROPERTYGET, {}).iVal;
      for (int p = 1; p <= count; ++p) {
        VARIANT value = Call(object, kGetPropertyValue, DISPATCH_METHOD, {automation::ShortVariant(p)});
        sum += Fold<char16_t>({}, automation::View(value.bstrVal));
        VariantClear(&value);
      }
      object->Release();
    }
    return sum;
  }
  uint64_t ReadValuesBulk() {
    // The interface and the DISPID are obtained together, so get_values_ is valid whenever store3_
    // is set. Later calls skip the lookup by name.
    if (!store3_) {
      automation::Ok(store_->QueryInterface(tavelind::IID__clsKestrum3, store3_.put_void()), "_clsKestrum3");
      // GetIDsOfNames takes pointers to writable text, hence a local array and not a literal.
      OLECHAR name[] = u"GetValues";
      LPOLESTR names[] = {name};
      automation::Ok(store3_->GetIDsOfNames(IID_NULL, names, 1, 0, &get_values_), "GetIDsOfNames");
    }
    VARIANT table = Call(store3_.get(), get_values_, DISPATCH_METHOD, {automation::ShortVariant(1)});
    return automation::FoldTable(table);
  }

  // Needs an earlier Hold, like ReadCount, and reads the same position 5 as the early-bound class.
  uint64_t ReadValue() {
    VARIANT value = Call(held_.get(), kGetPropertyValue, DISPATCH_METHOD, {automation::ShortVariant(5)});
    const uint64_t n = SysStringLen(value.bstrVal);
    VariantClear(&value);
    return n;
  }
  uint64_t ReadCount() {
    return static_cast<uint64_t>(Call(held_.get(), kCount, DISPATCH_PROPERTYGET, {}).iVal);
  }
  void Hold() {
    Call(store_.get(), kChoose, DISPATCH_METHOD, {automation::ShortVariant(1), automation::ShortVariant(1)});
    // held_ takes over the reference that Current returns.
    held_.reset(Current());
  }

  int ObjectCount() {
    VARIANT ok = Call(store_.get(), kChoose, DISPATCH_METHOD, {automation::ShortVariant(1)});
    // VARIANT_TRUE is -1, so the test is against 0. Without a type 1 there is no current type to
    // count, and the result is 0.
    if (ok.boolVal == 0) return 0;
    return Call(store_.get(), kCurrentTypeObjectsCount, DISPATCH_PROPERTYGET, {}).iVal;
  }
  int TypeCount() { return Call(store_.get(), kTypeCount, DISPATCH_PROPERTYGET, {}).iVal; }
  std::u16string FrontValue() {
    Call(store_.get(), kChoose, DISPATCH_METHOD, {automation::ShortVariant(1), automation::ShortVariant(1)});
    IDispatch* object = Current();
    VARIANT value = Call(object, kGetPropertyValue, DISPATCH_METHOD, {automation::ShortVariant(1)});
    // Makes its own copy before the VARIANT that owns the text is cleared.
    std::u16string text(automation::View(value.bstrVal));
    VariantClear(&value);
    object->Release();
    return text;
  }

 private:
  // Members of the store. kClsObject has the same number as kCount below, which is no conflict: a
  // DISPID has meaning only for the object it is invoked on, so each group must go with its own
  // target.
  static constexpr DISPID kTypeCount = 0x68030004, kCurrentTypeObjectsCount = 0x68030003,
                          kCurrentObjectIndex = 0x68030001, kClsObject = 0x68030000,
                          kAddNew = 0x60030008, kChoose = 0x60030009, kDelete = 0x6003000A,
                          kSearch = 0x6003000B, kCopy = 0x6003000C, kMove = 0x6003000D;
  // Members of the object that Current returns.
  static constexpr DISPID kCount = 0x68030000, kSetPropertyValue = 0x60030002,
                          kGetPropertyValue = 0x60030003, kSetPropertyName = 0x60030004,
                          kGetPropertyName = 0x60030005;

  // The result must not be cleared and is good only while the owner of text lives. A null text
  // gives a null BSTR, which counts as an empty string.
  static VARIANT Str(BSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;  // borrowed: the callee does not free its arguments
    return v;
  }

  // Invokes `id` with the arguments in their declared order; returns the
  // result, which the caller clears when it holds a string or an object.
  static VARIANT Call(IDispatch* target, DISPID id, WORD flags, std::initializer_list<VARIANT> args) {
    // Room for ten arguments, so no caller may pass more.
    VARIANT reversed[10];
    UINT n = 0;
    // DISPPARAMS wants the last argument first: {1, -1} is stored as -1, then 1.
    for (auto it = args.end(); it != args.begin();) reversed[n++] = *--it;
    DISPPARAMS params{reversed, nullptr, n, 0};
    VARIANT result;
    VariantInit(&result);
    // No exception details are requested, so a failure shows only as the HRESULT that Ok prints.
    automation::Ok(target->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr), "Invoke");
    return result;
  }

  static void Put(IDispatch* target, DISPID id, VARIANT value) {
    // A property put must pass its value as a named argument with this special DISPID, hence one
    // argument and one name in params.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    automation::Ok(target->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
                   "Invoke put");
  }

  // The result is deliberately left uncleared, so its reference passes to the caller, who releases
  // it or, in Hold, keeps it.
  IDispatch* Current() {
    VARIANT v = Call(store_.get(), kClsObject, DISPATCH_PROPERTYGET, {});
    return v.pdispVal;  // the reference the result carried
  }

  // Takes the result of a Search just made and turns it into a Hit as TavelindVtable::Search does.
  // It must run before anything else moves the cursor, since the object index is read from there.
  Hit Found(VARIANT position) {
    if (position.iVal == 0) return {};
    return {Call(store_.get(), kCurrentObjectIndex, DISPATCH_PROPERTYGET, {}).iVal - 1, position.iVal};
  }

  const Dataset& d_;
  automation::Data a_;
  ::automation::ComPtr<_clsKestrum> store_;
  ::automation::ComPtr<_clsKestrum3> store3_;
  // Stays unknown until the first ReadValuesBulk looks it up.
  DISPID get_values_ = DISPID_UNKNOWN;
  ::automation::ComPtr<IDispatch> held_;
};

}  // namespace bench

#endif  // TAVELIND_BENCH_SYSTEM_AUTOMATION_H_

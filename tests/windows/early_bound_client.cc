// An early-bound client of Tavelind.dll: creates the classes by CLSID through
// the system's in-process creation and calls the dual interfaces through
// their vtable slots, then the same members through IDispatch::Invoke by
// DISPID with left-out arguments in front, in the middle and at the end;
// then the script callers' interfaces (_clsKestrum3, _clsObject2, the
// collections and their enumerator) through their vtable slots.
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
using tavelind::IID__clsCollection;
using tavelind::IID__clsKestrum;
using tavelind::IID__clsKestrum3;
using tavelind::IID__clsObject;
using tavelind::IID__clsObject2;

// Tallies shared by the whole run. Check is what changes them, and wmain turns them into the
// closing count and the exit status.
int g_passed = 0;
int g_failed = 0;

// Records one expectation and carries on either way, so one failure does not hide later ones. It
// does not stop the caller: code that goes on to use a pointer it has just checked has to test
// that pointer again itself.
void Check(bool ok, const char* what) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("FAILED: %s\n", what);
  }
}

// A VT_I2 argument. It owns no memory, so it can be copied freely and needs no VariantClear.
VARIANT Short(SHORT value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}
// A variant with a type and no value, meant for types such as VT_NULL and VT_EMPTY that carry
// none. The store treats the two differently as Choose's third argument: Null resets the cursor,
// Empty is a fault.
VARIANT Kind(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

// A snapshot of the store's four position properties, compared as a whole. The order in a literal
// is types, current type, current object, objects in the current type: {2, 1, 2, 3} is two types,
// with object 2 of the three in type 1 current.
struct Cursor {
  SHORT types = -1, type = -1, object = -1, count = -1;
  bool operator==(const Cursor&) const = default;
};
// The getters' statuses are not looked at. A getter that fails without writing leaves its field at
// -1, which matches none of the cursors expected here.
Cursor CursorOf(_clsKestrum* s) {
  Cursor c;
  s->get_TypeCount(&c.types);
  s->get_CurrentTypeIndex(&c.type);
  s->get_CurrentObjectIndex(&c.object);
  s->get_CurrentTypeObjectsCount(&c.count);
  return c;
}

// COM gives an object one IUnknown pointer whichever interface it is asked through, so equal
// results mean the same object. The reference is dropped before returning: the pointer is good for
// comparing while the caller holds the object, not for calls or for keeping. Null when the query
// fails.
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
  // Room for eleven arguments, and the loop below does not check the number, so a longer list must
  // not be passed. The elements are shallow copies: strings and objects in them still belong to
  // the caller, and nothing here clears them.
  VARIANT reversed[11];
  UINT n = 0;
  // Walks from the end to the front. For {Missing(), Short(1)} it stores the 1 in reversed[0] and
  // the left-out argument in reversed[1]; an empty list leaves n at 0.
  for (auto it = args.end(); it != args.begin();) reversed[n++] = *--it;
  DISPPARAMS params{reversed, nullptr, n, 0};
  DISPID put = DISPID_PROPERTYPUT;
  // A property put must name its new value DISPID_PROPERTYPUT. Named arguments come first in the
  // array, and the reversal puts the last of `args` there, so the new value has to be the last one
  // given.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  // VariantInit overwrites without freeing, so `result` must not own a string or an object when it
  // comes in.
  if (result != nullptr) VariantInit(result);
  // Zeroed so that the three strings are null unless Invoke fills them. Filled strings belong to
  // the caller, and SysFreeString accepts null, so they can be freed below whatever the outcome.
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
// The same number as the next constant without a clash: a DISPID has meaning only within its
// interface. This one is sent to the store, the next to the object the store returns.
constexpr DISPID kClsObject = 0x68030000;
constexpr DISPID kCurrentObjectPropertyCount = 0x68030000;
constexpr DISPID kGetPropertyName = 0x60030005;
constexpr WORD kMethod = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// Needs a store nobody has used yet. The steps form one sequence, each expected cursor following
// from the calls before it, so adding, removing or moving a step changes what later checks must
// expect.
void Slots(_clsKestrum* s) {
  VARIANT_BOOL ok = 0;
  // Starts at a value other than the expected 0, so the check also shows that the getter wrote
  // something.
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
  // Index 0 addresses the last property. The count was set to 2, so the value lands in property 2,
  // which is where GetPropertyValue(2) looks for it below.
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
  // The store holds a single object at this point, so positions 0, 0 must lead back to the one
  // already held in `o`.
  ComPtr<_clsObject> chosen;
  s->get_clsObject(chosen.put());
  Check(chosen && Identity(chosen.get()) == Identity(o.get()), "Choose returns the same object");
  // Only the number of types survives the reset: the current type, the current object and the
  // object count all become 0.
  Check(s->Choose(0, 0, Kind(VT_NULL), &ok) == S_OK && ok == VARIANT_TRUE &&
            CursorOf(s) == Cursor{1, 0, 0, 0},
        "Choose with Null resets the cursor");
  // A fault through the vtable: Empty is not left out (its box is dismissed).
  Check(s->Choose(0, 0, Kind(VT_EMPTY), &ok) == S_OK && ok == VARIANT_FALSE, "Choose with Empty");
  // In the default fault mode the call itself still returns S_OK. The fault shows only in the
  // VARIANT_FALSE result and in ErrorCode.
  Check(s->get_ErrorCode(&code) == S_OK && code == 10, "code 10 through slot 7");

  // Search with both strings left out as null BSTRs.
  const UniqueVariant item = UniqueVariant::String(u"Kestrum");
  SHORT position = -1;
  // The text was stored in property 2 of the only object, and the position reported is the
  // property's, hence 2.
  Check(s->Search(item, nullptr, 0, 0, 0, nullptr, Missing(), nullptr, Missing(), nullptr,
                  &position) == S_OK &&
            position == 2,
        "slot 17 Search");
  const UniqueBstr option(u"OnlyObjectIndex");
  // With OnlyObjectIndex the copy joins the same type, so the object count goes from 1 to 2 while
  // the number of types stays 1.
  Check(s->Copy(0, 0, 0, 0, option.get(), &ok) == S_OK && ok == VARIANT_TRUE &&
            CursorOf(s) == Cursor{1, 1, 1, 2},
        "slot 18 Copy of an object");
  Check(s->Move(1, 1, 0, 2, option.get(), &ok) == S_OK && ok == VARIANT_TRUE &&
            CursorOf(s) == Cursor{1, 1, 2, 2},
        "slot 19 Move of an object");
  // Deletes one of the two objects and leaves nothing current. The count reads 0 although an
  // object remains, because it belongs to the current type and there is none.
  Check(s->Delete(1, 1, &ok) == S_OK && ok == VARIANT_TRUE && CursorOf(s) == Cursor{1, 0, 0, 0},
        "slot 16 Delete");

  // Slot 13: an object created by its CLSID becomes the current object.
  ComPtr<_clsObject> own;
  Check(CoCreateInstance(CLSID_clsObject, nullptr, CLSCTX_INPROC_SERVER, IID__clsObject,
                         own.put_void()) == S_OK,
        "clsObject created by CLSID");
  if (own) {
    // The property takes the address of an interface pointer, so a plain variable has to hold it.
    // `given` is a borrowed copy; the reference stays with `own`.
    _clsObject* given = own.get();
    Check(s->putref_clsObject(&given) == S_OK, "slot 13 clsObject put by reference");
    ComPtr<_clsObject> current;
    s->get_clsObject(current.put());
    Check(current && Identity(current.get()) == Identity(own.get()), "the store holds that object");
    // These are the same indexes Delete left, so the store now has a current object that no
    // position describes.
    Check(CursorOf(s) == Cursor{1, 0, 0, 0}, "putref changes no index");
  }
}

// Needs a fresh store too. Calls go through `d`, while the cursor is read through `s`: both point
// to the same object, so what Invoke changes can be seen through the vtable.
void Dispatch(_clsKestrum* s) {
  IDispatch* d = s;
  VARIANT r;
  // Its type information is the dual interface's, from the DLL's own type library.
  UINT infos = 0;
  ComPtr<ITypeInfo> info;
  TYPEATTR* attr = nullptr;
  Check(d->GetTypeInfoCount(&infos) == S_OK && infos == 1, "GetTypeInfoCount");
  // The 7 functions are the three of IUnknown and the four of IDispatch; the 13 are the
  // interface's own, vtable slots 7 to 19. The && order matters: `attr` may be read only after
  // GetTypeAttr has succeeded.
  Check(d->GetTypeInfo(0, 0, info.put()) == S_OK && info &&
            SUCCEEDED(info->GetTypeAttr(&attr)) && IsEqualGUID(attr->guid, IID__clsKestrum) &&
            attr->cFuncs == 7 + 13,
        "GetTypeInfo describes _clsKestrum");
  // The TYPEATTR belongs to the type information and has to be handed back to it while `info` is
  // still held. `attr` stays null when the chain above ended before GetTypeAttr.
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
  // Repeats the condition just checked, because a failed Check does not keep the code from
  // reaching pdispVal.
  if (value.vt == VT_DISPATCH && value.pdispVal != nullptr) {
    // Three properties without names or values: the name read next is therefore empty, and the
    // later search for Empty can match the first of them, position 1.
    VARIANT three = Short(3);
    Check(Call(value.pdispVal, kCurrentObjectPropertyCount, DISPATCH_PROPERTYPUT, {three},
               nullptr) == S_OK,
          "CurrentObjectPropertyCount written through Invoke");
    UniqueVariant name;
    Check(Call(value.pdispVal, kGetPropertyName, kMethod, {Missing()}, name.put()) == S_OK &&
              name.vt == VT_BSTR && SysStringLen(name.bstrVal) == 0,
          "GetPropertyName(Missing) reads the last property's empty name");
  }
  // The direction is Search's sixth argument. The four after it are left out by ending the list
  // there, while the four between the item and the direction are each passed as Missing.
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
  // The argument arrives as a 32-bit integer, but the parameter is a SHORT, whose largest value is
  // 32767. The conversion must fail rather than wrap 40000 to a negative position.
  Check(Call(d, kChoose, kMethod, {big}, &r) == DISP_E_OVERFLOW, "Invoke Choose(40000) overflows");
  Check(Call(d, kSearch, kMethod, {}, &r) == DISP_E_PARAMNOTOPTIONAL,
        "Invoke Search() lacks its required item");
}


// An element of a two-dimensional array, (row, column) as the array counts them.
UniqueVariant Cell(SAFEARRAY* array, LONG row, LONG column) {
  UniqueVariant cell;
  LONG at[2] = {row, column};
  // SafeArrayGetElement copies the element, so the cell owns its value apart from the array. A
  // failed read yields an empty cell, which neither IsShort nor IsText accepts.
  if (FAILED(SafeArrayGetElement(array, at, cell.put()))) cell.reset();
  return cell;
}
// No conversion is made: a value that comes back as VT_I4 or as text fails even when the number is
// right.
bool IsShort(const VARIANT& v, SHORT value) { return v.vt == VT_I2 && v.iVal == value; }
bool IsText(const VARIANT& v, const char16_t* text) {
  return v.vt == VT_BSTR && v.bstrVal != nullptr && std::u16string(v.bstrVal) == text;
}
// Rows and columns of a two-dimensional array that counts both from 1.
bool HasShape(SAFEARRAY* array, LONG rows, LONG columns) {
  LONG low1 = 0, high1 = 0, low2 = 0, high2 = 0;
  // The null test must come first, since the rest read the array. Dimensions are numbered from 1:
  // the first counts rows, the second columns.
  return array != nullptr && SafeArrayGetDim(array) == 2 &&
         SUCCEEDED(SafeArrayGetLBound(array, 1, &low1)) &&
         SUCCEEDED(SafeArrayGetUBound(array, 1, &high1)) &&
         SUCCEEDED(SafeArrayGetLBound(array, 2, &low2)) &&
         SUCCEEDED(SafeArrayGetUBound(array, 2, &high2)) && low1 == 1 && low2 == 1 &&
         high1 == rows && high2 == columns;
}

// The object an item of a list holds, by its identity; null for another item.
IUnknown* ItemIdentity(const VARIANT& item) {
  // Like Identity, this returns a borrowed pointer, to be compared while the item still holds its
  // object.
  return item.vt == VT_DISPATCH && item.pdispVal != nullptr ? Identity(item.pdispVal) : nullptr;
}

// One type of three objects of two properties, "Name" and "Size", written
// and read whole, and an empty second type.
void WholeTypes(_clsKestrum3* s) {
  // Builds the contents that FaultModes, Lists and SearchIndex go on to use in the same store, so
  // it must run first and on a fresh one.
  VARIANT_BOOL ok = 0;
  s->AddNew(0, 0, &ok);
  for (int o = 1; o <= 3; ++o) {
    // The second argument decides what is added: 0 adds a type, while -1 here adds an object to
    // the last type.
    s->AddNew(0, -1, &ok);
    ComPtr<_clsObject> object;
    s->get_clsObject(object.put());
    if (!object) return Check(false, "an object added for the whole-type calls");
    object->put_CurrentObjectPropertyCount(2);
    const UniqueBstr name(u"Name"), size(u"Size");
    object->SetPropertyName(name.get(), 1);
    object->SetPropertyName(size.get(), 2);
  }
  s->AddNew(0, 0, &ok);

  // Row o: "object o", o * 10.
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 1}};
  SAFEARRAY* table = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (table == nullptr) return Check(false, "a table for SetValues");
  for (LONG o = 1; o <= 3; ++o) {
    const char16_t* names[] = {u"object 1", u"object 2", u"object 3"};
    UniqueVariant name = UniqueVariant::String(names[o - 1]);
    VARIANT size = Short(static_cast<SHORT>(o * 10));
    LONG at1[2] = {o, 1}, at2[2] = {o, 2};
    // The array takes its own copy of each value, so `name` may free its string at the end of
    // every round.
    SafeArrayPutElement(table, at1, &name);
    SafeArrayPutElement(table, at2, &size);
  }
  VARIANT values;
  VariantInit(&values);
  // A plain VARIANT that only borrows the array. It is never cleared, so both tables have to be
  // destroyed by hand at the end, and exactly once.
  values.vt = VT_ARRAY | VT_VARIANT;
  values.parray = table;
  Check(s->SetValues(1, values) == S_OK, "slot 33 SetValues of type 1");
  UniqueVariant read;
  // Two cells stand for the table: row 2, column 1 holds "object 2", and row 3, column 2 holds 3 *
  // 10 = 30.
  Check(s->GetValues(1, read.put()) == S_OK && read.vt == (VT_ARRAY | VT_VARIANT) &&
            HasShape(read.parray, 3, 2) && IsText(Cell(read.parray, 2, 1), u"object 2") &&
            IsShort(Cell(read.parray, 3, 2), 30),
        "slot 31 GetValues reads back what SetValues wrote");
  UniqueVariant names;
  Check(s->GetNames(1, names.put()) == S_OK && names.vt == (VT_ARRAY | VT_VARIANT) &&
            HasShape(names.parray, 3, 2) && IsText(Cell(names.parray, 1, 1), u"Name") &&
            IsText(Cell(names.parray, 3, 2), u"Size"),
        "slot 32 GetNames");
  UniqueVariant none;
  Check(s->GetValues(2, none.put()) == S_OK && none.vt == (VT_ARRAY | VT_VARIANT) &&
            none.parray != nullptr && SafeArrayGetDim(none.parray) == 2,
        "GetValues of an empty type: an empty table");
  // Only two types exist. Types count from 1 in these calls, so 0 is refused as well and does not
  // mean the last type as it does in Choose.
  Check(s->GetValues(3, none.put()) == DISP_E_BADINDEX, "GetValues past the last type");
  Check(s->GetNames(0, none.put()) == DISP_E_BADINDEX, "GetNames of type 0");

  // A table of two rows for three objects changes nothing.
  bounds[0].cElements = 2;
  SAFEARRAY* short_table = SafeArrayCreate(VT_VARIANT, 2, bounds);
  values.parray = short_table;
  Check(short_table != nullptr && s->SetValues(1, values) == E_INVALIDARG,
        "SetValues with a row too few");
  // Object 1 still has its 10: the row count is judged before any value is written, not when the
  // rows run out.
  Check(s->GetValues(1, read.put()) == S_OK && HasShape(read.parray, 3, 2) &&
            IsShort(Cell(read.parray, 1, 2), 10),
        "the refused table wrote nothing");
  Check(s->SetValues(3, values) == DISP_E_BADINDEX, "SetValues past the last type");
  SafeArrayDestroy(short_table);
  SafeArrayDestroy(table);
}

// Relies on the two types WholeTypes made and on fault mode 0. It also leaves a third property,
// "Colour" with the value "blue", on object 2 of type 1, which SearchIndex later looks for.
void Lists(_clsKestrum3* s) {
  BYTE code = 0xFF;
  ComPtr<_clsCollection> types;
  Check(s->get_Types(types.put()) == S_OK && types, "slot 24 Types");
  if (!types) return;
  SHORT count = -1;
  Check(types->get_Count(&count) == S_OK && count == 2, "collection slot 7 Count of the types");
  UniqueVariant item;
  Check(types->get_Item(3, item.put()) == DISP_E_BADINDEX, "Item past the last type");
  Check(types->get_Item(0, item.put()) == DISP_E_BADINDEX, "Item 0");
  Check(types->get_Item(1, item.put()) == S_OK && item.vt == VT_DISPATCH, "slot 8 Item 1");
  ComPtr<_clsCollection> objects;
  if (item.vt == VT_DISPATCH && item.pdispVal != nullptr)
    item.pdispVal->QueryInterface(IID__clsCollection, objects.put_void());
  Check(objects && objects->get_Count(&count) == S_OK && count == 3,
        "a type is the list of its objects");
  if (!objects) return;

  // The second object, as the list and the cursor give it.
  UniqueVariant second;
  objects->get_Item(2, second.put());
  VARIANT_BOOL ok = 0;
  s->Choose(1, 2, Missing(), &ok);
  ComPtr<_clsObject> chosen;
  s->get_clsObject(chosen.put());
  Check(chosen && ItemIdentity(second) == Identity(chosen.get()),
        "Item 2 of type 1 is the object Choose(1, 2) makes current");
  SHORT type = -1, position = -1;
  Check(chosen && s->TypeIndexOf(chosen.get(), &type) == S_OK && type == 1 &&
            s->ObjectIndexOf(chosen.get(), &position) == S_OK && position == 2,
        "slots 25 and 26 TypeIndexOf and ObjectIndexOf");
  Check(CursorOf(s) == Cursor{2, 1, 2, 3}, "the cursor where Choose put it");

  // Reading the lists moved no cursor. (Choosing the empty type is a fault;
  // quiet, it shows no box.)
  s->put_FaultMode(2);
  // This Choose fails on purpose, to put the store into a state with a recorded fault. Mode 0 is
  // restored at once, and the cursor and code are captured rather than assumed.
  s->Choose(2, 0, Missing(), &ok);
  s->put_FaultMode(0);
  s->get_ErrorCode(&code);
  const Cursor on_empty = CursorOf(s);
  // Kept apart because the check below reads the ErrorCode into `code` again.
  const BYTE code_on_empty = code;
  UniqueVariant third;
  objects->get_Item(3, third.put());
  types->get_Count(&count);
  Check(CursorOf(s) == on_empty && s->get_ErrorCode(&code) == S_OK && code == code_on_empty,
        "reading the lists moves no cursor and keeps the ErrorCode");

  // _clsObject2 on the second object.
  ComPtr<_clsObject2> named;
  // A non-null identity shows that `second` really holds an object, so pdispVal may be used.
  if (ItemIdentity(second) != nullptr)
    second.pdispVal->QueryInterface(IID__clsObject2, named.put_void());
  Check(static_cast<bool>(named), "a stored object answers _clsObject2");
  if (!named) return;
  const UniqueBstr colour(u"Colour"), size(u"Size"), absent(u"Absent");
  UniqueVariant blue = UniqueVariant::String(u"blue");
  // The object has "Name" and "Size", so the unknown name "Colour" becomes property 3.
  Check(named->SetPropertyByName(colour.get(), blue) == S_OK, "slot 14 SetPropertyByName appends");
  Check(named->get_CurrentObjectPropertyCount(&count) == S_OK && count == 3,
        "the new name made a third property");
  SHORT at = -1;
  // Each call overwrites `at`, which is compared before the next one runs. A name the object lacks
  // is not an error: the call succeeds with position 0.
  Check(named->PropertyIndexOf(colour.get(), &at) == S_OK && at == 3 &&
            named->PropertyIndexOf(size.get(), &at) == S_OK && at == 2 &&
            named->PropertyIndexOf(absent.get(), &at) == S_OK && at == 0,
        "slot 16 PropertyIndexOf");
  UniqueVariant got;
  Check(named->GetPropertyByName(colour.get(), got.put()) == S_OK && IsText(got, u"blue"),
        "slot 15 GetPropertyByName");
  VARIANT twelve = Short(12);
  Check(named->SetPropertyByName(size.get(), twelve) == S_OK &&
            named->GetPropertyValue(2, got.put()) == S_OK && IsShort(got, 12) &&
            named->get_CurrentObjectPropertyCount(&count) == S_OK && count == 3,
        "SetPropertyByName of a name it has writes in place");
  Check(named->GetPropertyByName(absent.get(), got.put()) == S_OK && got.vt == VT_EMPTY,
        "GetPropertyByName of a name it lacks: Empty");
  ComPtr<_clsCollection> properties;
  Check(named->get_Properties(properties.put()) == S_OK && properties &&
            properties->get_Count(&count) == S_OK && count == 3 &&
            properties->get_Item(3, got.put()) == S_OK && IsText(got, u"blue"),
        "slot 13 Properties: its values");

  // The objects' enumerator: several at a time, skipping, from the start
  // again, cloned where it stands, S_FALSE at the end.
  ComPtr<IUnknown> walk;
  ComPtr<IEnumVARIANT> e;
  Check(objects->get__NewEnum(walk.put()) == S_OK && walk &&
            walk->QueryInterface(IID_IEnumVARIANT, e.put_void()) == S_OK && e,
        "slot 9 _NewEnum hands out an IEnumVARIANT");
  if (!e) return;
  // Next fills an array it takes as uninitialized: emptied before each call.
  UniqueVariant got2[2];
  // Clears the array and returns it as a pointer to its first element, still the caller's storage.
  // Without the clearing, Next would overwrite strings and references that were never released.
  // Next steps through the array in VARIANTs, so a UniqueVariant must be no larger than one.
  const auto empty = [](auto& list) {
    for (UniqueVariant& v : list) v.reset();
    return list;
  };
  ULONG fetched = 99;
  // Three objects are listed. This call takes 1 and 2, the next asks for two and gets only 3, and
  // the one after that gets none.
  Check(e->Next(2, empty(got2), &fetched) == S_OK && fetched == 2 &&
            ItemIdentity(got2[1]) == ItemIdentity(second),
        "Next(2) gives the first two objects");
  Check(e->Next(2, empty(got2), &fetched) == S_FALSE && fetched == 1 &&
            ItemIdentity(got2[0]) == ItemIdentity(third) && got2[1].vt == VT_EMPTY,
        "Next(2) with one left: S_FALSE and one");
  Check(e->Next(1, empty(got2), &fetched) == S_FALSE && fetched == 0, "Next at the end: S_FALSE, none");
  // Leaves the enumerator just before object 2, the place the clone must inherit.
  Check(e->Reset() == S_OK && e->Skip(1) == S_OK, "Reset and Skip(1)");
  ComPtr<IEnumVARIANT> clone;
  Check(e->Clone(clone.put()) == S_OK && clone, "Clone");
  if (clone)
    Check(clone->Next(1, empty(got2), &fetched) == S_OK && fetched == 1 &&
              ItemIdentity(got2[0]) == ItemIdentity(second),
          "the clone goes on where its original stood");
  // The original still has two objects ahead, so skipping five runs past the end. The clone has
  // meanwhile moved on by one and must give object 3 next, unaffected by this skip.
  Check(e->Skip(5) == S_FALSE && e->Next(1, empty(got2), &fetched) == S_FALSE && fetched == 0,
        "Skip past the end: S_FALSE");
  if (clone)
    Check(clone->Next(1, empty(got2), &fetched) == S_OK && ItemIdentity(got2[0]) == ItemIdentity(third),
          "the clone walks on its own");

  // A property list's enumerator gives the values.
  ComPtr<IUnknown> values_walk;
  ComPtr<IEnumVARIANT> values;
  if (properties && properties->get__NewEnum(values_walk.put()) == S_OK && values_walk)
    values_walk->QueryInterface(IID_IEnumVARIANT, values.put_void());
  UniqueVariant three[3];
  // The values come in property order, as the steps above left them: the first from SetValues, the
  // 12 written over 20 by name, and the appended "blue".
  Check(values && values->Next(3, three, &fetched) == S_OK && fetched == 3 &&
            IsText(three[0], u"object 2") && IsShort(three[1], 12) && IsText(three[2], u"blue"),
        "Next(3) over a property list gives its values");
}

// Needs a store whose FaultMode was never set. It goes through modes 0, 1 and 2 and returns to 0,
// which the functions that run after it on the same store count on.
void FaultModes(_clsKestrum3* s) {
  SHORT mode = -1;
  BYTE code = 0xFF;
  VARIANT_BOOL ok = VARIANT_TRUE;
  Check(s->get_FaultMode(&mode) == S_OK && mode == 0, "slot 27 FaultMode: 0, the box, at first");
  Check(s->put_FaultMode(1) == S_OK && s->get_FaultMode(&mode) == S_OK && mode == 1,
        "slot 28 FaultMode written");
  // Choose with Empty is fault 10: raised, it is the call's status; no box.
  Check(s->Choose(0, 0, Kind(VT_EMPTY), &ok) == static_cast<HRESULT>(0x8004020A),
        "a raised fault 10 is 0x8004020A");
  Check(s->get_ErrorCode(&code) == S_OK && code == 10, "the raised fault's ErrorCode");
  Check(s->Choose(1, 1, Missing(), &ok) == S_OK && ok == VARIANT_TRUE &&
            s->get_ErrorCode(&code) == S_OK && code == 10,
        "a good call after the raised fault; ErrorCode keeps the latest fault");
  const UniqueBstr sideways(u"Sideways");
  const UniqueVariant item = UniqueVariant::String(u"blue");
  SHORT position = -1;
  // A raised fault's status is 0x80040200 plus its code: 10 is 0x0A and gives 0x8004020A, 13 is
  // 0x0D and gives 0x8004020D. "Sideways" stands where the direction goes and is neither Up nor
  // Down.
  Check(s->Search(item, nullptr, 0, 0, 0, sideways.get(), Missing(), nullptr, Missing(), nullptr,
                  &position) == static_cast<HRESULT>(0x8004020D),
        "a raised fault 13 is 0x8004020D");
  Check(s->put_FaultMode(2) == S_OK, "FaultMode 2, quiet");
  // Set to true first, so that reading false afterwards proves the quiet fault wrote its result.
  ok = VARIANT_TRUE;
  Check(s->Choose(0, 0, Kind(VT_EMPTY), &ok) == S_OK && ok == VARIANT_FALSE &&
            s->get_ErrorCode(&code) == S_OK && code == 10,
        "a quiet fault: the failure result and the code, no box");
  Check(s->put_FaultMode(3) == E_INVALIDARG && s->get_FaultMode(&mode) == S_OK && mode == 2,
        "FaultMode 3 is refused and changes nothing");
  Check(s->put_FaultMode(0) == S_OK, "FaultMode back to 0");
}

// Needs the "blue" that Lists stored as property 3 of an object. The same search runs without and
// then with the index, and both the position and the resulting cursor must agree.
void SearchIndex(_clsKestrum3* s) {
  VARIANT_BOOL on = VARIANT_TRUE;
  Check(s->get_SearchIndex(&on) == S_OK && on == VARIANT_FALSE, "slot 29 SearchIndex: off at first");
  const UniqueVariant item = UniqueVariant::String(u"blue");
  SHORT without = -1, with = -1;
  s->Search(item, nullptr, 0, 0, 0, nullptr, Missing(), nullptr, Missing(), nullptr, &without);
  // Taken before the index is switched on, so the second search is compared with where the plain
  // one ended.
  const Cursor found = CursorOf(s);
  Check(s->put_SearchIndex(VARIANT_TRUE) == S_OK && s->get_SearchIndex(&on) == S_OK &&
            on == VARIANT_TRUE,
        "slot 30 SearchIndex on");
  s->Search(item, nullptr, 0, 0, 0, nullptr, Missing(), nullptr, Missing(), nullptr, &with);
  Check(without == 3 && with == without && CursorOf(s) == found,
        "the index finds what the walk found, where it found it");
  Check(s->put_SearchIndex(VARIANT_FALSE) == S_OK && s->get_SearchIndex(&on) == S_OK &&
            on == VARIANT_FALSE,
        "SearchIndex off again");
}

void ScriptCallers(_clsKestrum* first) {
  ComPtr<_clsKestrum3> s;
  Check(first->QueryInterface(IID__clsKestrum3, s.put_void()) == S_OK && s &&
            Identity(s.get()) == Identity(first),
        "_clsKestrum3 from _clsKestrum, one identity");
  if (!s) return;
  // The order matters: WholeTypes fills the store, FaultModes expects the untouched mode 0, Lists
  // adds the value "blue", and SearchIndex looks for it.
  WholeTypes(s.get());
  FaultModes(s.get());
  Lists(s.get());
  SearchIndex(s.get());
}

}  // namespace

// Runs each group on a store of its own and then tests unloading. Exit status 0 means that no
// check failed, 1 that at least one did, 2 a wrong command line. If the first store cannot be
// created, the groups are skipped and that one failure is reported.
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
    // These two would otherwise live to the end of the block and keep the store alive past
    // s.reset(), so the last DllCanUnloadNow check could not get S_OK.
    unknown.reset();
    dispatch.reset();
    Slots(s.get());
    // A new store, because Dispatch expects its first AddNew to make type 1. It is released before
    // the unload checks, as is `s3`.
    ComPtr<_clsKestrum> s2;
    CoCreateInstance(CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER, IID__clsKestrum,
                     s2.put_void());
    Dispatch(s2.get());
    s2.reset();
    ComPtr<_clsKestrum> s3;
    CoCreateInstance(CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER, IID__clsKestrum,
                     s3.put_void());
    if (s3) ScriptCallers(s3.get());
    s3.reset();
    // The library may go only when nothing of it is alive.
    const HMODULE dll = GetModuleHandleW(reinterpret_cast<LPCWSTR>(argv[1]));
    // GetModuleHandleW finds only a module that is already loaded and adds no reference. If the
    // path given is not the library that creation loaded, the pointer is null and both unload
    // checks fail.
    const auto can_unload =
        dll != nullptr ? reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
                             reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")))
                       : nullptr;
    // By now `s` is the only object still held, so S_FALSE must come from that store alone.
    Check(can_unload != nullptr && can_unload() == S_FALSE, "DllCanUnloadNow while a store lives");
    s.reset();
    // S_OK here also shows that the calls above left no reference behind: a single one still open
    // on any object would keep the library in use.
    Check(can_unload != nullptr && can_unload() == S_OK, "DllCanUnloadNow once all is released");
  }
  // Comes after the last interface pointer has been released, since COM may unload the library
  // here and a later Release would then call into code that is gone.
  CoUninitialize();
  std::printf("early-bound client: %d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}

// The dual interfaces called late-bound, through IDispatch.
#include <gtest/gtest.h>

#include <functional>

#include "../array_limit_cases.h"
#include "../array_values.h"
#include "../box_recorder.h"
#include "foreign_object.h"
#include "server.h"

namespace client {
namespace {

// The store's DISPIDs are written out as numbers, so a member that moved to another number fails
// here. NamesToDispids compares several of them with what GetIDsOfNames returns.
constexpr DISPID kIdErrorCode = 0x68030005, kIdTypeCount = 0x68030004,
                 kIdCurrentTypeObjectsCount = 0x68030003, kIdCurrentTypeIndex = 0x68030002,
                 kIdCurrentObjectIndex = 0x68030001, kIdClsObject = 0x68030000,
                 kIdAddNew = 0x60030008, kIdChoose = 0x60030009, kIdDelete = 0x6003000A,
                 kIdSearch = 0x6003000B, kIdCopy = 0x6003000C, kIdMove = 0x6003000D;
// A DISPID means something only together with its interface: kIdCount has the same number as the
// store's kIdClsObject. The failure cases can therefore use kIdGetPropertyName as an unknown
// member of the store, since none of the store's numbers equals it.
constexpr DISPID kIdCount = 0x68030000, kIdSetPropertyValue = 0x60030002,
                 kIdGetPropertyValue = 0x60030003, kIdSetPropertyName = 0x60030004,
                 kIdGetPropertyName = 0x60030005;
// These are bits and may be joined: kMethod | kGet is a call that accepts a method or a property
// read, kPut | kPutRef a put of either sort.
constexpr WORD kMethod = DISPATCH_METHOD, kGet = DISPATCH_PROPERTYGET, kPut = DISPATCH_PROPERTYPUT,
               kPutRef = DISPATCH_PROPERTYPUTREF;

// Two interface pointers of one object may differ, but COM promises the same IUnknown pointer each
// time, so that is what the tests compare. The pointer returned carries no reference: it may be
// compared while something else holds the object, not kept or released. `itf` must not be null, as
// its slot table is read.
void* Identity(void* itf) {
  Ptr id;
  EXPECT_EQ(QueryInterface(itf, IID_IUnknown, id.put_void()), S_OK);
  return id.get();  // still held by itf
}

// The store's whole visible state, read through the slots.
struct State {
  // The fields are int so that the error code, a BYTE at the slot, prints as a number and not as a
  // character. Their order is that of the literals in the tests: State{11, 3, 4, 2, 1} is error
  // 11, 3 types, 4 objects, type 2, object 1.
  int error, types, objects, type_index, object_index;
  bool operator==(const State&) const = default;
};
// The error code needs its own call because its slot writes one BYTE; the other four readings go
// through Read.
State StateOf(void* store) {
  BYTE code = 0;
  EXPECT_EQ(Call(store, kErrorCode, &code), S_OK);
  return {code, Read(store, kTypeCount), Read(store, kCurrentTypeObjectsCount),
          Read(store, kCurrentTypeIndex), Read(store, kCurrentObjectIndex)};
}
// gtest finds this by argument-dependent lookup and prints both states when a comparison fails. It
// has to stay in the namespace of State for that.
std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << "{error " << s.error << ", types " << s.types << ", objects " << s.objects
            << ", type " << s.type_index << ", object " << s.object_index << "}";
}

// Each test gets a fixture of its own, hence a new store and a new recorder. Tests that compare
// two routes create a second store and bring both to the same start with Fill.
class InvokeTest : public ::testing::Test {
 protected:
  // Two types; the second holds three objects whose single property is
  // named "n" and holds the text of its position.
  void Fill(void* store) {
    // With 0 for both indexes AddNew appends a type, so these two calls make types 1 and 2. A
    // failed ASSERT returns from Fill alone and does not end the calling test.
    ASSERT_EQ(AddNew(store, 0, 0), VARIANT_TRUE);
    ASSERT_EQ(AddNew(store, 0, 0), VARIANT_TRUE);
    // A new object becomes the current one, which is how Current reaches the object to fill. After
    // the loop object 3 of type 2 is current, and tests that call Current right after Fill get
    // that one, with the text "3".
    for (SHORT i = 1; i <= 3; ++i) {
      ASSERT_EQ(AddNew(store, 2, i), VARIANT_TRUE);
      Ptr object = Current(store);
      ASSERT_EQ(Call(object.get(), kPutCount, SHORT{1}), S_OK);
      Str name(u"n");
      ASSERT_EQ(Call(object.get(), kSetPropertyName, name.get(), SHORT{1}), S_OK);
      // The sum is an int and has to be cast back to a character: i = 2 gives u"2". This yields a
      // digit only up to 9.
      Var text = Var::Str(std::u16string(1, static_cast<char16_t>(u'0' + i)));
      // The slot takes the VARIANT by value, which copies its bits and not its string. `text`
      // still owns the string and frees it at the end of each round.
      ASSERT_EQ(Call(object.get(), kSetPropertyValue, *text, SHORT{1}), S_OK);
    }
  }

  // Declared before store_, so the recorder is there when the store is created and is destroyed
  // after it.
  tavelind::testing::BoxRecorder boxes_;
  Ptr store_ = NewStore();
};

// The same operations by slot on one store and by DISPID on another leave
// the same result and the same state.
TEST_F(InvokeTest, SameAsTheSlots) {
  // Both stores start from the same Fill, so any later difference comes from the route of a call.
  Ptr by_slot = NewStore();
  Fill(by_slot.get());
  Fill(store_.get());
  struct Step {
    const char* name;
    DISPID id;
    std::vector<Var> args;
    // One pointer type serves every member: VARIANT_BOOL is a 16-bit integer like SHORT, so
    // Search's number and the Booleans of the others land in the same variable.
    std::function<HRESULT(void*, SHORT*)> slot;
  };
  // Call deduces the slot's signature from its arguments, so a bare nullptr would be passed as
  // std::nullptr_t. The variable gives the null string its BSTR type.
  const BSTR none = nullptr;
  const Var missing = Var::Missing();
  // The order matters, since each step works on what the earlier ones left. The first puts a type
  // at position 1, which moves the filled type from 2 to 3; that is why the object steps after it
  // address type 3.
  const std::vector<Step> steps = {
      {"AddNew type",
       kIdAddNew,
       {Var::I2(1), Var::I2(0)},
       [](void* s, SHORT* r) { return Call(s, kAddNew, SHORT{1}, SHORT{0}, r); }},
      {"AddNew object",
       kIdAddNew,
       {Var::I2(3), Var::I2(9)},
       [](void* s, SHORT* r) { return Call(s, kAddNew, SHORT{3}, SHORT{9}, r); }},
      {"Choose",
       kIdChoose,
       {Var::I2(3), Var::I2(2)},
       [&](void* s, SHORT* r) { return Call(s, kChoose, SHORT{3}, SHORT{2}, *missing, r); }},
      {"Choose Empty",
       kIdChoose,
       {Var::I2(1), Var::I2(1), Var()},
       [&](void* s, SHORT* r) { return Call(s, kChoose, SHORT{1}, SHORT{1}, *Var(), r); }},
      {"Search",
       kIdSearch,
       {Var::Str(u"2"), Var::Str(u"n")},
       [&](void* s, SHORT* r) {
         // Nothing is optional at a slot: ten arguments stand before the result, with zeros, null
         // strings and Missing for those the DISPID call leaves out. The temporary Var lives until
         // the full expression ends, so its string outlasts the call.
         Str n(u"n");
         return Call(s, kSearch, *Var::Str(u"2"), n.get(), SHORT{0}, SHORT{0}, SHORT{0}, none, *missing,
                     none, *missing, none, r);
       }},
      {"Search up",
       kIdSearch,
       {Var::Str(u"1"), Var(), Var::I2(0), Var::I2(0), Var::I2(0), Var::Str(u"Up")},
       [&](void* s, SHORT* r) {
         // The direction is the sixth argument, so the DISPID call has to fill the places before
         // it. Its Empty in the second place must act like the null string passed here.
         Str up(u"Up");
         return Call(s, kSearch, *Var::Str(u"1"), none, SHORT{0}, SHORT{0}, SHORT{0}, up.get(),
                     *missing, none, *missing, none, r);
       }},
      {"Copy",
       kIdCopy,
       {Var::I2(3), Var::I2(1), Var::I2(0), Var::I2(1), Var::Str(u"OnlyObjectIndex")},
       [&](void* s, SHORT* r) {
         Str mode(u"OnlyObjectIndex");
         return Call(s, kCopy, SHORT{3}, SHORT{1}, SHORT{0}, SHORT{1}, mode.get(), r);
       }},
      {"Move",
       kIdMove,
       {Var::I2(1), Var::I2(0), Var::I2(3)},
       [&](void* s, SHORT* r) {
         // The DISPID call stops after three arguments; the fourth Integer and the option must
         // then arrive as the 0 and the null string given here.
         return Call(s, kMove, SHORT{1}, SHORT{0}, SHORT{3}, SHORT{0}, none, r);
       }},
      {"Move bad option",
       kIdMove,
       {Var(), Var(), Var(), Var(), Var::Str(u"x")},
       [&](void* s, SHORT* r) {
         // The four Empty variants of the DISPID call stand for the four zeros here. A bad option
         // is no failed call: both routes must still return S_OK.
         Str mode(u"x");
         return Call(s, kMove, SHORT{0}, SHORT{0}, SHORT{0}, SHORT{0}, mode.get(), r);
       }},
      {"Delete",
       kIdDelete,
       {Var::I2(3), Var::I2(1)},
       [](void* s, SHORT* r) { return Call(s, kDelete, SHORT{3}, SHORT{1}, r); }},
  };
  // Each step runs by slot first, which sets the expected result, and then by DISPID on the other
  // store.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // A value that is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a slot that returns S_OK
    // without writing its result is noticed.
    SHORT expected = -999;
    ASSERT_EQ(step.slot(by_slot.get(), &expected), S_OK);
    std::vector<const Var*> args;
    // Invoke takes pointers in natural order and reverses them itself. They point into step.args,
    // which does not change during the call.
    for (const Var& a : step.args) args.push_back(&a);
    Outcome o;
    Invoke(store_.get(), step.id, kMethod, args, &o);
    ASSERT_EQ(o.hr, S_OK);
    const bool is_search = step.id == kIdSearch;
    EXPECT_EQ(o.result->vt, is_search ? VT_I2 : VT_BOOL);
    EXPECT_EQ(is_search ? o.result->iVal : o.result->boolVal, expected);
    EXPECT_EQ(StateOf(store_.get()), StateOf(by_slot.get()));
    // Take also empties the recorder, so each step counts its own boxes. Without a fault the count
    // is 0, which is even as well; an odd count means that one route showed a box and the other
    // did not.
    EXPECT_EQ(boxes_.Take().size() % 2, 0u);  // each fault boxed once per store
  }
}

TEST_F(InvokeTest, ResultsComeInTheirDeclaredKinds) {
  // A state in which every property reads differently.
  Fill(store_.get());
  const Var missing = Var::Missing();
  VARIANT_BOOL ok = 0;
  // This choice is refused, since type 1 holds no object, and it is made for its error code: 11
  // stays through the successful calls that follow. The call itself returns S_OK.
  ASSERT_EQ(Call(store_.get(), kChoose, SHORT{1}, SHORT{1}, *missing, &ok), S_OK);  // code 11
  // A third type and a fourth object in type 2, then the cursor on type 2, object 1, make the five
  // readings 11, 3, 4, 2 and 1. As no two are equal, a DISPID that reached the wrong getter would
  // show.
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(AddNew(store_.get(), 2, 4), VARIANT_TRUE);
  ASSERT_EQ(Call(store_.get(), kChoose, SHORT{2}, SHORT{1}, *missing, &ok), S_OK);
  ASSERT_EQ(StateOf(store_.get()), (State{11, 3, 4, 2, 1}));
  boxes_.Take();
  Ptr object = Current(store_.get());
  LONG number = 5;
  Outcome put;
  // The index is left out here and again in the GetPropertyValue case, so both calls pass 0 and
  // meet the same property. It must read back as VT_I4, not as a reference: the value was taken
  // out of `number`.
  Var by_ref = Var::ByRef(VT_I4, &number);
  Invoke(object.get(), kIdSetPropertyValue, kMethod, {&by_ref}, &put);
  ASSERT_EQ(put.hr, S_OK);
  struct Case {
    const char* name;
    bool on_object;
    DISPID id;
    VARTYPE vt;
    int value = -1;  // the value a slot reads, where it is a number
  };
  // The property cases come before AddNew because that call adds a type and would change the
  // numbers they expect.
  const Case cases[] = {
      {"ErrorCode", false, kIdErrorCode, VT_UI1, 11},
      {"TypeCount", false, kIdTypeCount, VT_I2, 3},
      {"CurrentTypeObjectsCount", false, kIdCurrentTypeObjectsCount, VT_I2, 4},
      {"CurrentTypeIndex", false, kIdCurrentTypeIndex, VT_I2, 2},
      {"CurrentObjectIndex", false, kIdCurrentObjectIndex, VT_I2, 1},
      {"clsObject", false, kIdClsObject, VT_DISPATCH},
      {"AddNew", false, kIdAddNew, VT_BOOL},
      {"Search", false, kIdSearch, VT_I2},
      {"CurrentObjectPropertyCount", true, kIdCount, VT_I2, 1},
      {"GetPropertyValue", true, kIdGetPropertyValue, VT_I4},  // as stored
      {"GetPropertyName", true, kIdGetPropertyName, VT_BSTR},
  };
  const Var nowhere = Var::Str(u"nowhere");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o;
    std::vector<const Var*> args;
    // Search's item is the one argument in this table that may not be left out; without it the
    // call would end in DISP_E_PARAMNOTOPTIONAL.
    if (c.id == kIdSearch) args.push_back(&nowhere);
    // Scripting callers ask for a method and a get at once.
    Invoke(c.on_object ? object.get() : store_.get(), c.id, kMethod | kGet, args, &o);
    EXPECT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.result->vt, c.vt);
    if (c.value >= 0) {
      // A VT_UI1 result fills one byte of the union, so it is read through bVal; iVal would take
      // in the byte next to it.
      EXPECT_EQ(c.vt == VT_UI1 ? o.result->bVal : o.result->iVal, c.value);
    }
  }
  Outcome o;
  Invoke(store_.get(), kIdClsObject, kGet, {}, &o);
  ASSERT_EQ(o.result->vt, VT_DISPATCH);
  // The result and Current may hold different interface pointers of the same object, so their
  // identities are compared and not the pointers.
  EXPECT_EQ(Identity(o.result->pdispVal), Identity(Current(store_.get()).get()));
}

TEST_F(InvokeTest, FailuresNameTheArgumentAndChangeNothing) {
  Fill(store_.get());
  Ptr other_store = NewStore();
  // An Integer ends at 32767 and -32768: 40000 lies above, and -32768.6 rounds to -32769, one too
  // low. `dangling` is a reference whose address is null, while `store_ref` is a live object of
  // the wrong kind.
  Var abc = Var::Str(u"abc"), one = Var::I2(1), null = Var::Null(), big = Var::I4(40000),
      low = Var::R8(-32768.6), missing = Var::Missing(),
      store_ref = Var::Dispatch(other_store.get()), number = Var::I2(3),
      dangling = Var::ByRef(VT_I2, nullptr), empty;
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_EMPTY;  // no array has Empty elements
  struct Case {
    const char* name;
    bool on_object;
    DISPID id;
    WORD flags;
    std::vector<const Var*> args;
    std::vector<std::pair<DISPID, const Var*>> named;
    HRESULT hr;
    // The index counts in the array that Invoke builds, named arguments first and then the
    // positional ones reversed. {abc, one} becomes [one, abc], so the text is at 1; {one, null}
    // puts the Null at 0; a single positional argument after one named argument is at 1.
    UINT arg_err;  // 0xFFFFFFFF: not set
  };
  // The value Outcome starts with: finding it again shows that the call did not write an index.
  // Errors about the member or the number of arguments leave it so, and so does a required
  // argument left out.
  constexpr UINT kUnset = 0xFFFFFFFF;
  // Every case has to be refused without a trace, which lets one filled store serve the whole
  // table.
  const Case cases[] = {
      {"unknown DISPID", false, 0x12345, kMethod, {}, {}, DISP_E_MEMBERNOTFOUND, kUnset},
      {"no flags", false, kIdTypeCount, 0, {}, {}, DISP_E_MEMBERNOTFOUND, kUnset},
      {"put of a read-only property",
       false,
       kIdTypeCount,
       kPut,
       {},
       {{DISPID_PROPERTYPUT, &one}},
       DISP_E_MEMBERNOTFOUND,
       kUnset},
      {"put by value of clsObject",
       false,
       kIdClsObject,
       kPut,
       {},
       {{DISPID_PROPERTYPUT, &empty}},
       DISP_E_MEMBERNOTFOUND,
       kUnset},
      {"object member on the store",
       false,
       kIdGetPropertyName,
       kMethod,
       {},
       {},
       DISP_E_MEMBERNOTFOUND,
       kUnset},
      {"too many", false, kIdAddNew, kMethod, {&one, &one, &one}, {}, DISP_E_BADPARAMCOUNT, kUnset},
      {"argument to a get", false, kIdTypeCount, kGet, {&one}, {}, DISP_E_BADPARAMCOUNT, kUnset},
      {"Search without its item",
       false,
       kIdSearch,
       kMethod,
       {},
       {},
       DISP_E_PARAMNOTOPTIONAL,
       kUnset},
      {"name left out", true, kIdSetPropertyName, kMethod, {}, {}, DISP_E_PARAMNOTOPTIONAL, kUnset},
      {"name Missing",
       true,
       kIdSetPropertyName,
       kMethod,
       {&missing},
       {},
       DISP_E_PARAMNOTOPTIONAL,
       kUnset},
      {"value left out",
       true,
       kIdSetPropertyValue,
       kMethod,
       {},
       {{1, &one}},
       DISP_E_PARAMNOTOPTIONAL,
       kUnset},
      {"text for an Integer", false, kIdAddNew, kMethod, {&abc, &one}, {}, DISP_E_TYPEMISMATCH, 1},
      {"Null for an Integer", false, kIdAddNew, kMethod, {&one, &null}, {}, DISP_E_TYPEMISMATCH, 0},
      {"Null for a String",
       false,
       kIdCopy,
       kMethod,
       {&one, &one, &one, &one, &null},
       {},
       DISP_E_TYPEMISMATCH,
       0},
      {"dangling reference", false, kIdDelete, kMethod, {&dangling}, {}, DISP_E_TYPEMISMATCH, 0},
      {"too big", false, kIdAddNew, kMethod, {&big}, {}, DISP_E_OVERFLOW, 0},
      {"too small", false, kIdChoose, kMethod, {&one, &low}, {}, DISP_E_OVERFLOW, 0},
      {"named too big", false, kIdChoose, kMethod, {}, {{1, &big}}, DISP_E_OVERFLOW, 0},
      {"a store as the object",
       false,
       kIdClsObject,
       kPutRef,
       {},
       {{DISPID_PROPERTYPUT, &store_ref}},
       DISP_E_TYPEMISMATCH,
       0},
      {"a number as the object",
       false,
       kIdClsObject,
       kPutRef,
       {&number},
       {},
       DISP_E_TYPEMISMATCH,
       0},
      {"unknown named argument",
       false,
       kIdAddNew,
       kMethod,
       {&one},
       {{7, &one}},
       DISP_E_PARAMNOTFOUND,
       0},
      {"named twice",
       false,
       kIdAddNew,
       kMethod,
       {},
       {{1, &one}, {1, &one}},
       DISP_E_PARAMNOTFOUND,
       1},
      {"named and positional",
       false,
       kIdAddNew,
       kMethod,
       {&one},
       {{0, &one}},
       DISP_E_PARAMNOTFOUND,
       1},
  };
  const State before = StateOf(store_.get());
  // Holding the object keeps its address from being reused, so the comparison of raw pointers in
  // the loop proves that the same object is still current.
  Ptr object = Current(store_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o;
    Invoke(c.on_object ? object.get() : store_.get(), c.id, c.flags, c.args, &o, c.named);
    EXPECT_EQ(o.hr, c.hr);
    EXPECT_EQ(o.arg_err, c.arg_err);
    EXPECT_EQ(o.result->vt, VT_EMPTY);
    EXPECT_EQ(StateOf(store_.get()), before);
    EXPECT_EQ(Current(store_.get()).get(), object.get());
  }
  // An array that cannot be held, for a Variant.
  DISPPARAMS params{&array, nullptr, 1, 0};
  UINT arg_err = kUnset;
  // Called without the helper, which takes Vars, because this argument is a raw VARIANT. The array
  // is refused while the arguments are read, so its code is the HRESULT itself and not the scode
  // of an exception.
  EXPECT_EQ(Call(object.get(), kInvoke, kIdSetPropertyValue, &IID_NULL, LCID{0}, kMethod, &params,
                 static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr), &arg_err),
            DISP_E_BADVARTYPE);
  EXPECT_EQ(arg_err, 0u);
  // An interface identifier other than IID_NULL.
  DISPPARAMS no_args{nullptr, nullptr, 0, 0};
  EXPECT_EQ(Call(store_.get(), kInvoke, kIdTypeCount, &kIidOther, LCID{0}, kGet, &no_args,
                 static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                 static_cast<UINT*>(nullptr)),
            DISP_E_UNKNOWNINTERFACE);
  // Errors in the arguments are reported to the caller alone; none of them may show a box.
  EXPECT_TRUE(boxes_.boxes().empty());
}

// Any numeric kind, by value or by reference, is taken for an Integer.
TEST_F(InvokeTest, IntegersFromAnyNumericKind) {
  SHORT two = 2;
  Var two_i4 = Var::I4(2);
  DECIMAL dec{};
  dec.scale = 1;
  dec.Lo64 = 25;  // 2.5, rounds to the even 2
  // Var has no maker for these kinds, so the type is set first and the value written into the
  // union by hand.
  Var ui1 = Var::Of(VT_UI1), cy = Var::Of(VT_CY), decimal, i8 = Var::Of(VT_I8);
  ui1.get()->bVal = 2;
  // A currency value counts ten-thousandths: 30000 / 10000 = 3.
  cy.get()->cyVal.int64 = 30000;  // 3.0
  // decVal overlays the whole VARIANT, its type field included, so the type has to be set after
  // it. In the other order this copy would turn the type back to 0, VT_EMPTY.
  decimal.get()->decVal = dec;
  decimal.get()->vt = VT_DECIMAL;
  i8.get()->llVal = 1;
  struct Case {
    const char* name;
    Var value;
    SHORT index;  // where AddNew(value, 0) puts the type among three
  };
  // With three types, a position from 1 to 3 puts the new type there, and any other value tried
  // here appends it as the fourth. Halves go to the even neighbour, so 1.5 and 2.5 both give 2.
  // The two references point at `two` and `two_i4`, which have to outlive the table.
  const Case cases[] = {
      {"VT_UI1", ui1, 2},
      {"VT_I8", i8, 1},
      {"VT_R8 1.5", Var::R8(1.5), 2},
      {"VT_R8 2.5", Var::R8(2.5), 2},
      {"VT_CY", cy, 3},
      {"VT_DECIMAL", decimal, 2},
      {"VT_BOOL True is -1: appended", Var::Bool(true), 4},
      {"VT_BSTR", Var::Str(u"3"), 3},
      {"VT_EMPTY is 0: appended", Var(), 4},
      {"Missing is left out: appended", Var::Missing(), 4},
      {"VT_BYREF|VT_I2", Var::ByRef(VT_I2, &two), 2},
      {"VT_BYREF|VT_VARIANT", Var::ByRef(VT_VARIANT, two_i4.get()), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case, since every call adds a type and would change where the next one
    // goes.
    Ptr store = NewStore();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(AddNew(store.get(), 0, 0), VARIANT_TRUE);
    // The object index 0 makes AddNew add a type and not an object.
    Var zero = Var::I2(0);
    Outcome o;
    Invoke(store.get(), kIdAddNew, kMethod, {&c.value, &zero}, &o);
    ASSERT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.result->boolVal, VARIANT_TRUE);
    // The added type becomes the current one, so the current index tells where it was put.
    EXPECT_EQ(Read(store.get(), kCurrentTypeIndex), c.index);
  }
}

TEST_F(InvokeTest, LeftOutArgumentsAreZeroEmptyOrMissing) {
  const Var missing = Var::Missing(), two = Var::I2(2), one = Var::I2(1);
  std::vector<DISPID> ids;
  // For a member's parameters the lookup returns their positions, counted from 0, and those serve
  // as the DISPIDs of named arguments. ids[0] is Choose itself, ids[1] the position of its object
  // index.
  ASSERT_EQ(IdsOfNames(store_.get(), {u"choose", u"objectindex"}, &ids), S_OK);
  struct Case {
    const char* name;
    std::vector<const Var*> args;
    std::vector<std::pair<DISPID, const Var*>> named;
    SHORT type, object;  // the slot call it stands for, with PointToNothing Missing
  };
  // Missing counts as left out wherever it stands: {Missing, 1} is type 0, object 1, and not an
  // argument of the wrong type.
  const Case cases[] = {
      {"no arguments", {}, {}, 0, 0},
      {"all Missing", {&missing, &missing, &missing}, {}, 0, 0},
      {"short list", {&two}, {}, 2, 0},
      {"Missing type", {&missing, &one}, {}, 0, 1},
      {"named object only", {}, {{ids[1], &two}}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr by_slot = NewStore(), store = NewStore();
    Fill(by_slot.get());
    Fill(store.get());
    VARIANT_BOOL expected = 0;
    // At the slot the third argument cannot be omitted, so it is passed as Missing, the form in
    // which a left-out Variant arrives.
    ASSERT_EQ(Call(by_slot.get(), kChoose, c.type, c.object, *missing, &expected), S_OK);
    Outcome o;
    Invoke(store.get(), kIdChoose, kMethod, c.args, &o, c.named);
    ASSERT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.result->boolVal, expected);
    EXPECT_EQ(StateOf(store.get()), StateOf(by_slot.get()));
  }
  Fill(store_.get());
  // A left-out String is the empty one: "Down", not a bad direction.
  Outcome search;
  const Var item = Var::Str(u"3");
  // Fill gave object 3 the text "3", so the search returns 1 and leaves the cursor on that object;
  // a miss would return 0.
  Invoke(store_.get(), kIdSearch, kMethod, {&item}, &search);
  ASSERT_EQ(search.hr, S_OK);
  EXPECT_EQ(search.result->iVal, 1);
  EXPECT_EQ(Read(store_.get(), kCurrentObjectIndex), 3);
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(InvokeTest, PropertyPutAndPutRef) {
  Fill(store_.get());
  Ptr object = Current(store_.get());

  // Put by value, with and without the named argument.
  const Var four = Var::I2(4), five = Var::I4(5);
  Outcome put;
  // The IDispatch convention for a put: the new value travels as a named argument with the DISPID
  // DISPID_PROPERTYPUT.
  Invoke(object.get(), kIdCount, kPut, {}, &put, {{DISPID_PROPERTYPUT, &four}});
  ASSERT_EQ(put.hr, S_OK);
  EXPECT_EQ(Read(object.get(), kGetCount), 4);
  Outcome plain_put;
  // The value is a Long here and the property an Integer, so it is converted on the way in: the
  // get below reads 5 as VT_I2.
  Invoke(object.get(), kIdCount, kPut, {&five}, &plain_put);
  ASSERT_EQ(plain_put.hr, S_OK);
  Outcome get;
  Invoke(object.get(), kIdCount, kGet, {}, &get);
  ASSERT_EQ(get.hr, S_OK);
  EXPECT_EQ(get.result->vt, VT_I2);
  EXPECT_EQ(get.result->iVal, 5);

  // Put by reference: an object of its own, then nothing.
  Ptr own = NewObject();
  const Var own_ref = Var::Dispatch(own.get());
  Outcome putref;
  Invoke(store_.get(), kIdClsObject, kPutRef, {}, &putref, {{DISPID_PROPERTYPUT, &own_ref}});
  ASSERT_EQ(putref.hr, S_OK);
  EXPECT_EQ(Identity(Current(store_.get()).get()), Identity(own.get()));
  IDispatch* nothing = nullptr;
  // A reference to a null object pointer is a valid way to pass Nothing. It differs from a
  // reference whose own address is null, which is refused as a type mismatch.
  const Var nothing_ref = Var::ByRef(VT_DISPATCH, &nothing);
  Outcome putref_null;
  // With both put bits set the call counts as a put by reference; with kPut alone clsObject
  // answers DISP_E_MEMBERNOTFOUND.
  Invoke(store_.get(), kIdClsObject, kPut | kPutRef, {&nothing_ref}, &putref_null);
  ASSERT_EQ(putref_null.hr, S_OK);
  EXPECT_EQ(Current(store_.get()).get(), nullptr);
  Outcome get_null;
  Invoke(store_.get(), kIdClsObject, kGet, {}, &get_null);
  ASSERT_EQ(get_null.hr, S_OK);
  // Nothing reads as an object that is null, not as Empty.
  EXPECT_EQ(get_null.result->vt, VT_DISPATCH);
  EXPECT_EQ(get_null.result->pdispVal, nullptr);

  // One the caller implemented comes back as itself. Its variants are
  // handled by hand here: the library's part is what is under test.
  ForeignObject foreign;
  VARIANT theirs;
  VariantInit(&theirs);
  theirs.vt = VT_DISPATCH;
  // The first member of a ForeignObject points at its function table, so its address serves as an
  // interface pointer. This variant takes no reference of its own and must not be cleared, or the
  // count would drop by one too many.
  theirs.pdispVal = reinterpret_cast<IDispatch*>(&foreign);
  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS put_params{&theirs, &put_id, 1, 1};
  EXPECT_EQ(Call(store_.get(), kInvoke, kIdClsObject, &IID_NULL, LCID{0}, kPutRef, &put_params,
                 static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                 static_cast<UINT*>(nullptr)),
            S_OK);
  // It starts at 1 for the test's own hold, and the store adds 1. A store that kept the pointer
  // without AddRef would leave it at 1.
  EXPECT_EQ(foreign.refs, 2u);  // the store's
  VARIANT back;
  VariantInit(&back);
  DISPPARAMS no_args{nullptr, nullptr, 0, 0};
  EXPECT_EQ(Call(store_.get(), kInvoke, kIdClsObject, &IID_NULL, LCID{0}, kGet, &no_args, &back,
                 static_cast<EXCEPINFO*>(nullptr), static_cast<UINT*>(nullptr)),
            S_OK);
  EXPECT_EQ(back.vt, VT_DISPATCH);
  // The bare pointers are equal, so the store hands back the caller's object itself and no wrapper
  // around it.
  EXPECT_EQ(static_cast<void*>(back.pdispVal), static_cast<void*>(&foreign));
  // The get gave the caller a reference of its own; unless it is released here, the last count
  // below would be 2.
  if (back.vt == VT_DISPATCH && back.pdispVal != nullptr) Release(back.pdispVal);
  // The fixture's store outlives the locals of this test, so it has to let go of `foreign` now:
  // later it would call Release on an object that has left the stack.
  store_.reset();
  EXPECT_EQ(foreign.refs, 1u);
}

TEST_F(InvokeTest, FailuresOfTheCallAreExceptions) {
  // The number of types is read as an Integer, so 32767 is the most it can say; the next AddNew
  // has to fail.
  for (int i = 0; i < 32767; ++i) ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  Outcome overflow;
  Invoke(store_.get(), kIdAddNew, kMethod, {}, &overflow);
  // An argument that does not fit returns DISP_E_OVERFLOW directly. When the member itself fails,
  // the call returns DISP_E_EXCEPTION, and the member's own code is in the scode.
  EXPECT_EQ(overflow.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(overflow.excep.scode, static_cast<SCODE>(0x800A0006));
  EXPECT_GT(SysStringLen(overflow.excep.bstrDescription), 0u);
  EXPECT_EQ(overflow.result->vt, VT_EMPTY);

  // The same without an EXCEPINFO or a result to fill.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // The store is still full after the failure above, so the same call fails again. With nowhere to
  // put the details, the HRESULT alone must tell of it.
  EXPECT_EQ(Call(store_.get(), kInvoke, kIdAddNew, &IID_NULL, LCID{0}, kMethod, &none,
                 static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                 static_cast<UINT*>(nullptr)),
            DISP_E_EXCEPTION);

  Ptr store = NewStore();
  Fill(store.get());
  // The item is a Variant, so an object passes as an argument; it fails later, when it is compared
  // with the stored texts, and is therefore reported as an exception.
  const Var object_item = Var::Dispatch(store.get());
  Outcome mismatch;
  Invoke(store.get(), kIdSearch, kMethod, {&object_item}, &mismatch);
  EXPECT_EQ(mismatch.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(mismatch.excep.scode, static_cast<SCODE>(0x800A000D));
  EXPECT_TRUE(boxes_.boxes().empty());
}

// A script passes an array by value, as an array reference, or as a
// reference to a variant holding it; each arrives as the same array.
TEST_F(InvokeTest, ArraysByValueAndByReference) {
  const Var source = Var::Adopt(tavelind::testing::MakeVector<Var>(
      VT_VARIANT, {Var::I2(1), Var::Str(u"two")}, 0));
  // An array reference holds the address of a SAFEARRAY pointer, so the pointer needs a variable
  // that lives as long as the reference. `source` remains the owner of the array.
  SAFEARRAY* target = source->parray;
  VARIANT held = *source;  // borrowed by the variant reference
  const Var by_value = source;
  const Var by_array_ref = Var::ByRef(VT_ARRAY | VT_VARIANT, &target);
  const Var by_variant_ref = Var::ByRef(VT_VARIANT, &held);
  // The arrays are compared by a description of their contents, since a correct copy lies in other
  // memory than the source.
  const std::string expected = tavelind::testing::DescribeValue(*source);
  constexpr SCODE kTypeMismatch = static_cast<SCODE>(0x800A000D);
  // A store of its own for each form, because the steps below begin with an empty one.
  for (const Var* array : {&by_value, &by_array_ref, &by_variant_ref}) {
    SCOPED_TRACE((*array)->vt);
    Ptr store = NewStore();
    // Nothing to compare in an empty store: a plain miss.
    Outcome miss;
    Invoke(store.get(), kIdSearch, kMethod, {array}, &miss);
    EXPECT_EQ(miss.hr, S_OK);
    EXPECT_EQ(miss.result->vt, VT_I2);
    EXPECT_EQ(miss.result->iVal, 0);

    Fill(store.get());
    Ptr object = Current(store.get());
    const Var one = Var::I2(1);
    Outcome put, get;
    Invoke(object.get(), kIdSetPropertyValue, kMethod, {array, &one}, &put);
    EXPECT_EQ(put.hr, S_OK);
    Invoke(object.get(), kIdGetPropertyValue, kMethod, {&one}, &get);
    ASSERT_EQ(get.hr, S_OK);
    EXPECT_EQ(tavelind::testing::DescribeValue(*get.result), expected);
    // The result must be a copy: `get` and `source` each clear what they hold, and shared storage
    // would be freed twice.
    EXPECT_FALSE(tavelind::testing::SharesStorage(*get.result, *source));

    // Any other value for PointToNothing: False, box 10.
    const Var two = Var::I2(2);
    Outcome choose;
    // The third parameter is a Variant, so the array gets through as an argument and Choose itself
    // turns it down: S_OK with False, the error code 10 and one box. The cursor goes to 0, and
    // with no current type the object count reads 0.
    Invoke(store.get(), kIdChoose, kMethod, {&two, &one, array}, &choose);
    EXPECT_EQ(choose.hr, S_OK);
    EXPECT_EQ(choose.result->boolVal, VARIANT_FALSE);
    EXPECT_EQ(boxes_.Take(), std::vector<std::u16string>{u"非法的参数，该参数值仅能缺省或为NULL！"});
    EXPECT_EQ(StateOf(store.get()), (State{10, 2, 0, 0, 0}));

    // Compared with the stored texts: the type mismatch, the cursor reset, the code kept.
    VARIANT_BOOL chosen = VARIANT_FALSE;
    // The refused choice left the cursor at 0. Without a new choice the check below could not tell
    // a search that resets the cursor from one that leaves it alone.
    ASSERT_EQ(Call(store.get(), kChoose, SHORT{2}, SHORT{3}, *Var::Missing(), &chosen), S_OK);
    ASSERT_EQ(chosen, VARIANT_TRUE);
    Outcome mismatch;
    Invoke(store.get(), kIdSearch, kMethod, {array}, &mismatch);
    EXPECT_EQ(mismatch.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(mismatch.excep.scode, kTypeMismatch);
    EXPECT_EQ(StateOf(store.get()), (State{10, 2, 0, 0, 0}));
    EXPECT_TRUE(boxes_.boxes().empty());
  }
}

TEST_F(InvokeTest, NullResultExcepinfoAndArgumentErrorPointers) {
  Fill(store_.get());
  Ptr object = Current(store_.get());
  const Var one = Var::I2(1), abc = Var::Str(u"abc");
  std::vector<VARIANT> args = {*one};
  // Built by hand because the helper passes valid pointers for the result, the EXCEPINFO and the
  // argument index, and here those are null. The argument is a bit copy that `one` still owns.
  DISPPARAMS params{args.data(), nullptr, 1, 0};
  // A string result that nobody receives is freed (the leak check would see it).
  EXPECT_EQ(Call(object.get(), kInvoke, kIdGetPropertyName, &IID_NULL, LCID{0}, kMethod, &params,
                 static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                 static_cast<UINT*>(nullptr)),
            S_OK);
  EXPECT_EQ(Call(object.get(), kInvoke, kIdGetPropertyValue, &IID_NULL, LCID{0}, kMethod, &params,
                 static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                 static_cast<UINT*>(nullptr)),
            S_OK);
  // For a get, null in place of the DISPPARAMS counts as no arguments.
  EXPECT_EQ(Call(store_.get(), kInvoke, kIdClsObject, &IID_NULL, LCID{0}, kGet,
                 static_cast<DISPPARAMS*>(nullptr), static_cast<VARIANT*>(nullptr),
                 static_cast<EXCEPINFO*>(nullptr), static_cast<UINT*>(nullptr)),
            S_OK);
  std::vector<VARIANT> bad = {*abc};
  DISPPARAMS bad_params{bad.data(), nullptr, 1, 0};
  // The index of the bad argument has nowhere to go, but the error code must be the same as with a
  // place for it.
  EXPECT_EQ(Call(store_.get(), kInvoke, kIdAddNew, &IID_NULL, LCID{0}, kMethod, &bad_params,
                 static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                 static_cast<UINT*>(nullptr)),
            DISP_E_TYPEMISMATCH);
  // Arguments announced but not given.
  DISPPARAMS broken{nullptr, nullptr, 2, 0};
  // The count says 2 and the array is null, so this must be refused before an argument is read.
  EXPECT_EQ(Call(store_.get(), kInvoke, kIdAddNew, &IID_NULL, LCID{0}, kMethod, &broken,
                 static_cast<VARIANT*>(nullptr), static_cast<EXCEPINFO*>(nullptr),
                 static_cast<UINT*>(nullptr)),
            E_INVALIDARG);
}

TEST_F(InvokeTest, NamesToDispids) {
  Ptr object = NewObject();
  struct Case {
    const char* name;
    bool on_object;
    // The list only refers to an array of names. Brace initialization of `cases` keeps those
    // arrays alive as long as the table; a copy of a Case does not extend that.
    std::initializer_list<std::u16string_view> names;
    HRESULT hr;
    // First the member's DISPID, then the position of each parameter in the order asked for:
    // direction, objectitem and ThirdObjectItem give 5, 1 and 9. A parameter that is not found
    // gets DISPID_UNKNOWN in its own place, and the names beside it are still resolved.
    std::vector<DISPID> ids;
  };
  const Case cases[] = {
      {"exact", false, {u"AddNew"}, S_OK, {kIdAddNew}},
      {"lower case", false, {u"addnew"}, S_OK, {kIdAddNew}},
      {"upper case", false, {u"CURRENTTYPEOBJECTSCOUNT"}, S_OK, {kIdCurrentTypeObjectsCount}},
      {"property", false, {u"clsobject"}, S_OK, {kIdClsObject}},
      {"object property", true, {u"CurrentObjectPropertyCount"}, S_OK, {kIdCount}},
      {"parameters",
       false,
       {u"search", u"DIRECTION", u"objectitem", u"ThirdObjectItem"},
       S_OK,
       {kIdSearch, 5, 1, 9}},
      {"unknown parameter",
       true,
       {u"SetPropertyName", u"PropertyIndex", u"bogus"},
       DISP_E_UNKNOWNNAME,
       {kIdSetPropertyName, 1, DISPID_UNKNOWN}},
      {"unknown member", false, {u"Nope"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {"member of the other interface",
       false,
       {u"GetPropertyName"},
       DISP_E_UNKNOWNNAME,
       {DISPID_UNKNOWN}},
      {"a prefix is not the name", false, {u"Add"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DISPID> ids;
    EXPECT_EQ(IdsOfNames(c.on_object ? object.get() : store_.get(), c.names, &ids), c.hr);
    // IdsOfNames fills the list with 0x7777 beforehand, so an entry that the call did not write
    // fails the comparison.
    EXPECT_EQ(ids, c.ids);
  }
  OLECHAR name[] = u"AddNew";
  OLECHAR* names[] = {name};
  DISPID id = 0;
  EXPECT_EQ(Call(store_.get(), kGetIDsOfNames, &kIidOther, names, UINT{1}, LCID{0}, &id),
            DISP_E_UNKNOWNINTERFACE);
}

TEST_F(InvokeTest, TypeInformationCount) {
  UINT count = 0;
  EXPECT_EQ(Call(store_.get(), kGetTypeInfoCount, &count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(Call(store_.get(), kGetTypeInfoCount, static_cast<UINT*>(nullptr)), E_POINTER);
  // Starts as a non-null pointer, so the check for null proves that the failing call cleared it.
  void* info = reinterpret_cast<void*>(0x1);
  // The count is 1, so index 0 is the last one and 1 is already out of range.
  EXPECT_EQ(Call(store_.get(), kGetTypeInfo, UINT{1}, LCID{0}, &info), DISP_E_BADINDEX);
  EXPECT_EQ(info, nullptr);
}

}  // namespace
// Values a store file cannot keep fail SetPropertyValue by slot with
// DISP_E_BADVARTYPE, and by Invoke with that code in the exception; the
// property keeps its value and nothing shows. A reference back into the
// value would be read through without end.
TEST_F(InvokeTest, ValuesAFileCannotKeepAreRefusedBySlotAndByInvoke) {
  struct Case {
    std::string label;
    // Writes through a pointer and does not return the value, because one that refers back to
    // itself would still point at the old place after a move.
    std::function<void(VARIANT* into)> make;  // *into stays where it is while used
  };
  std::vector<Case> cases;
  // The lambda takes its own copy of `make`, since the list returned by PastTheLimits is gone once
  // this loop ends.
  for (const tavelind::testing::ArrayLimitCase& c : tavelind::testing::PastTheLimits())
    cases.push_back({c.label, [make = c.make](VARIANT* into) { *into = make(); }});
  cases.push_back({"an element referring back to its array", tavelind::testing::ReferringBack});
  Fill(store_.get());
  Ptr object = Current(store_.get());
  const Var one = Var::I2(1);
  Outcome before;
  Invoke(object.get(), kIdGetPropertyValue, kMethod, {&one}, &before);
  ASSERT_EQ(before.hr, S_OK);
  // The current object's stored text as a description; the property is read again and compared
  // with it after each refused put.
  const std::string kept = tavelind::testing::DescribeValue(*before.result);
  const State state = StateOf(store_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VARIANT value;
    c.make(&value);
    // Also as a reference to the value, the form scripts pass variables in.
    VARIANT by_ref;
    VariantInit(&by_ref);
    by_ref.vt = VT_BYREF | VT_VARIANT;
    by_ref.pvarVal = &value;
    for (const VARIANT* arg : {&value, &by_ref}) {
      SCOPED_TRACE(arg->vt);
      // By slot the value itself is tried; Invoke gets both the value and the reference to it.
      if (arg == &value) {
        EXPECT_EQ(Call(object.get(), kSetPropertyValue, value, SHORT{1}), DISP_E_BADVARTYPE);
      }
      // The index comes first and the value second, the reverse of the slot's order. Both are bit
      // copies that this list does not free.
      std::vector<VARIANT> args = {*one, *arg};  // in the contract's reverse order
      DISPPARAMS params{args.data(), nullptr, 2, 0};
      Outcome put;
      put.hr = Call(object.get(), kInvoke, kIdSetPropertyValue, &IID_NULL, LCID{0}, kMethod,
                    &params, put.result.get(), &put.excep, &put.arg_err);
      // The value passes as an argument and is refused by the member, so the HRESULT speaks of an
      // exception and the reason is in the scode.
      EXPECT_EQ(put.hr, DISP_E_EXCEPTION);
      EXPECT_EQ(put.excep.scode, DISP_E_BADVARTYPE);
      Outcome after;
      Invoke(object.get(), kIdGetPropertyValue, kMethod, {&one}, &after);
      EXPECT_EQ(tavelind::testing::DescribeValue(*after.result), kept);
    }
    // Cleared after both forms have been tried, since `by_ref` points at it. The reference itself
    // owns nothing and needs no clearing.
    VariantClear(&value);
  }
  EXPECT_EQ(StateOf(store_.get()), state);
  EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace client

// What script callers use: the collections and their enumerators, the fault
// mode, names, whole types and the search index, through raw slots and Invoke.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../box_recorder.h"
#include "server.h"

namespace client {
namespace {

// Builds stores of known content and reads them back as a script would, through raw slots and
// through Invoke. Filled relies on AddNew leaving the cursor on the new object, which Current then
// fetches to be given its properties. The tests walk from the types collection to a type, its
// objects and their properties, and compare what they find with the cursor's view or with values
// worked out from positions. The fixture's recorder gathers the message boxes. A test that
// provokes boxes while preparing takes them first, so that a later check sees just those of the
// step under test.
Ptr NewStore3() {
  Ptr p;
  EXPECT_EQ(Create(kClsidKestrum, kIidKestrum3, p.put_void()), S_OK);
  return p;
}

// Serves both a store's types and an object's properties, so slot must be one whose sole argument
// is the out pointer. A failure is reported but does not stop the test, and the caller then holds
// an empty Ptr.
Ptr Collection(void* owner, int slot) {
  Ptr c;
  EXPECT_EQ(Call(owner, slot, c.put_void()), S_OK);
  return c;
}
// Positions count from 1, and the caller owns the returned value with the reference in it.
Var Item(void* collection, SHORT index) {
  Var v;
  EXPECT_EQ(Call(collection, kItem, index, v.get()), S_OK);
  return v;
}
// Works in two steps because the slot hands out a plain IUnknown, which must then be asked for
// IEnumVARIANT. The result is empty when the slot gave nothing, so the caller has to test it
// before use.
Ptr Enumerator(void* collection) {
  Ptr unknown, e;
  EXPECT_EQ(Call(collection, kNewEnum, unknown.put_void()), S_OK);
  if (unknown) { EXPECT_EQ(QueryInterface(unknown.get(), kIidEnumVariant, e.put_void()), S_OK); }
  return e;
}
// COM promises a stable pointer for IUnknown alone; two other interface pointers to one object may
// differ. Tests that ask whether two values are the same object therefore compare what this
// returns. A value that holds no object gives an empty Ptr.
Ptr IdentityOf(const Var& v) {
  Ptr id;
  if (v->vt == VT_DISPATCH && v->pdispVal != nullptr)
    QueryInterface(v->pdispVal, IID_IUnknown, id.put_void());
  return id;
}

// A store of `shape[t]` objects in type t + 1, object o of type t holding
// o + 1 properties named "p1".. with the I2 values t * 100 + o * 10 + p.
Ptr Filled(const std::vector<int>& shape) {
  Ptr store = NewStore3();
  for (size_t t = 0; t < shape.size(); ++t) {
    // Zero for both positions appends a type, so this pass works on type t + 1.
    AddNew(store.get(), 0, 0);
    for (int o = 0; o < shape[t]; ++o) {
      // Position o + 1 is one past the last object, which keeps the objects in the order they are
      // made. The cursor moves to the new object, and the next line depends on that.
      AddNew(store.get(), static_cast<SHORT>(t + 1), static_cast<SHORT>(o + 1));
      Ptr object = Current(store.get());
      // The count comes first because names and values are set by position within it.
      Call(object.get(), kPutCount, static_cast<SHORT>(o + 1));
      for (int p = 1; p <= o + 1; ++p) {
        // The name has a single digit, so an entry of shape can be 9 at the most; a tenth property
        // would get the character after '9'.
        Str name((u"p" + std::u16string(1, static_cast<char16_t>(u'0' + p))).c_str());
        Call(object.get(), kSetPropertyName, name.get(), static_cast<SHORT>(p));
        // The second object of the first type has t = 0 and o = 1, so its p1 is 0 + 10 + 1 = 11.
        // The first object of the third type starts at 201.
        Var value = Var::I2(static_cast<SHORT>(static_cast<int>(t) * 100 + o * 10 + p));
        Call(object.get(), kSetPropertyValue, *value, static_cast<SHORT>(p));
      }
    }
  }
  return store;
}

// Holds what reading a collection must leave alone. The defaulted comparison covers the four
// fields, so a single EXPECT_EQ catches a moved cursor as well as a changed ErrorCode.
struct CursorState {
  SHORT type, object, count;
  BYTE code;
  bool operator==(const CursorState&) const = default;
};
CursorState CursorOf(void* store) {
  BYTE code = 0;
  Call(store, kErrorCode, &code);
  return {Read(store, kCurrentTypeIndex), Read(store, kCurrentObjectIndex),
          Read(store, kCurrentTypeObjectsCount), code};
}

class ScriptTest : public ::testing::Test {
 protected:
  // Take hands over the boxes gathered so far and starts afresh, so a test can separate the boxes
  // of its preparation from those it wants to judge.
  tavelind::testing::BoxRecorder boxes_;
};

// Every step of one enumerator over three objects, and a clone's.
TEST_F(ScriptTest, EnumeratorFollowsTheClassicRules) {
  Ptr store = Filled({3});
  Ptr types = Collection(store.get(), kTypes);
  Var type = Item(types.get(), 1);
  Ptr e = Enumerator(type->pdispVal);
  ASSERT_TRUE(e);
  struct Step {
    const char* what;
    int op;  // a slot
    ULONG celt;
    // Passes a null pointer for the count, which IEnumVARIANT allows when one element is asked
    // for.
    bool null_fetched;
    HRESULT hr;
    ULONG fetched;
  };
  // The rows share one enumerator, so their order matters. The first takes one of three objects,
  // the second the two left, and the third finds nothing and gets S_FALSE. After the reset, asking
  // for five gives the three there are, again with S_FALSE. A row moved elsewhere would need other
  // expected values.
  const Step steps[] = {
      {"one, no count asked", kNext, 1, true, S_OK, 1},
      {"two of the two left", kNext, 2, false, S_OK, 2},
      {"past the end", kNext, 1, false, S_FALSE, 0},
      {"reset", kReset, 0, false, S_OK, 0},
      {"more than there are", kNext, 5, false, S_FALSE, 3},
      {"reset again", kReset, 0, false, S_OK, 0},
      {"two without a count", kNext, 2, true, E_POINTER, 0},
      {"skip one", kSkip, 1, false, S_OK, 0},
      {"zero", kNext, 0, false, S_OK, 0},
      {"skip past the end", kSkip, 5, false, S_FALSE, 0},
      {"nothing after it", kNext, 1, false, S_FALSE, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Five is the largest celt that a kNext row passes; a row asking for more needs a larger
    // array.
    VARIANT out[5];
    // No row expects 77, so a count that the call failed to write shows up.
    ULONG fetched = 77;
    HRESULT hr = E_FAIL;
    if (s.op == kNext) hr = Call(e.get(), kNext, s.celt, out, s.null_fetched ? nullptr : &fetched);
    else if (s.op == kSkip) hr = Call(e.get(), kSkip, s.celt);
    else hr = Call(e.get(), kReset);
    EXPECT_EQ(hr, s.hr);
    if (s.op == kNext && !s.null_fetched) { EXPECT_EQ(fetched, s.fetched); }
    // S_FALSE also counts as success here, so the three objects of the row that asks for five are
    // checked and released. The E_POINTER row is passed over, because out then holds nothing to
    // read.
    if (s.op == kNext && SUCCEEDED(hr)) {
      // Without a count, success means that the one element asked for was delivered.
      const ULONG given = s.null_fetched ? 1 : fetched;
      for (ULONG i = 0; i < given; ++i) {
        EXPECT_EQ(out[i].vt, VT_DISPATCH);
        // An element handed out carries a reference that the caller has to release.
        VariantClear(&out[i]);
      }
    }
  }
  // A clone stands where its original stood and walks on its own.
  ASSERT_EQ(Call(e.get(), kReset), S_OK);
  // Skipping two of three leaves the third object as the next one, for the original and for the
  // clone made from it.
  ASSERT_EQ(Call(e.get(), kSkip, ULONG{2}), S_OK);
  Ptr clone;
  ASSERT_EQ(Call(e.get(), kClone, clone.put_void()), S_OK);
  VARIANT last;
  ULONG fetched = 0;
  EXPECT_EQ(Call(clone.get(), kNext, ULONG{1}, &last, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  Var third = Item(type->pdispVal, 3);
  EXPECT_EQ(IdentityOf(Var::Adopt(last)).get(), IdentityOf(third).get());
  // If the clone shared its position with the original, the clone's step would have used up the
  // third object and this call would return S_FALSE.
  EXPECT_EQ(Call(e.get(), kNext, ULONG{1}, &last, &fetched), S_OK);  // the original too
  VariantClear(&last);
  EXPECT_TRUE(boxes_.Take().empty());
}

// A loop that deletes, moves or adds as it goes sees each object that was
// there when it began exactly once, and ends.
TEST_F(ScriptTest, EditsInsideALoopNeitherSkipNorRepeat) {
  enum Edit { kDeleteEach, kMoveEach, kAddEach };
  for (Edit edit : {kDeleteEach, kMoveEach, kAddEach}) {
    SCOPED_TRACE(edit);
    Ptr store = Filled({4});
    Ptr types = Collection(store.get(), kTypes);
    Var type = Item(types.get(), 1);
    std::vector<Ptr> before;
    // The identities are recorded before the first edit. Holding them also keeps deleted objects
    // alive, so a new object cannot take the address of an old one and pass for it in the
    // comparison below.
    for (SHORT o = 1; o <= 4; ++o) before.push_back(IdentityOf(Item(type->pdispVal, o)));
    Ptr e = Enumerator(type->pdispVal);
    std::vector<Ptr> seen;
    VARIANT v;
    ULONG fetched = 0;
    // The limit of 10 ends the loop even if an enumerator kept finding the objects added on the
    // way; four are expected.
    while (Call(e.get(), kNext, ULONG{1}, &v, &fetched) == S_OK && seen.size() < 10) {
      Var item = Var::Adopt(v);
      seen.push_back(IdentityOf(item));
      VARIANT_BOOL ok = 0;
      Var missing = Var::Missing(), nothing = Var::Missing();
      Str option(u"OnlyObjectIndex");
      // The object just seen stands first, as the earlier ones are gone. With A B C D, deleting A
      // leaves B C D, and an enumerator that merely counted positions would go on with C and miss
      // B.
      if (edit == kDeleteEach) Call(store.get(), kDelete, SHORT{1}, SHORT{1}, &ok);
      // Moves the first object to the end, turning A B C D into B C D A. Counting positions would
      // miss B here and meet A again later.
      if (edit == kMoveEach)
        Call(store.get(), kMove, SHORT{1}, SHORT{1}, SHORT{1}, SHORT{4}, option.get(), &ok);
      // Inserts before the first object, giving N A B C D, where the second position holds A once
      // more.
      if (edit == kAddEach) Call(store.get(), kAddNew, SHORT{1}, SHORT{1}, &ok);
      EXPECT_EQ(ok, VARIANT_TRUE);
    }
    // Has to stop the test on a mismatch, since the loop below indexes before with positions of
    // seen.
    ASSERT_EQ(seen.size(), before.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].get(), before[i].get());
  }
}

// After random edits the collections read what the cursor reads, without
// moving it, setting ErrorCode or showing a box.
TEST_F(ScriptTest, CollectionsAgreeWithTheCursorAfterRandomEdits) {
  // The fixed seed makes the generator give the same numbers on each run, so a failing round can
  // be repeated.
  std::mt19937 random(7);
  Ptr store = Filled({2, 0, 3});
  for (int round = 0; round < 60; ++round) {
    const int op = static_cast<int>(random() % 4);
    const SHORT n = Read(store.get(), kTypeCount);
    // Picks a type from 1 to n, or 0 when the store has none, which also avoids a remainder by
    // zero.
    const auto t = static_cast<SHORT>(n > 0 ? 1 + random() % n : 0);
    VARIANT_BOOL ok = 0;
    Str option(u"OnlyObjectIndex");
    if (op == 0) Call(store.get(), kAddNew, t, static_cast<SHORT>(random() % 3), &ok);
    // Position 2 or 3 may not exist in the chosen type. Such faults belong to the mix, so the
    // results of these edits are not checked.
    if (op == 1) Call(store.get(), kDelete, t, static_cast<SHORT>(1 + random() % 3), &ok);
    if (op == 2) Call(store.get(), kCopy, t, SHORT{1}, t, SHORT{0}, option.get(), &ok);
    if (op == 3) {
      Ptr object = Current(store.get());
      Call(object.get(), kPutCount, static_cast<SHORT>(1 + random() % 3));
      Var v = Var::I4(static_cast<LONG>(random() % 1000));
      Call(object.get(), kSetPropertyValue, *v, SHORT{1});
    }
    // Drops the boxes that the edits caused; the check after the collection reads must see the
    // boxes of those reads alone.
    boxes_.Take();

    // Taken after the edit and before the first collection is fetched, as the reference for the
    // comparison further down.
    const CursorState cursor = CursorOf(store.get());
    Ptr types = Collection(store.get(), kTypes);
    const SHORT type_count = Read(store.get(), kTypeCount);
    ASSERT_EQ(Read(types.get(), kCount), type_count);
    // Indexed by type, object and property, each counted from 0, while the slots count from 1.
    std::vector<std::vector<std::vector<LONG>>> listed(static_cast<size_t>(type_count));
    for (SHORT i = 1; i <= type_count; ++i) {
      Var type = Item(types.get(), i);
      Ptr objects = IdentityOf(type);
      const SHORT m = Read(type->pdispVal, kCount);
      for (SHORT o = 1; o <= m; ++o) {
        Var object = Item(type->pdispVal, o);
        Ptr properties = Collection(object->pdispVal, kProperties);
        std::vector<LONG> values;
        for (SHORT p = 1; p <= Read(properties.get(), kCount); ++p) {
          Var value = Item(properties.get(), p);
          Var as_long;
          (void)VariantChangeType(as_long.get(), value.get(), 0, VT_I4);  // Empty reads as -1
          // -1 can stand for Empty because the values written in this test are not negative:
          // Filled gives 1 to 223 here and the random ones lie between 0 and 999.
          values.push_back(value->vt == VT_EMPTY ? -1 : as_long->lVal);
        }
        listed[static_cast<size_t>(i - 1)].push_back(values);
      }
    }
    EXPECT_EQ(CursorOf(store.get()), cursor);
    EXPECT_TRUE(boxes_.Take().empty());

    // The same through Choose and the object's own reads.
    for (SHORT i = 1; i <= type_count; ++i) {
      Var missing = Var::Missing();
      VARIANT_BOOL ok = 0;
      // Choosing the first object puts the cursor in type i, so that the count read next belongs
      // to it. In a type without objects the choice fails and the count is taken as 0.
      Call(store.get(), kChoose, i, SHORT{1}, *missing, &ok);
      const SHORT m = ok ? Read(store.get(), kCurrentTypeObjectsCount) : 0;
      // The loops below index listed by these counts, so a mismatch has to end the test here.
      ASSERT_EQ(static_cast<size_t>(m), listed[static_cast<size_t>(i - 1)].size());
      for (SHORT o = 1; o <= m; ++o) {
        Call(store.get(), kChoose, i, o, *missing, &ok);
        Ptr object = Current(store.get());
        const SHORT k = Read(object.get(), kGetCount);
        const auto& values = listed[static_cast<size_t>(i - 1)][static_cast<size_t>(o - 1)];
        // A count of zero or less is treated as no properties, matching the empty list that the
        // collection loop leaves for such an object.
        ASSERT_EQ(static_cast<size_t>(k > 0 ? k : 0), values.size());
        for (SHORT p = 1; p <= k; ++p) {
          Var value;
          Call(object.get(), kGetPropertyValue, p, value.get());
          Var as_long;
          (void)VariantChangeType(as_long.get(), value.get(), 0, VT_I4);  // Empty reads as -1
          EXPECT_EQ(value->vt == VT_EMPTY ? -1 : as_long->lVal, values[static_cast<size_t>(p - 1)]);
        }
      }
    }
    boxes_.Take();
  }
}

TEST_F(ScriptTest, ItemsOutOfRangeAndPositionsOfObjects) {
  Ptr store = Filled({1, 2});
  Ptr types = Collection(store.get(), kTypes);
  // The store has two types, so 3 is the first position past the end.
  for (SHORT bad : {SHORT{0}, SHORT{-1}, SHORT{3}}) {
    Var v;
    EXPECT_EQ(Call(types.get(), kItem, bad, v.get()), DISP_E_BADINDEX);
  }
  Var second = Item(types.get(), 2);
  Var object = Item(second->pdispVal, 2);
  SHORT t = -1, o = -1;
  ASSERT_EQ(Call(store.get(), kTypeIndexOf, object->pdispVal, &t), S_OK);
  ASSERT_EQ(Call(store.get(), kObjectIndexOf, object->pdispVal, &o), S_OK);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(o, 2);
  VARIANT_BOOL ok = 0;
  // Removes the object in front, so the one held moves from position 2 to 1. Its position is
  // looked up at the call and not remembered from when it was fetched.
  Call(store.get(), kDelete, SHORT{2}, SHORT{1}, &ok);
  ASSERT_EQ(Call(store.get(), kObjectIndexOf, object->pdispVal, &o), S_OK);
  EXPECT_EQ(o, 1);
  // The object at position 1 is now the held one itself. The Var keeps it alive, so it can still
  // be asked about and reports 0.
  Call(store.get(), kDelete, SHORT{2}, SHORT{1}, &ok);  // now it stands in no type
  ASSERT_EQ(Call(store.get(), kTypeIndexOf, object->pdispVal, &t), S_OK);
  EXPECT_EQ(t, 0);
  Ptr detached = NewObject();
  ASSERT_EQ(Call(store.get(), kObjectIndexOf, detached.get(), &o), S_OK);
  EXPECT_EQ(o, 0);
  // s.Types(1)(1) as a script writes it: the arguments go to the default member.
  Var one = Var::I2(1);
  Outcome first;
  Invoke(store.get(), 0x68040000, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {&one}, &first);
  ASSERT_EQ(first.hr, S_OK);
  Outcome item;
  // 0 is DISPID_VALUE, the default member. Both flags are passed because a script's call syntax
  // does not tell a method from a property read.
  Invoke(first.result->pdispVal, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {&one}, &item);
  ASSERT_EQ(item.hr, S_OK);
  EXPECT_EQ(item.result->vt, VT_DISPATCH);
  EXPECT_TRUE(boxes_.Take().empty());
}

// Each fault the store or its objects can report, in the three modes.
TEST_F(ScriptTest, FaultModes) {
  struct Case {
    int code;
    bool object;  // on the store's current (detached) object
    DISPID id;
    WORD flags;
    std::vector<Var> args;
  };
  const Var i1 = Var::I2(1), i0 = Var::I2(0), i2 = Var::I2(2);
  const Var text = Var::Str(u"x"), sideways = Var::Str(u"Sideways"), bad = Var::Str(u"Bad");
  const Var missing = Var::Missing(), empty;
  const WORD m = DISPATCH_METHOD;
  const std::vector<Case> cases = {
      {1, false, 0x60030008, m, {i1, i1}},
      {2, false, 0x60030009, m, {i1, i1}},
      {3, false, 0x6003000A, m, {i1, i1}},
      {4, false, 0x6003000A, m, {i0, i0}},
      {5, true, 0x68030000, DISPATCH_PROPERTYPUT, {i0}},
      {6, true, 0x60030002, m, {text, i1}},
      {7, true, 0x60030003, m, {i1}},
      {8, true, 0x60030004, m, {text, i1}},
      {9, true, 0x60030005, m, {i1}},
      {10, false, 0x60030009, m, {i1, i1, text}},
      {11, false, 0x60030009, m, {i2, i1}},
      {13, false, 0x6003000B, m, {text, empty, i0, i0, i0, sideways}},
      {14, false, 0x6003000C, m, {i1, i1, i1, i1, bad}},
  };
  for (SHORT mode : {SHORT{0}, SHORT{1}, SHORT{2}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " fault " << c.code);
      // Empty for 1 to 4; one type with an object and one without for the rest.
      Ptr store = c.code <= 4 ? NewStore3() : Filled({1, 0});
      // Set before the detached object is made, and that object is then expected to report its
      // faults in the store's mode.
      ASSERT_EQ(Call(store.get(), kPutFaultMode, mode), S_OK);
      EXPECT_EQ(Read(store.get(), kGetFaultMode), mode);
      Ptr target = store;
      if (c.object) {
        VARIANT_BOOL ok = 0;
        Var null = Var::Null();
        Call(store.get(), kChoose, SHORT{0}, SHORT{0}, *null, &ok);  // a detached object
        target = Current(store.get());
      }
      std::vector<const Var*> args;
      for (const Var& a : c.args) args.push_back(&a);
      Outcome out;
      std::vector<std::pair<DISPID, const Var*>> named;
      // IDispatch takes the new value of a property as a named argument with DISPID_PROPERTYPUT,
      // so it leaves the positional list.
      if (c.flags == DISPATCH_PROPERTYPUT) {
        named.emplace_back(DISPID_PROPERTYPUT, &c.args[0]);
        args.clear();
      }
      boxes_.Take();
      Invoke(target.get(), c.id, c.flags, args, &out, named);
      const auto shown = boxes_.Take();
      BYTE code = 0;
      Call(store.get(), kErrorCode, &code);
      const bool store_fault = !c.object;
      if (mode == 1) {
        ASSERT_EQ(out.hr, DISP_E_EXCEPTION);
        // The scode carries the fault's number: code 5 gives 0x80040205.
        EXPECT_EQ(out.excep.scode, static_cast<HRESULT>(0x80040200 + c.code));
        EXPECT_TRUE(shown.empty());
        ASSERT_NE(out.excep.bstrDescription, nullptr);
        // The description is the box's text, as box mode shows it.
        Ptr boxed = c.code <= 4 ? NewStore3() : Filled({1, 0});
        Ptr boxed_target = boxed;
        if (c.object) {
          VARIANT_BOOL ok = 0;
          Var null = Var::Null();
          Call(boxed.get(), kChoose, SHORT{0}, SHORT{0}, *null, &ok);
          boxed_target = Current(boxed.get());
        }
        Outcome reference;
        Invoke(boxed_target.get(), c.id, c.flags, args, &reference, named);
        const auto texts = boxes_.Take();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(std::u16string_view(out.excep.bstrDescription), texts[0]);
      } else {
        EXPECT_EQ(out.hr, S_OK);
        EXPECT_EQ(shown.size(), mode == 0 ? 1u : 0u);
      }
      // ErrorCode is recorded in the three modes alike. Faults raised on the detached object are
      // left out of this check.
      if (store_fault) { EXPECT_EQ(code, c.code); }
    }
  }
  Ptr store = NewStore3();
  EXPECT_EQ(Call(store.get(), kPutFaultMode, SHORT{3}), E_INVALIDARG);
  EXPECT_EQ(Read(store.get(), kGetFaultMode), 0);
}

TEST_F(ScriptTest, PropertiesByName) {
  Ptr store = Filled({2});
  Ptr types = Collection(store.get(), kTypes);
  Var type = Item(types.get(), 1);
  Var object = Item(type->pdispVal, 2);  // p1, p2
  void* o = object->pdispVal;
  Str p2(u"p2"), colour(u"colour"), none(u"none");
  SHORT at = -1;
  ASSERT_EQ(Call(o, kIndexOf, p2.get(), &at), S_OK);
  EXPECT_EQ(at, 2);
  ASSERT_EQ(Call(o, kIndexOf, none.get(), &at), S_OK);
  EXPECT_EQ(at, 0);
  Var blue = Var::Str(u"blue"), seven = Var::I2(7);
  // The name is new, so the property goes to the end and the count rises from 2 to 3; the next
  // call finds p2 and leaves the count alone.
  ASSERT_EQ(Call(o, kSetByName, colour.get(), *blue), S_OK);  // appended
  ASSERT_EQ(Call(o, kSetByName, p2.get(), *seven), S_OK);     // replaced
  EXPECT_EQ(Read(o, kGetCount), 3);
  struct Expect {
    SHORT position;
    const char16_t* name;
    VARTYPE vt;
  };
  for (const Expect& e : {Expect{1, u"p1", VT_I2}, Expect{2, u"p2", VT_I2},
                          Expect{3, u"colour", VT_BSTR}}) {
    Str name;
    Call(o, kGetPropertyName, e.position, name.put());
    EXPECT_EQ(name.view(), e.name);
    Var value;
    Call(o, kGetPropertyValue, e.position, value.get());
    EXPECT_EQ(value->vt, e.vt);
  }
  Var got;
  ASSERT_EQ(Call(o, kGetByName, p2.get(), got.get()), S_OK);
  EXPECT_EQ(got->iVal, 7);
  Var first;
  ASSERT_EQ(Call(o, kGetByName, Str(u"p1").get(), first.get()), S_OK);
  EXPECT_EQ(first->iVal, 11);  // kept through the append
  Var absent;
  ASSERT_EQ(Call(o, kGetByName, none.get(), absent.get()), S_OK);
  EXPECT_EQ(absent->vt, VT_EMPTY);
  // An object with no reachable properties gets its first.
  Ptr fresh = NewObject();
  Ptr fresh2;
  // NewObject asks for kIidObject, while the slot for setting by name is called here through
  // kIidObject2.
  ASSERT_EQ(QueryInterface(fresh.get(), kIidObject2, fresh2.put_void()), S_OK);
  ASSERT_EQ(Call(fresh2.get(), kSetByName, colour.get(), *blue), S_OK);
  EXPECT_EQ(Read(fresh2.get(), kGetCount), 1);
  EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(ScriptTest, WholeTypesInOneCall) {
  Ptr store = Filled({3});  // 1, 2 and 3 properties
  Var values, names;
  ASSERT_EQ(Call(store.get(), kGetValues, SHORT{1}, values.get()), S_OK);
  ASSERT_EQ(Call(store.get(), kGetNames, SHORT{1}, names.get()), S_OK);
  ASSERT_EQ(values->vt, VT_ARRAY | VT_VARIANT);
  SAFEARRAY* array = values->parray;
  ASSERT_EQ(SafeArrayGetDim(array), 2u);
  LONG high0 = 0, high1 = 0;
  // Dimension 1 runs over the objects and dimension 2 over the properties, as far as the longest
  // object reaches. The object with one property thus gets a row of three cells, two of them
  // Empty.
  SafeArrayGetUBound(array, 1, &high0);
  SafeArrayGetUBound(array, 2, &high1);
  EXPECT_EQ(high0, 3);
  EXPECT_EQ(high1, 3);
  for (LONG o = 1; o <= 3; ++o) {
    for (LONG p = 1; p <= 3; ++p) {
      LONG at[2] = {o, p};
      VARIANT cell, name;
      ASSERT_EQ(SafeArrayGetElement(array, at, &cell), S_OK);
      ASSERT_EQ(SafeArrayGetElement(names->parray, at, &name), S_OK);
      if (p <= o) {
        EXPECT_EQ(cell.vt, VT_I2);
        EXPECT_EQ(cell.iVal, (o - 1) * 10 + p);
        EXPECT_EQ(name.vt, VT_BSTR);
      } else {
        EXPECT_EQ(cell.vt, VT_EMPTY);  // past the object's last property
      }
      VariantClear(&cell);
      VariantClear(&name);
    }
  }
  // Written back doubled, then read again.
  for (LONG o = 1; o <= 3; ++o) {
    // Stops at the object's own count, so the cells past its last property stay Empty in the array
    // handed back.
    for (LONG p = 1; p <= o; ++p) {
      LONG at[2] = {o, p};
      VARIANT cell;
      VariantInit(&cell);
      // The values were I2 before. Writing I4 shows that the type of a cell is stored along with
      // its number.
      cell.vt = VT_I4;
      cell.lVal = 2 * ((o - 1) * 10 + p);
      ASSERT_EQ(SafeArrayPutElement(array, at, &cell), S_OK);
    }
  }
  ASSERT_EQ(Call(store.get(), kSetValues, SHORT{1}, *values), S_OK);
  Var again;
  ASSERT_EQ(Call(store.get(), kGetValues, SHORT{1}, again.get()), S_OK);
  // Third object, second property: first 2 * 10 + 2 = 22, and 44 once doubled.
  LONG at[2] = {3, 2};
  VARIANT cell;
  ASSERT_EQ(SafeArrayGetElement(again->parray, at, &cell), S_OK);
  EXPECT_EQ(cell.vt, VT_I4);
  EXPECT_EQ(cell.lVal, 44);
  // Another shape, or no array, changes nothing.
  SAFEARRAYBOUND two_rows[2] = {{2, 1}, {3, 1}};
  Var wrong = Var::Of(VT_ARRAY | VT_VARIANT);
  wrong.get()->parray = SafeArrayCreate(VT_VARIANT, 2, two_rows);
  EXPECT_EQ(Call(store.get(), kSetValues, SHORT{1}, *wrong), E_INVALIDARG);
  EXPECT_EQ(Call(store.get(), kSetValues, SHORT{1}, *Var::I2(3)), E_INVALIDARG);
  Var none;
  EXPECT_EQ(Call(store.get(), kGetValues, SHORT{2}, none.get()), DISP_E_BADINDEX);
  Var after;
  ASSERT_EQ(Call(store.get(), kGetValues, SHORT{1}, after.get()), S_OK);
  VARIANT kept;
  ASSERT_EQ(SafeArrayGetElement(after->parray, at, &kept), S_OK);
  EXPECT_EQ(kept.lVal, 44);
  EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(ScriptTest, SearchIndexSwitch) {
  Ptr store = Filled({2});
  // -7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a result that was not written fails the
  // check.
  VARIANT_BOOL on = -7;
  ASSERT_EQ(Call(store.get(), kGetSearchIndex, &on), S_OK);
  EXPECT_EQ(on, VARIANT_FALSE);
  Var yes = Var::Bool(true);
  Outcome put;
  // Switched on through Invoke and off again through the raw slot, so both ways of setting it are
  // covered.
  Invoke(store.get(), 0x68040004, DISPATCH_PROPERTYPUT, {}, &put, {{DISPID_PROPERTYPUT, &yes}});
  ASSERT_EQ(put.hr, S_OK);
  ASSERT_EQ(Call(store.get(), kGetSearchIndex, &on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);
  ASSERT_EQ(Call(store.get(), kPutSearchIndex, VARIANT_BOOL{VARIANT_FALSE}), S_OK);
  ASSERT_EQ(Call(store.get(), kGetSearchIndex, &on), S_OK);
  EXPECT_EQ(on, VARIANT_FALSE);
}

}  // namespace
}  // namespace client

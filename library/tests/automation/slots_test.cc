// The dual interfaces called early-bound, through their raw slots.
#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <utility>

#include "../array_values.h"
#include "../box_recorder.h"
#include "fake_object.h"
#include "foreign_object.h"
#include "server.h"

namespace client {
namespace {

// Calls the store and its objects through their raw slots and checks the results, the cursor,
// ErrorCode and the boxes shown. The usual preparation adds a type, then an object, and fetches
// that object through Current, which works because AddNew moves the cursor to what it added.
// Ordinary faults return S_OK and leave a code or a box, while null result pointers, overflow and
// impossible comparisons fail the call itself. The later tests count references to see who keeps
// an object alive. Identity yields the IUnknown pointer, which is what two references must be
// compared by.
void Identity(void* itf, Ptr* out) {
  ASSERT_EQ(QueryInterface(itf, IID_IUnknown, out->put_void()), S_OK);
}

class SlotsTest : public ::testing::Test {
 protected:
  // Declared before the store, so it exists before the store is created and outlives its release;
  // boxes shown at either end are caught too.
  tavelind::testing::BoxRecorder boxes_;
  Ptr store_ = NewStore();
};

TEST_F(SlotsTest, EachSlotReachesItsMember) {
  // A value that is neither True nor False, so the check below shows that the slot wrote its
  // result.
  VARIANT_BOOL ok = -7;
  ASSERT_EQ(Call(store_.get(), kDelete, SHORT{0}, SHORT{0}, &ok), S_OK);  // no type: code 4
  EXPECT_EQ(ok, VARIANT_FALSE);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  EXPECT_EQ(AddNew(store_.get(), 2, 1), VARIANT_TRUE);
  EXPECT_EQ(AddNew(store_.get(), 2, 1), VARIANT_TRUE);  // inserted before the first

  BYTE code = 0;
  // Five successful AddNew calls lie between the failed Delete and this read, so success does not
  // clear an earlier code.
  EXPECT_EQ(Call(store_.get(), kErrorCode, &code), S_OK);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(Read(store_.get(), kTypeCount), 3);
  EXPECT_EQ(Read(store_.get(), kCurrentTypeObjectsCount), 2);
  EXPECT_EQ(Read(store_.get(), kCurrentTypeIndex), 2);
  EXPECT_EQ(Read(store_.get(), kCurrentObjectIndex), 1);

  // The object: count, names and values by position.
  Ptr object = Current(store_.get());
  ASSERT_EQ(Call(object.get(), kPutCount, SHORT{2}), S_OK);
  EXPECT_EQ(Read(object.get(), kGetCount), 2);
  Str name(u"颜色");
  // Sets position 2 and leaves 1 untouched, so a slot that confused its two arguments or counted
  // from 0 would be noticed.
  ASSERT_EQ(Call(object.get(), kSetPropertyName, name.get(), SHORT{2}), S_OK);
  Var blue = Var::Str(u"blue");
  ASSERT_EQ(Call(object.get(), kSetPropertyValue, *blue, SHORT{2}), S_OK);
  Str got;
  ASSERT_EQ(Call(object.get(), kGetPropertyName, SHORT{2}, got.put()), S_OK);
  EXPECT_EQ(got.view(), u"颜色");
  Var value;
  ASSERT_EQ(Call(object.get(), kGetPropertyValue, SHORT{2}, value.get()), S_OK);
  EXPECT_EQ(value->vt, VT_BSTR);
  EXPECT_EQ(value.str(), u"blue");

  // Choose, Search, Copy, Move.
  Var missing = Var::Missing();
  ASSERT_EQ(Call(store_.get(), kChoose, SHORT{1}, SHORT{0}, *missing, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);  // type 1 is empty: code 11
  ASSERT_EQ(Call(store_.get(), kErrorCode, &code), S_OK);
  EXPECT_EQ(code, 11);
  SHORT position = -1;
  // Zeros and null strings leave the search unrestricted. The result is the position of the
  // matching property, 2, and not that of the object, which stands at 1 and is read from the
  // cursor.
  ASSERT_EQ(Call(store_.get(), kSearch, *blue, static_cast<BSTR>(nullptr), SHORT{0}, SHORT{0},
                 SHORT{0}, static_cast<BSTR>(nullptr), *missing, static_cast<BSTR>(nullptr),
                 *missing, static_cast<BSTR>(nullptr), &position),
            S_OK);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(Read(store_.get(), kCurrentObjectIndex), 1);
  Ptr found = Current(store_.get());
  Ptr a, b;
  Identity(found.get(), &a);
  Identity(object.get(), &b);
  EXPECT_EQ(a.get(), b.get());

  Str object_mode(u"OnlyObjectIndex");
  // Copies within type 2, whose objects go from two to three.
  ASSERT_EQ(Call(store_.get(), kCopy, SHORT{2}, SHORT{1}, SHORT{0}, SHORT{0}, object_mode.get(), &ok),
            S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(Read(store_.get(), kCurrentTypeObjectsCount), 3);
  // Moves the first of the three objects to the third place, and the cursor follows it there.
  ASSERT_EQ(Call(store_.get(), kMove, SHORT{2}, SHORT{1}, SHORT{0}, SHORT{3}, object_mode.get(), &ok),
            S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(Read(store_.get(), kCurrentObjectIndex), 3);
  // Differs from the accepted word in case alone, so the mode has to match exactly; the fault is
  // code 14.
  Str bad_mode(u"onlyobjectindex");
  ASSERT_EQ(Call(store_.get(), kMove, SHORT{0}, SHORT{0}, SHORT{0}, SHORT{0}, bad_mode.get(), &ok),
            S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ASSERT_EQ(Call(store_.get(), kErrorCode, &code), S_OK);
  EXPECT_EQ(code, 14);
  // Object position 0 deletes the whole type, and the number of types drops from 3 to 2.
  ASSERT_EQ(Call(store_.get(), kDelete, SHORT{1}, SHORT{0}, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(Read(store_.get(), kTypeCount), 2);
}

TEST_F(SlotsTest, NullResultPointersChangeNothing) {
  // A case gets both the store and the object and uses the one its slot belongs to. The arguments
  // are chosen so that a call that ran would leave a trace, such as another type, a recorded fault
  // or a different current object.
  const std::vector<std::pair<const char*, std::function<HRESULT(void*, void*)>>> cases = {
      {"ErrorCode",
       [](void* s, void*) { return Call(s, kErrorCode, static_cast<BYTE*>(nullptr)); }},
      {"TypeCount",
       [](void* s, void*) { return Call(s, kTypeCount, static_cast<SHORT*>(nullptr)); }},
      {"CurrentTypeObjectsCount",
       [](void* s, void*) {
         return Call(s, kCurrentTypeObjectsCount, static_cast<SHORT*>(nullptr));
       }},
      {"CurrentTypeIndex",
       [](void* s, void*) { return Call(s, kCurrentTypeIndex, static_cast<SHORT*>(nullptr)); }},
      {"CurrentObjectIndex",
       [](void* s, void*) { return Call(s, kCurrentObjectIndex, static_cast<SHORT*>(nullptr)); }},
      {"clsObject get",
       [](void* s, void*) { return Call(s, kGetClsObject, static_cast<void**>(nullptr)); }},
      {"clsObject putref",
       [](void* s, void*) { return Call(s, kPutRefClsObject, static_cast<void**>(nullptr)); }},
      {"AddNew",
       [](void* s, void*) {
         return Call(s, kAddNew, SHORT{0}, SHORT{0}, static_cast<VARIANT_BOOL*>(nullptr));
       }},
      {"Choose",
       [](void* s, void*) {
         // With Null, Choose would make a detached object current if it ran, and the comparison of
         // the current object at the end of the loop would see that.
         Var null = Var::Null();
         return Call(s, kChoose, SHORT{0}, SHORT{0}, *null, static_cast<VARIANT_BOOL*>(nullptr));
       }},
      {"Delete",
       [](void* s, void*) {
         return Call(s, kDelete, SHORT{0}, SHORT{0}, static_cast<VARIANT_BOOL*>(nullptr));
       }},
      {"Search",
       [](void* s, void*) {
         Var item = Var::Str(u"x"), missing = Var::Missing();
         BSTR none = nullptr;
         Str bad(u"sideways");  // would show a box and record 13
         return Call(s, kSearch, *item, none, SHORT{0}, SHORT{0}, SHORT{0}, bad.get(), *missing, none,
                     *missing, none, static_cast<SHORT*>(nullptr));
       }},
      {"Copy",
       [](void* s, void*) {
         return Call(s, kCopy, SHORT{0}, SHORT{0}, SHORT{0}, SHORT{0}, static_cast<BSTR>(nullptr),
                     static_cast<VARIANT_BOOL*>(nullptr));
       }},
      {"Move",
       [](void* s, void*) {
         return Call(s, kMove, SHORT{0}, SHORT{0}, SHORT{0}, SHORT{0}, static_cast<BSTR>(nullptr),
                     static_cast<VARIANT_BOOL*>(nullptr));
       }},
      {"CurrentObjectPropertyCount get",
       [](void*, void* o) { return Call(o, kGetCount, static_cast<SHORT*>(nullptr)); }},
      {"GetPropertyValue",
       [](void*, void* o) {
         return Call(o, kGetPropertyValue, SHORT{1}, static_cast<VARIANT*>(nullptr));
       }},
      {"GetPropertyName",
       [](void*, void* o) {
         return Call(o, kGetPropertyName, SHORT{1}, static_cast<BSTR*>(nullptr));
       }},
  };
  // One type with one object having one property gives the slots something to change, which an
  // empty store would not.
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(AddNew(store_.get(), 1, 1), VARIANT_TRUE);
  Ptr object = Current(store_.get());
  ASSERT_EQ(Call(object.get(), kPutCount, SHORT{1}), S_OK);
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(store_.get(), object.get()), E_POINTER);
    // Nothing ran: the cursor, the content and the error code are as they were.
    EXPECT_EQ(Read(store_.get(), kTypeCount), 1);
    EXPECT_EQ(Read(store_.get(), kCurrentObjectIndex), 1);
    // Starts at 99 so that the 0 expected below must have been written by the call.
    BYTE code = 99;
    EXPECT_EQ(Call(store_.get(), kErrorCode, &code), S_OK);
    EXPECT_EQ(code, 0);
    Ptr now = Current(store_.get());
    EXPECT_EQ(now.get(), object.get());
  }
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(SlotsTest, StringsCrossAsTheirCodeUnits) {
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(AddNew(store_.get(), 1, 1), VARIANT_TRUE);
  Ptr object = Current(store_.get());
  ASSERT_EQ(Call(object.get(), kPutCount, SHORT{2}), S_OK);
  // The length is given because a u16string made from the literal alone would end at the NUL and
  // hold one unit, not three.
  const std::u16string with_nul(u"a\0b", 3);
  Str name(with_nul);
  ASSERT_EQ(Call(object.get(), kSetPropertyName, name.get(), SHORT{1}), S_OK);
  // A null BSTR is a valid empty string in COM, and it reads back as an empty name.
  ASSERT_EQ(Call(object.get(), kSetPropertyName, static_cast<BSTR>(nullptr), SHORT{2}), S_OK);
  Str first, second;
  ASSERT_EQ(Call(object.get(), kGetPropertyName, SHORT{1}, first.put()), S_OK);
  ASSERT_EQ(Call(object.get(), kGetPropertyName, SHORT{2}, second.put()), S_OK);
  EXPECT_EQ(first.view(), with_nul);
  EXPECT_EQ(second.view(), u"");
}

TEST_F(SlotsTest, StringValuesComeBackByteForByte) {
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(AddNew(store_.get(), 1, 1), VARIANT_TRUE);
  Ptr object = Current(store_.get());
  ASSERT_EQ(Call(object.get(), kPutCount, SHORT{1}), S_OK);
  const std::u16string long_text(2000, u'x');
  struct Case {
    const char* label;
    BSTR text;  // owned by the case
  };
  const Case cases[] = {
      {"short", SysAllocStringLen(reinterpret_cast<const OLECHAR*>(u"blue"), 4)},
      {"with a NUL inside", SysAllocStringLen(reinterpret_cast<const OLECHAR*>(u"a\0b"), 3)},
      {"empty", SysAllocStringLen(reinterpret_cast<const OLECHAR*>(u""), 0)},
      {"long", SysAllocStringLen(reinterpret_cast<const OLECHAR*>(long_text.data()), 2000)},
      {"null", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VARIANT in;
    VariantInit(&in);
    in.vt = VT_BSTR;
    in.bstrVal = c.text;
    // The slot receives the variant by value and the caller still owns the string, which is why it
    // can be compared below and is freed at the end of the pass.
    ASSERT_EQ(Call(object.get(), kSetPropertyValue, in, SHORT{1}), S_OK);
    Var out;
    ASSERT_EQ(Call(object.get(), kGetPropertyValue, SHORT{1}, out.get()), S_OK);
    // A null string also comes back as VT_BSTR, with a length of zero, and not as Empty.
    ASSERT_EQ(out->vt, VT_BSTR);
    if (c.text != nullptr) {
      EXPECT_NE(out->bstrVal, c.text);  // a copy of its own
    }
    // SysStringByteLen gives 0 for null, so the null and the empty case share this path. For
    // "blue" it is 4 units of 2 bytes, 8 in all.
    const UINT bytes = SysStringByteLen(c.text);
    ASSERT_EQ(SysStringByteLen(out->bstrVal), bytes);
    // memcmp must not be given a null pointer even for zero bytes.
    if (bytes > 0) {
      EXPECT_EQ(std::memcmp(out->bstrVal, c.text, bytes), 0);
    }
    SysFreeString(c.text);
  }
}

TEST_F(SlotsTest, ValuesAreCopiedInAndOut) {
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(AddNew(store_.get(), 1, 1), VARIANT_TRUE);
  Ptr object = Current(store_.get());
  ASSERT_EQ(Call(object.get(), kPutCount, SHORT{1}), S_OK);
  LONG number = 41;
  // The variant points at number. What is stored has to be a plain VT_I4, or the later change to 5
  // would show through.
  Var by_ref = Var::ByRef(VT_I4, &number);
  ASSERT_EQ(Call(object.get(), kSetPropertyValue, *by_ref, SHORT{1}), S_OK);
  number = 5;  // the stored value is the caller's value at the call
  Var value;
  ASSERT_EQ(Call(object.get(), kGetPropertyValue, SHORT{1}, value.get()), S_OK);
  EXPECT_EQ(value->vt, VT_I4);
  EXPECT_EQ(value->lVal, 41);

  // An array of a kind no array has cannot be held: the call fails and stores nothing.
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_EMPTY;
  // A failing HRESULT is negative, and the test accepts whichever failure code is returned.
  EXPECT_LT(Call(object.get(), kSetPropertyValue, array, SHORT{1}), 0);
  Var again;
  ASSERT_EQ(Call(object.get(), kGetPropertyValue, SHORT{1}, again.get()), S_OK);
  // The refused call came after 41 was stored, so 41 is still there.
  EXPECT_EQ(again->lVal, 41);
}

// An array by value or as an array reference is stored as a copy of its
// own and read back as another.
TEST_F(SlotsTest, ArraysAreHeldByValueAndByReference) {
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(AddNew(store_.get(), 1, 1), VARIANT_TRUE);
  Ptr object = Current(store_.get());
  ASSERT_EQ(Call(object.get(), kPutCount, SHORT{1}), S_OK);
  // The bounds are counts with lower bounds: two elements from 1 by one element from -3, which
  // makes the two strings. The odd lower bound has to survive the copy as well.
  const Var source = Var::Adopt(tavelind::testing::MakeArray<Var>(
      VT_BSTR, {{2, 1}, {1, -3}}, {Var::Str(u"一"), Var::Str(u"two")}));
  // by_ref holds the address of this variable, so the variable must live as long as by_ref is
  // used.
  SAFEARRAY* target = source->parray;
  const Var by_ref = Var::ByRef(VT_ARRAY | VT_BSTR, &target);
  for (const Var* array : {&source, &by_ref}) {
    SCOPED_TRACE((*array)->vt);
    ASSERT_EQ(Call(object.get(), kSetPropertyValue, **array, SHORT{1}), S_OK);
    Var value;
    ASSERT_EQ(Call(object.get(), kGetPropertyValue, SHORT{1}, value.get()), S_OK);
    // Both rounds compare with source, since an array given by reference is expected to read back
    // as a plain array.
    EXPECT_EQ(tavelind::testing::DescribeValue(*value), tavelind::testing::DescribeValue(*source));
    EXPECT_FALSE(tavelind::testing::SharesStorage(*value, *source));
  }
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(SlotsTest, ObjectFaultsReturnSuccessWithTheirBox) {
  Ptr object = NewObject();
  ASSERT_TRUE(object);
  Var value;
  // A new object has no properties yet, so the read yields Null and shows a box, while the call
  // itself succeeds.
  EXPECT_EQ(Call(object.get(), kGetPropertyValue, SHORT{0}, value.get()), S_OK);
  EXPECT_EQ(value->vt, VT_NULL);
  EXPECT_EQ(Call(object.get(), kPutCount, SHORT{0}), S_OK);
  // The boxes are compared in the order of the two calls above; swapping the calls would fail the
  // check.
  EXPECT_EQ(boxes_.Take(),
            (std::vector<std::u16string>{u"属性参数个数应大于0或没有指定属性参数个数！",
                                         u"属性参数个数应大于0！"}));
}

TEST_F(SlotsTest, OverflowFailsTheCall) {
  // 32767 is the largest SHORT, the type of the positions and counts, so one more type could not
  // be numbered.
  for (int i = 0; i < 32767; ++i) ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  VARIANT_BOOL ok = -7;
  // The low part of the code is 6, the Visual Basic run-time error for overflow. The result is
  // still written as False, the store keeps its 32767 types, and neither a box nor an ErrorCode is
  // produced.
  EXPECT_EQ(Call(store_.get(), kAddNew, SHORT{0}, SHORT{0}, &ok), static_cast<HRESULT>(0x800A0006));
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(Read(store_.get(), kTypeCount), 32767);
  EXPECT_TRUE(boxes_.boxes().empty());
  BYTE code = 99;
  EXPECT_EQ(Call(store_.get(), kErrorCode, &code), S_OK);
  EXPECT_EQ(code, 0);
}

TEST_F(SlotsTest, ComparisonThatCannotBeMadeIsATypeMismatch) {
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(AddNew(store_.get(), 1, 1), VARIANT_TRUE);
  Ptr object = Current(store_.get());
  ASSERT_EQ(Call(object.get(), kPutCount, SHORT{1}), S_OK);
  Var text = Var::Str(u"text");
  ASSERT_EQ(Call(object.get(), kSetPropertyValue, *text, SHORT{1}), S_OK);
  // Searches for an object in a store whose one value is a text, a pair that cannot be compared.
  Var item = Var::Dispatch(object.get()), missing = Var::Missing();
  BSTR none = nullptr;
  SHORT position = -1;
  // The low part of the code is 13, the Visual Basic error for a type mismatch. The position
  // starts at -1 and must be set to 0 in spite of the failure.
  EXPECT_EQ(Call(store_.get(), kSearch, *item, none, SHORT{0}, SHORT{0}, SHORT{0}, none, *missing,
                 none, *missing, none, &position),
            static_cast<HRESULT>(0x800A000D));
  EXPECT_EQ(position, 0);
}

// An array item fails a search that compares it (the type mismatch, the
// cursor reset, ErrorCode kept) and misses one that compares nothing.
TEST_F(SlotsTest, ArrayItemIsATypeMismatchOnlyWhereItIsCompared) {
  const Var array = Var::Adopt(tavelind::testing::MakeVector<Var>(VT_VARIANT, {Var::I2(1)}));
  Var missing = Var::Missing();
  BSTR none = nullptr;
  struct Case {
    const char* label;
    SHORT properties;  // of the one object
    HRESULT hr;
  };
  const Case cases[] = {
      {"a property to compare with", 1, static_cast<HRESULT>(0x800A000D)},
      {"no property", 0, S_OK},
  };
  for (const Case& c : cases) {
    // The array is tried as the first and then as the second item sought, on a fresh store for
    // each combination.
    for (int criterion = 0; criterion < 2; ++criterion) {
      SCOPED_TRACE(std::string(c.label) + (criterion == 0 ? ", first item" : ", second item"));
      Ptr store = NewStore();
      ASSERT_EQ(AddNew(store.get(), 0, 0), VARIANT_TRUE);
      ASSERT_EQ(AddNew(store.get(), 1, 1), VARIANT_TRUE);
      Ptr object = Current(store.get());
      // Setting a count of 0 is a fault with a box of its own, so the object without properties is
      // left as created.
      if (c.properties > 0) {
        ASSERT_EQ(Call(object.get(), kPutCount, c.properties), S_OK);
      }
      VARIANT_BOOL ok;
      const Var bad = Var::Str(u"x");
      // A text is neither Missing nor Null, so Choose records a fault. The search must leave that
      // code as it is, which a code of 0 could not show.
      ASSERT_EQ(Call(store.get(), kChoose, SHORT{1}, SHORT{1}, *bad, &ok), S_OK);  // code 10, to keep
      BYTE code_before = 0;
      ASSERT_EQ(Call(store.get(), kErrorCode, &code_before), S_OK);
      ASSERT_NE(code_before, 0);
      // Puts the cursor on the object again, so that the 0 read after the search proves a reset.
      // Being a success, this call leaves the recorded code in place.
      ASSERT_EQ(Call(store.get(), kChoose, SHORT{1}, SHORT{1}, *missing, &ok), S_OK);
      ASSERT_EQ(Read(store.get(), kCurrentObjectIndex), 1);
      boxes_.Take();
      // The second criterion is reached only past a hit of the first: "" equals a never-set value.
      const Var first_item = Var::Str(u"");
      // In the second round the array takes the second place and the first item has to hit,
      // otherwise the search would end before reaching the array.
      const VARIANT& first = criterion == 0 ? *array : *first_item;
      const VARIANT& second = criterion == 0 ? *missing : *array;
      SHORT position = -1;
      EXPECT_EQ(Call(store.get(), kSearch, first, none, SHORT{0}, SHORT{0}, SHORT{0}, none, second,
                     none, *missing, none, &position),
                c.hr);
      EXPECT_EQ(position, 0);
      // The cursor is reset both when the search fails and when it merely finds nothing.
      EXPECT_EQ(Read(store.get(), kCurrentObjectIndex), 0);
      EXPECT_EQ(Read(store.get(), kTypeCount), 1);
      BYTE code = 0;
      ASSERT_EQ(Call(store.get(), kErrorCode, &code), S_OK);
      EXPECT_EQ(code, code_before);
      EXPECT_TRUE(boxes_.boxes().empty());
    }
  }
}

TEST_F(SlotsTest, PutRefTakesNullOwnAndCallersObjects) {
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);

  // Nothing.
  void* none = nullptr;
  // The address is valid and the pointer behind it is null, which clears the current object; a
  // null address would be refused with E_POINTER.
  ASSERT_EQ(Call(store_.get(), kPutRefClsObject, &none), S_OK);
  // Starts as a non-null pattern, so the null expected below must come from the slot.
  void* out = reinterpret_cast<void*>(0x1);
  ASSERT_EQ(Call(store_.get(), kGetClsObject, &out), S_OK);
  EXPECT_EQ(out, nullptr);

  // An object created on its own becomes the current object itself.
  Ptr own = NewObject();
  ASSERT_EQ(Call(own.get(), kPutCount, SHORT{3}), S_OK);
  void* given = own.get();
  ASSERT_EQ(Call(store_.get(), kPutRefClsObject, &given), S_OK);
  EXPECT_EQ(given, own.get());  // the pointer passed by reference is not changed
  Ptr current = Current(store_.get());
  Ptr a, b;
  Identity(current.get(), &a);
  Identity(own.get(), &b);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(Read(current.get(), kGetCount), 3);
  EXPECT_EQ(Read(store_.get(), kTypeCount), 1);  // nothing else changed
  EXPECT_EQ(Read(store_.get(), kCurrentTypeIndex), 1);

  // One the caller implemented: held, handed back as itself, released with the store.
  ForeignObject foreign;
  void* theirs = &foreign;
  ASSERT_EQ(Call(store_.get(), kPutRefClsObject, &theirs), S_OK);
  // One reference is the test's own, which the object on the stack starts with, and one is the
  // store's.
  EXPECT_EQ(foreign.refs, 2u);
  {
    // The inner scope releases this reference before the counts further down, which would
    // otherwise be one higher.
    Ptr back = Current(store_.get());
    EXPECT_EQ(static_cast<void*>(back.get()), static_cast<void*>(&foreign));
    EXPECT_EQ(foreign.refs, 3u);
  }
  // Holding the object and handing it back calls none of its own members.
  EXPECT_EQ(foreign.calls, 0);
  Ptr other = NewStore();
  ASSERT_EQ(AddNew(other.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(Call(other.get(), kPutRefClsObject, &theirs), S_OK);
  // The test and the two stores hold one reference each. Releasing both stores must bring the
  // count back to 1.
  EXPECT_EQ(foreign.refs, 3u);
  other.reset();
  store_.reset();
  EXPECT_EQ(foreign.refs, 1u);
}

TEST_F(SlotsTest, PutRefTakesAnObjectThatAnswersEveryInterfaceAsTheCallers) {
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ForeignObject foreign;
  // The object says yes to whichever interface it is asked for, so an answer to QueryInterface
  // cannot prove that it is one of the library's own.
  foreign.any_interface = true;
  foreign.count = 4;
  void* theirs = &foreign;
  ASSERT_EQ(Call(store_.get(), kPutRefClsObject, &theirs), S_OK);
  {
    Ptr back = Current(store_.get());
    EXPECT_EQ(static_cast<void*>(back.get()), static_cast<void*>(&foreign))
        << "handed back as the caller's own";
    EXPECT_EQ(Read(back.get(), kGetCount), 4);
  }
  // Sets the same object again. The old reference must be released as the new one is taken, or the
  // final count would not return to 1.
  ASSERT_EQ(Call(store_.get(), kPutRefClsObject, &theirs), S_OK);
  store_.reset();
  EXPECT_EQ(foreign.refs, 1u);
}

// A caller's object whose first AddRef drops another reference of the
// caller's, the only one to the object whose slot is running.
struct Dropper : automation_testing::FakeUnknown {
  Dropper() : FakeObject({IID_IUnknown}) {
    on_call = [this](automation_testing::FakeCall call) {
      if (call != automation_testing::FakeCall::kAddRef) return;
      // The exchange clears drop before the reset, so a later or nested AddRef finds null and the
      // reference is dropped once.
      if (Ptr* target = std::exchange(drop, nullptr)) target->reset();
    };
  }
  // Points at the caller's Ptr without owning it; while it is null, AddRef has no side effect.
  Ptr* drop = nullptr;
};

TEST_F(SlotsTest, ASlotSurvivesItsArgumentDroppingTheLastReference) {
  struct Case {
    const char* slot;
    std::function<HRESULT(void* target, Dropper* dropper)> call;
    bool on_store;
  };
  const Case cases[] = {
      {"Search",
       [](void* store, Dropper* d) {
         Var item = Var::Of(VT_UNKNOWN), missing = Var::Missing();
         item.get()->punkVal = d;
         // Counts the reference by hand, because a call to AddRef would fire the drop before the
         // slot is running. The Var gives this reference back when it is destroyed.
         d->refs++;
         SHORT position = -1;
         BSTR none = nullptr;
         const HRESULT hr = Call(store, kSearch, *item, none, SHORT{0}, SHORT{0}, SHORT{0}, none,
                                 *missing, none, *missing, none, &position);
         EXPECT_EQ(position, 0);
         return hr;
       },
       true},
      {"Choose",
       [](void* store, Dropper* d) {
         Var nothing = Var::Of(VT_UNKNOWN);
         nothing.get()->punkVal = d;
         d->refs++;
         VARIANT_BOOL ok = -7;
         const HRESULT hr = Call(store, kChoose, SHORT{0}, SHORT{0}, *nothing, &ok);
         EXPECT_EQ(ok, VARIANT_FALSE);  // neither Missing nor Null
         return hr;
       },
       true},
      {"clsObject putref",
       [](void* store, Dropper* d) {
         // The pointer is only lent here, so nothing is counted; the store takes a reference of
         // its own, and that fires the drop.
         void* given = d;
         return Call(store, kPutRefClsObject, &given);
       },
       true},
      {"SetPropertyValue",
       [](void* object, Dropper* d) {
         Var value = Var::Of(VT_UNKNOWN);
         value.get()->punkVal = d;
         d->refs++;
         return Call(object, kSetPropertyValue, *value, SHORT{1});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // Declared before target, so it is destroyed after it and remains valid while the target
    // releases what it held.
    Dropper dropper;
    Ptr target = c.on_store ? NewStore() : NewObject();
    if (!c.on_store) {
      // SetPropertyValue writes to position 1, which has to exist first.
      ASSERT_EQ(Call(target.get(), kPutCount, SHORT{1}), S_OK);
    }
    // Armed after the preparation, so that the drop happens inside the call under test.
    dropper.drop = &target;
    EXPECT_EQ(c.call(target.get(), &dropper), S_OK);
    // An empty target proves that the last outside reference went away during the call, so the
    // slot finished while holding the object itself.
    EXPECT_FALSE(target) << "the argument dropped it";
    // The one left is the dropper's own. A higher count would mean that the store or object kept
    // its reference and did not go away after the call.
    EXPECT_EQ(dropper.refs, 1u) << "released with the object it went into";
  }
}

TEST_F(SlotsTest, StoresObjectOutlivesTheStore) {
  ASSERT_EQ(AddNew(store_.get(), 0, 0), VARIANT_TRUE);
  ASSERT_EQ(AddNew(store_.get(), 1, 1), VARIANT_TRUE);
  Ptr object = Current(store_.get());
  ASSERT_EQ(Call(object.get(), kPutCount, SHORT{1}), S_OK);
  Str name(u"kept");
  ASSERT_EQ(Call(object.get(), kSetPropertyName, name.get(), SHORT{1}), S_OK);
  VARIANT_BOOL ok = 0;
  // Deletes the type together with its object, and then the store goes too. The Ptr taken earlier
  // is what keeps the object and its name readable.
  ASSERT_EQ(Call(store_.get(), kDelete, SHORT{1}, SHORT{0}, &ok), S_OK);
  store_.reset();
  Str got;
  ASSERT_EQ(Call(object.get(), kGetPropertyName, SHORT{1}, got.put()), S_OK);
  EXPECT_EQ(got.view(), u"kept");
}

}  // namespace
}  // namespace client

/*
 * Exercises the runtime's SAFEARRAY functions, and the variant functions that hold, copy and clear
 * arrays. Many checks look past the calls into the descriptor and its data, which pins down the
 * memory layout as well as the results. Ownership is followed by comparing pointers for strings
 * and nested arrays, and by reference counts for objects. Most arrays live in an owning pointer
 * whose deleter is itself a check; tests about refused destruction keep raw pointers and must undo
 * their locks before the final release.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automation/runtime.h"
#include "fake_object.h"
#include "test_support.h"

namespace {

using automation::testing::UniqueBstr;
using automation::testing::UniqueVariant;
using automation_testing::FakeCall;
using automation_testing::FakeUnknown;

// Destruction is checked too: an array that is still locked at the end of its scope makes the test
// fail here. unique_ptr does not call the deleter for a null pointer.
struct Destroy {
  void operator()(SAFEARRAY* psa) const { EXPECT_EQ(SafeArrayDestroy(psa), S_OK); }
};
using Array = std::unique_ptr<SAFEARRAY, Destroy>;

// Takes the count before the lower bound, the reverse of SafeArrayCreateVector. Vector(VT_VARIANT,
// 2, 1) therefore has the indices 1 and 2. A failed creation gives an empty pointer, which the
// callers assert against.
Array Vector(VARTYPE vt, ULONG count, LONG lower = 0) {
  return Array(SafeArrayCreateVector(vt, lower, count));
}

// A failed lookup is recorded as a test failure but does not stop the caller, which then receives
// 0.
VARTYPE KindOf(SAFEARRAY* psa) {
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
  return vt;
}

TEST(SafeArrayCreate, EveryElementKindGetsItsSizeFlagsAndKind) {
  struct Case {
    VARTYPE vt;
    ULONG size;
    USHORT flags;
  };
  // The sizes are those of a 64-bit process: strings and interface pointers take 8 bytes and a
  // VARIANT 24. Only strings, objects and variants have a flag of their own; the other kinds can
  // be told apart only by the stored kind.
  const Case cases[] = {
      {VT_I1, 1, 0},           {VT_UI1, 1, 0},          {VT_I2, 2, 0},
      {VT_UI2, 2, 0},          {VT_BOOL, 2, 0},         {VT_I4, 4, 0},
      {VT_UI4, 4, 0},          {VT_INT, 4, 0},          {VT_UINT, 4, 0},
      {VT_R4, 4, 0},           {VT_ERROR, 4, 0},        {VT_I8, 8, 0},
      {VT_UI8, 8, 0},          {VT_R8, 8, 0},           {VT_CY, 8, 0},
      {VT_DATE, 8, 0},         {VT_DECIMAL, 16, 0},     {VT_BSTR, 8, FADF_BSTR},
      {VT_UNKNOWN, 8, FADF_UNKNOWN}, {VT_DISPATCH, 8, FADF_DISPATCH},
      {VT_VARIANT, 24, FADF_VARIANT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vt);
    Array a = Vector(c.vt, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetElemsize(a.get()), c.size);
    EXPECT_EQ(a->fFeatures, FADF_HAVEVARTYPE | c.flags);
    EXPECT_EQ(SafeArrayGetDim(a.get()), 1u);
    EXPECT_EQ(KindOf(a.get()), c.vt);
    uint32_t prefix;  // where the kind is kept
    // The kind occupies the four bytes directly in front of the descriptor, so its address is the
    // descriptor's minus 4.
    std::memcpy(&prefix, reinterpret_cast<char*>(a.get()) - 4, 4);
    EXPECT_EQ(prefix, c.vt);
    EXPECT_EQ(a->cLocks, 0u);
    ASSERT_NE(a->pvData, nullptr);
    // For VT_VARIANT this compares 3 * 24 = 72 bytes. Zeroed memory reads as null strings, null
    // objects and empty variants, so an element can be replaced or destroyed before it was ever
    // set.
    const std::vector<unsigned char> zero(size_t{3} * c.size, 0);
    EXPECT_EQ(std::memcmp(a->pvData, zero.data(), zero.size()), 0) << "elements start zeroed";
  }
}

TEST(SafeArrayCreate, RefusesWhatNoArrayCanBe) {
  SAFEARRAYBOUND one{1, 0};
  // A bound is written as count, then lower bound. Two elements from 2147483647 on would need the
  // index 2147483648, which a LONG cannot hold.
  SAFEARRAYBOUND past_long{2, 0x7FFFFFFF};
  // The element count, (2^32 - 1) squared, still just fits in 64 bits, but multiplying it by the
  // 24 bytes of a VARIANT does not. The size calculation has to detect that instead of wrapping to
  // a small allocation.
  SAFEARRAYBOUND huge[2] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}};
  struct Case {
    const char* name;
    VARTYPE vt;
    UINT dims;
    SAFEARRAYBOUND* bounds;
  };
  const Case cases[] = {
      {"Empty elements", VT_EMPTY, 1, &one},
      {"Null elements", VT_NULL, 1, &one},
      {"array flag", VT_ARRAY | VT_I4, 1, &one},
      {"by-reference flag", VT_BYREF | VT_I4, 1, &one},
      {"unknown kind", 99, 1, &one},
      {"no dimension", VT_I4, 0, &one},
      {"no bounds", VT_I4, 1, nullptr},
      {"an element past the largest index", VT_I4, 1, &past_long},
      {"more bytes than memory has", VT_VARIANT, 2, huge},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeArrayCreate(c.vt, c.dims, c.bounds), nullptr) << c.name;
  }
}

TEST(SafeArrayBounds, DimensionsCountFromTheFirstAndAreStoredLastFirst) {
  // In index terms these are -1 to 0, 5 to 7, and an empty dimension starting at 0. The upper
  // bound is lower + count - 1, which gives -1 for the last one.
  SAFEARRAYBOUND bounds[3] = {{2, -1}, {3, 5}, {0, 0}};
  Array a(SafeArrayCreate(VT_I2, 3, bounds));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a.get()), 3u);
  // rgsabound is declared with one entry but continues past it for further dimensions.
  const SAFEARRAYBOUND* stored = a->rgsabound;
  struct Case {
    UINT dim;
    LONG lower, upper;
  };
  const Case cases[] = {{1, -1, 0}, {2, 5, 7}, {3, 0, -1}};  // an empty dimension ends below its start
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dim);
    // Starts from a value no case expects, so a call that reports success without writing is
    // caught.
    LONG lower = 99, upper = 99;
    EXPECT_EQ(SafeArrayGetLBound(a.get(), c.dim, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a.get(), c.dim, &upper), S_OK);
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(upper, c.upper);
    // Dimension numbers start at 1: dimension 1 is bounds[0] for the caller and stored[2] in the
    // descriptor, dimension 3 is bounds[2] and stored[0].
    EXPECT_EQ(stored[3 - c.dim].lLbound, bounds[c.dim - 1].lLbound);
    EXPECT_EQ(stored[3 - c.dim].cElements, bounds[c.dim - 1].cElements);
  }
  LONG ignored;
  // A dimension number outside 1 to 3 is a bad index, while a null array or result pointer is an
  // invalid argument.
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 0, &ignored), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 4, &ignored), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &ignored), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
  EXPECT_EQ(SafeArrayGetElemsize(nullptr), 0u);
}

TEST(SafeArrayElements, TheFirstIndexVariesFastestAndEveryIndexIsChecked) {
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 10}};  // (1 To 2, 10 To 12)
  Array a(SafeArrayCreate(VT_I4, 2, bounds));
  ASSERT_NE(a, nullptr);
  for (LONG i = 1; i <= 2; ++i) {
    for (LONG j = 10; j <= 12; ++j) {
      // Indices are passed with the first dimension first, although the descriptor stores the
      // bounds the other way round.
      LONG at[2] = {i, j};
      LONG value = i * 100 + j;
      ASSERT_EQ(SafeArrayPutElement(a.get(), at, &value), S_OK);
    }
  }
  const auto* data = static_cast<const LONG*>(a->pvData);
  // The first dimension has two elements, so a step in j skips two places. Element (2, 11) lies at
  // (2 - 1) + (11 - 10) * 2 = 3 and holds 211.
  for (LONG i = 1; i <= 2; ++i)
    for (LONG j = 10; j <= 12; ++j) EXPECT_EQ(data[(i - 1) + (j - 10) * 2], i * 100 + j);

  // The first four pairs miss a bound by one. In the fifth, subtracting the lower bound 1 from the
  // smallest LONG would overflow in 32 bits, so the range check must not depend on that
  // difference. It is spelled as a subtraction because 2147483648 does not fit an int.
  const LONG outside[][2] = {{0, 10}, {3, 10}, {1, 9}, {1, 13}, {-2147483647 - 1, 10}, {1, 2147483647}};
  for (const auto& index : outside) {
    SCOPED_TRACE(std::to_string(index[0]) + "," + std::to_string(index[1]));
    LONG at[2] = {index[0], index[1]};
    // The stored values run from 110 to 212, so -5 can mean only two things: in the array, a
    // refused put that wrote anyway; lost from this variable, a refused get that did.
    LONG value = -5;
    EXPECT_EQ(SafeArrayPutElement(a.get(), at, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetElement(a.get(), at, &value), DISP_E_BADINDEX);
    EXPECT_EQ(value, -5);
  }
  for (LONG k = 0; k < 6; ++k) EXPECT_NE(data[k], -5) << "nothing written out of range";

  LONG at[2] = {2, 11};
  LONG value = 0;
  EXPECT_EQ(SafeArrayGetElement(a.get(), at, &value), S_OK);
  EXPECT_EQ(value, 211);
  EXPECT_EQ(SafeArrayGetElement(nullptr, at, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetElement(a.get(), nullptr, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetElement(a.get(), at, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayPutElement(a.get(), at, nullptr), E_INVALIDARG);
  EXPECT_EQ(a->cLocks, 0u) << "element access leaves no lock behind";
}

TEST(SafeArrayElements, StringsAreCopiedInAndOut) {
  Array a = Vector(VT_BSTR, 2);
  ASSERT_NE(a, nullptr);
  auto* data = static_cast<BSTR*>(a->pvData);
  LONG first = 0, second = 1;
  UniqueBstr given(u"given");
  // For strings the BSTR itself is the argument, not its address, unlike the numbers above. The
  // array stores its own copy, so the caller keeps and frees its string.
  ASSERT_EQ(SafeArrayPutElement(a.get(), &first, given.get()), S_OK);
  EXPECT_NE(data[0], given.get());
  EXPECT_EQ(std::u16string(data[0]), u"given");
  UniqueBstr replacement(u"replacement");
  ASSERT_EQ(SafeArrayPutElement(a.get(), &first, replacement.get()), S_OK);  // the old copy is freed
  EXPECT_EQ(std::u16string(data[0]), u"replacement");
  // A null pointer is a legitimate value here, since it is the string itself; for VT_I4 the same
  // argument is refused.
  ASSERT_EQ(SafeArrayPutElement(a.get(), &second, nullptr), S_OK);  // a null string
  EXPECT_EQ(data[1], nullptr);

  UniqueBstr out;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &first, out.put()), S_OK);
  // The caller receives a separate copy to free, not the array's own string.
  EXPECT_NE(out.get(), data[0]);
  EXPECT_EQ(out.view(), u"replacement");
}

TEST(SafeArrayElements, ObjectsGainAndLoseReferences) {
  // Each object starts with one reference, its own, so anything above 1 in the counts below
  // belongs to the array, a copy or the caller.
  FakeUnknown first, second;
  {
    Array a = Vector(VT_UNKNOWN, 2);
    ASSERT_NE(a, nullptr);
    LONG at = 0;
    // The interface pointer itself is passed. The parameter is untyped, so the cast has to select
    // the IUnknown part of the object before the conversion.
    ASSERT_EQ(SafeArrayPutElement(a.get(), &at, static_cast<IUnknown*>(&first)), S_OK);
    EXPECT_EQ(first.refs, 2u);
    // Overwriting the slot releases the old object and adds a reference to the new one.
    ASSERT_EQ(SafeArrayPutElement(a.get(), &at, static_cast<IUnknown*>(&second)), S_OK);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    IUnknown* out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(a.get(), &at, &out), S_OK);
    EXPECT_EQ(out, &second);
    // One reference each for the object itself, the array's element and the caller's out, which
    // the caller must release.
    EXPECT_EQ(second.refs, 3u);
    out->Release();

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a.get(), &copy), S_OK);
    // After the release the count was 2; the copied array holds a reference of its own and gives
    // it back when destroyed.
    EXPECT_EQ(second.refs, 3u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(second.refs, 2u);
  }
  EXPECT_EQ(second.refs, 1u) << "destroying the array releases its elements";
}

TEST(SafeArrayElements, VariantsAreCopiedDeeplyAndReadIntoUnclearedStorage) {
  Array a = Vector(VT_VARIANT, 2, 1);
  ASSERT_NE(a, nullptr);
  UniqueVariant text;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"inside");
  LONG at = 1;
  // Variants are passed by address, unlike strings and objects.
  ASSERT_EQ(SafeArrayPutElement(a.get(), &at, &text), S_OK);
  const auto* data = static_cast<const VARIANT*>(a->pvData);
  EXPECT_NE(data[0].bstrVal, text.bstrVal);

  // An array inside an element.
  UniqueVariant nested;
  nested.vt = VT_ARRAY | VT_BSTR;
  nested.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
  LONG zero = 0;
  UniqueBstr deep(u"deep");
  ASSERT_EQ(SafeArrayPutElement(nested.parray, &zero, deep.get()), S_OK);
  LONG two = 2;
  ASSERT_EQ(SafeArrayPutElement(a.get(), &two, &nested), S_OK);
  // The nested array is duplicated as well, so the element and the caller's variant can be cleared
  // independently.
  EXPECT_NE(data[1].parray, nested.parray);

  VARIANT out;
  // Reading an element must overwrite the target without clearing it first; a clear would take
  // these bytes for a kind and a pointer to free.
  std::memset(&out, 0xCD, sizeof out);  // its old content is ignored
  ASSERT_EQ(SafeArrayGetElement(a.get(), &two, &out), S_OK);
  ASSERT_EQ(out.vt, VT_ARRAY | VT_BSTR);
  EXPECT_NE(out.parray, data[1].parray);
  BSTR inner = nullptr;
  ASSERT_EQ(SafeArrayGetElement(out.parray, &zero, &inner), S_OK);
  EXPECT_EQ(std::u16string(inner), u"deep");
  // Both results belong to the caller: the string is freed here, and clearing the variant destroys
  // its array together with the strings in it.
  SysFreeString(inner);
  EXPECT_EQ(VariantClear(&out), S_OK);
}

TEST(SafeArrayCopy, CopiesBoundsKindAndElements) {
  SAFEARRAYBOUND bounds[2] = {{2, -3}, {1, 4}};
  Array a(SafeArrayCreate(VT_BSTR, 2, bounds));
  ASSERT_NE(a, nullptr);
  // The bounds are -3 to -2 and 4 to 4, so this element lies at offset (-2 + 3) + (4 - 4) * 2 = 1.
  // That is why slot 1 is filled below and slot 0 stays null.
  LONG at[2] = {-2, 4};
  UniqueBstr text(u"copied");
  ASSERT_EQ(SafeArrayPutElement(a.get(), at, text.get()), S_OK);
  ASSERT_EQ(SafeArrayLock(a.get()), S_OK);  // a locked source can be copied; the copy is not locked

  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
  Array copy(raw);
  EXPECT_EQ(copy->cLocks, 0u);
  EXPECT_EQ(copy->fFeatures, a->fFeatures);
  EXPECT_EQ(KindOf(copy.get()), VT_BSTR);
  EXPECT_EQ(SafeArrayGetDim(copy.get()), 2u);
  for (UINT d = 1; d <= 2; ++d) {
    LONG lower = 0, upper = 0;
    SafeArrayGetLBound(copy.get(), d, &lower);
    SafeArrayGetUBound(copy.get(), d, &upper);
    EXPECT_EQ(lower, bounds[d - 1].lLbound);
    // The count is unsigned; the cast keeps the sum signed. For the first dimension it is -3 + 2 -
    // 1 = -2.
    EXPECT_EQ(upper, bounds[d - 1].lLbound + LONG(bounds[d - 1].cElements) - 1);
  }
  const auto* source = static_cast<const BSTR*>(a->pvData);
  const auto* copied = static_cast<const BSTR*>(copy->pvData);
  EXPECT_EQ(copied[0], nullptr);
  ASSERT_NE(copied[1], nullptr);
  EXPECT_NE(copied[1], source[1]);
  EXPECT_EQ(std::u16string(copied[1]), u"copied");
  // Without this unlock the deleter of a would be refused at the end of the test.
  ASSERT_EQ(SafeArrayUnlock(a.get()), S_OK);

  // Copying no array succeeds and gives no array. Overwriting raw loses nothing, because the
  // earlier result is owned by copy.
  EXPECT_EQ(SafeArrayCopy(nullptr, &raw), S_OK);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(SafeArrayCopy(a.get(), nullptr), E_INVALIDARG);
}

TEST(SafeArrayLock, ALockedArrayRefusesDestruction) {
  // A raw pointer, since the array passes to the variant below, which destroys it in the end.
  SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 4);
  ASSERT_NE(a, nullptr);
  void* data = nullptr;
  // Accessing the data counts as a lock, so the explicit lock that follows brings the count to 2.
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  EXPECT_EQ(data, a->pvData);
  ASSERT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(a->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);

  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_ARRAY | VT_I4;
  holder.parray = a;
  EXPECT_EQ(VariantClear(&holder), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(holder.vt, VT_ARRAY | VT_I4) << "the variant still holds its array";
  EXPECT_EQ(holder.parray, a);
  VARIANT other;
  VariantInit(&other);
  // The destination comes first, so this copies an empty variant over holder. That would have to
  // destroy the locked array, and the copy fails before changing anything.
  EXPECT_EQ(VariantCopy(&holder, &other), DISP_E_ARRAYISLOCKED) << "the destination cannot be cleared";
  EXPECT_EQ(holder.parray, a);

  // Unlock and UnaccessData each take one from the same count, 2 to 1 to 0. A further unlock is an
  // error and must not drive the count below zero.
  EXPECT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayAccessData(a, nullptr), E_INVALIDARG);
  // With the locks gone the variant destroys its array, so a must not be used after this line.
  EXPECT_EQ(VariantClear(&holder), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

// An element's Release that calls back to destroy the array holding it finds
// the array locked, instead of freeing it underneath its own destruction.
TEST(SafeArrayLock, AnElementCannotDestroyItsArrayFromItsRelease) {
  FakeUnknown object;
  SAFEARRAY* a = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
  ASSERT_NE(a, nullptr);
  LONG at = 0;
  ASSERT_EQ(SafeArrayPutElement(a, &at, static_cast<IUnknown*>(&object)), S_OK);
  std::vector<HRESULT> inner;
  // The callback runs inside the outer SafeArrayDestroy, at the moment the element is released,
  // and tries to destroy the same array again.
  object.on_call = [&](FakeCall call) {
    if (call == FakeCall::kRelease) inner.push_back(SafeArrayDestroy(a));
  };
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  // Exactly one entry: the element was released once, and the nested call was refused.
  EXPECT_EQ(inner, std::vector<HRESULT>{DISP_E_ARRAYISLOCKED});
  EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArrayVartype, KindsWithoutThePrefixComeFromTheElementFlags) {
  struct Case {
    USHORT features;
    HRESULT hr;
    VARTYPE vt;
  };
  const Case cases[] = {
      {FADF_BSTR, S_OK, VT_BSTR},         {FADF_UNKNOWN, S_OK, VT_UNKNOWN},
      {FADF_DISPATCH, S_OK, VT_DISPATCH}, {FADF_VARIANT, S_OK, VT_VARIANT},
      {FADF_HAVEIID, S_OK, VT_UNKNOWN},   {0, E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    // FADF_HAVEVARTYPE is not set, so the kind has to come from the flags alone; the bytes in
    // front of this local variable are not part of it. An interface identifier flag counts as
    // VT_UNKNOWN, and with no flag at all the lookup fails and vt keeps its 0.
    SAFEARRAY descriptor{};  // a caller's own, with no prefix
    descriptor.cDims = 1;
    descriptor.fFeatures = c.features;
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(&descriptor, &vt), c.hr);
    EXPECT_EQ(vt, c.vt);
  }
  VARTYPE vt;
  EXPECT_EQ(SafeArrayGetVartype(nullptr, &vt), E_INVALIDARG);
}

// A descriptor and data that a caller lays out itself, with nothing before
// the descriptor and memory the runtime must not free.
TEST(SafeArrayCallersOwn, IsCopiedReadAndClearedButNeverFreed) {
  BSTR texts[2] = {SysAllocString(u"mine"), nullptr};
  SAFEARRAY descriptor{};
  descriptor.cDims = 1;
  // FADF_STATIC marks memory that destruction must leave in place, while FADF_BSTR tells it that
  // the elements are strings to free.
  descriptor.fFeatures = FADF_STATIC | FADF_BSTR;
  descriptor.cbElements = sizeof(BSTR);
  descriptor.pvData = texts;
  // Two elements from index 1 on, so "mine" is element 1.
  descriptor.rgsabound[0] = {2, 1};

  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(SafeArrayCopy(&descriptor, &raw), S_OK);
  Array copy(raw);
  // The static flag is dropped because the copy's memory was allocated. The kind flag is absent,
  // as in the source, so KindOf relies on FADF_BSTR.
  EXPECT_EQ(copy->fFeatures, FADF_BSTR) << "the copy is the runtime's own";
  EXPECT_EQ(KindOf(copy.get()), VT_BSTR);
  LONG first = 1;
  UniqueBstr out;
  ASSERT_EQ(SafeArrayGetElement(copy.get(), &first, out.put()), S_OK);
  EXPECT_EQ(out.view(), u"mine");

  EXPECT_EQ(SafeArrayDestroy(&descriptor), S_OK);  // frees the strings, not the memory
  // The slots are set to null, so the caller's memory holds no pointers to freed strings.
  EXPECT_EQ(texts[0], nullptr);

  // Element size and data pointer are filled in, which leaves the dimension count of zero as the
  // reason for the refusals.
  SAFEARRAY no_dimensions{};
  no_dimensions.cbElements = 4;
  no_dimensions.pvData = texts;
  LONG value = 0;
  EXPECT_EQ(SafeArrayGetElement(&no_dimensions, &first, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayPutElement(&no_dimensions, &first, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayCopy(&no_dimensions, &raw), E_INVALIDARG);
}

// Builds VT_ARRAY | VT_BSTR {"one", "two"} in a variant.
void MakeTextArray(VARIANT* v) {
  VariantInit(v);
  v->vt = VT_ARRAY | VT_BSTR;
  v->parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  const char16_t* texts[] = {u"one", u"two"};
  for (LONG i = 0; i < 2; ++i) {
    UniqueBstr text(texts[i]);
    ASSERT_EQ(SafeArrayPutElement(v->parray, &i, text.get()), S_OK);
  }
}

void ExpectSameTexts(const VARIANT& copy, const VARIANT& source) {
  ASSERT_EQ(copy.vt, source.vt);
  ASSERT_NE(copy.parray, nullptr);
  EXPECT_NE(copy.parray, source.parray);
  const auto* a = static_cast<const BSTR*>(copy.parray->pvData);
  const auto* b = static_cast<const BSTR*>(source.parray->pvData);
  // The pointers must differ while the texts agree, which shows that the strings were duplicated
  // along with the array.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(a[i], b[i]);
    EXPECT_EQ(std::u16string(a[i]), std::u16string(b[i]));
  }
}

TEST(VariantArrays, CopyAndChangeTypeDuplicateTheArray) {
  UniqueVariant source;
  MakeTextArray(&source);
  {
    UniqueVariant copy;
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    ExpectSameTexts(copy, source);
  }
  {
    UniqueVariant copy;
    ASSERT_EQ(VariantChangeType(&copy, &source, 0, VT_ARRAY | VT_BSTR), S_OK);
    ExpectSameTexts(copy, source);
  }
  {
    SAFEARRAY* target = source.parray;
    // A plain VARIANT, because it only refers to the array through target and must not destroy it;
    // source remains the owner.
    VARIANT by_ref;
    VariantInit(&by_ref);
    by_ref.vt = VT_BYREF | VT_ARRAY | VT_BSTR;
    by_ref.pparray = &target;
    UniqueVariant copy;
    // Changing the type follows the reference and duplicates the array behind it, whereas the
    // plain copy below keeps the reference.
    ASSERT_EQ(VariantChangeType(&copy, &by_ref, 0, VT_ARRAY | VT_BSTR), S_OK);
    ExpectSameTexts(copy, source);
    UniqueVariant shallow;  // a reference is copied as the reference
    ASSERT_EQ(VariantCopy(&shallow, &by_ref), S_OK);
    EXPECT_EQ(shallow.pparray, &target);
    // Forgets the borrowed reference, so nothing of it is left for the destructor.
    VariantInit(&shallow);
  }
  {
    UniqueVariant in_place;
    MakeTextArray(&in_place);
    SAFEARRAY* before = in_place.parray;
    // Source and destination are the same variant, so the duplicate has to be complete before the
    // old array is destroyed.
    ASSERT_EQ(VariantChangeType(&in_place, &in_place, 0, VT_ARRAY | VT_BSTR), S_OK);
    EXPECT_NE(in_place.parray, before);
  }
  // A variant with no array behind it copies as one.
  UniqueVariant none, copy;
  none.vt = VT_ARRAY | VT_I4;
  ASSERT_EQ(VariantCopy(&copy, &none), S_OK);
  EXPECT_EQ(copy.vt, VT_ARRAY | VT_I4);
  EXPECT_EQ(copy.parray, nullptr);
}

TEST(VariantArrays, AnArrayHasNoOtherFormAndBadElementKindsAreRefused) {
  UniqueVariant source;
  MakeTextArray(&source);
  struct Case {
    VARTYPE target;
    HRESULT hr;
  };
  // Conversion to a single value is a type mismatch. Another element kind is reported as a bad
  // kind instead, as elements are not converted one by one.
  const Case cases[] = {{VT_BSTR, DISP_E_TYPEMISMATCH}, {VT_I4, DISP_E_TYPEMISMATCH},
                        {VT_BOOL, DISP_E_TYPEMISMATCH}, {VT_R8, DISP_E_TYPEMISMATCH},
                        {VT_ARRAY | VT_I4, DISP_E_BADVARTYPE}};
  for (const Case& c : cases) {
    UniqueVariant dest;
    // The destination starts with a value of its own, so a conversion that clears it before
    // failing would be noticed.
    dest.vt = VT_I2;
    dest.iVal = 7;
    EXPECT_EQ(VariantChangeType(&dest, &source, 0, c.target), c.hr) << c.target;
    EXPECT_EQ(dest.vt, VT_I2) << "unchanged on failure";
  }
  // Combining the flags gives an int, so each entry is cast back to VARTYPE.
  for (const VARTYPE vt : {VARTYPE(VT_ARRAY | VT_EMPTY), VARTYPE(VT_ARRAY | VT_NULL),
                           VARTYPE(VT_ARRAY | 99), VARTYPE(VT_ARRAY | VT_VOID)}) {
    // A plain VARIANT, since clearing it is itself expected to fail. The kind is refused by both
    // calls, whatever the array pointer holds.
    VARIANT odd;
    VariantInit(&odd);
    odd.vt = vt;
    UniqueVariant dest;
    EXPECT_EQ(VariantCopy(&dest, &odd), DISP_E_BADVARTYPE) << vt;
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE) << vt;
  }
}

}  // namespace

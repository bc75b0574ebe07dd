// Arrays of variants nested in each other: copies and clears reach every
// level however deep a caller nests them, never follow references, refuse a
// cycle of arrays, and keep each array alive while a callback runs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "automation/runtime.h"
#include "fake_object.h"
#include "test_support.h"

namespace {

using automation::testing::UniqueVariant;
using automation_testing::FakeCall;
using automation_testing::FakeUnknown;

constexpr size_t kDeep = 100000;

// Moves `*inner` into a new one-element array of variants that `*inner` then holds.
void Wrap(VARIANT* inner) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  ASSERT_NE(array, nullptr);
  std::memcpy(array->pvData, inner, sizeof *inner);
  VariantInit(inner);
  inner->vt = VT_ARRAY | VT_VARIANT;
  inner->parray = array;
}

// `depth` arrays around `innermost`, built from the inside without a copy.
VARIANT Chain(size_t depth, VARIANT innermost) {
  VARIANT v = innermost;
  for (size_t d = 0; d < depth; ++d) Wrap(&v);
  return v;
}

VARIANT Number(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// How many arrays lead to the innermost value, which goes to *innermost.
size_t DepthOf(const VARIANT& v, VARIANT* innermost) {
  size_t depth = 0;
  const VARIANT* at = &v;
  while (at->vt == (VT_ARRAY | VT_VARIANT) && at->parray != nullptr) {
    at = static_cast<const VARIANT*>(at->parray->pvData);
    ++depth;
  }
  *innermost = *at;
  return depth;
}

// Whether two chains share no array.
bool Disjoint(const VARIANT& a, const VARIANT& b) {
  const VARIANT* x = &a;
  const VARIANT* y = &b;
  while (x->vt == (VT_ARRAY | VT_VARIANT) && y->vt == x->vt) {
    if (x->parray == y->parray) return false;
    x = static_cast<const VARIANT*>(x->parray->pvData);
    y = static_cast<const VARIANT*>(y->parray->pvData);
  }
  return true;
}

TEST(NestedArrays, EveryCallReachesEveryLevelOfADeepNesting) {
  struct Case {
    const char* name;
    // Returns the call's status; a copy it makes goes to *copy.
    std::function<HRESULT(VARIANT& source, VARIANT* copy)> run;
    bool copies;
  };
  const Case cases[] = {
      {"VariantCopy", [](VARIANT& s, VARIANT* c) { return VariantCopy(c, &s); }, true},
      {"VariantChangeType",
       [](VARIANT& s, VARIANT* c) { return VariantChangeType(c, &s, 0, s.vt); }, true},
      {"SafeArrayCopy",
       [](VARIANT& s, VARIANT* c) {
         SAFEARRAY* out = nullptr;
         const HRESULT hr = SafeArrayCopy(s.parray, &out);
         if (SUCCEEDED(hr)) {
           c->vt = s.vt;
           c->parray = out;
         }
         return hr;
       },
       true},
      {"SafeArrayGetElement",
       [](VARIANT& s, VARIANT* c) {
         LONG at = 0;
         VARIANT element;
         const HRESULT hr = SafeArrayGetElement(s.parray, &at, &element);
         if (FAILED(hr)) return hr;
         // Wrapped again so that the copy is as deep as the source.
         *c = element;
         Wrap(c);
         return hr;
       },
       true},
      {"VariantClear", [](VARIANT& s, VARIANT*) { return VariantClear(&s); }, false},
      {"SafeArrayDestroy",
       [](VARIANT& s, VARIANT*) {
         const HRESULT hr = SafeArrayDestroy(s.parray);
         if (SUCCEEDED(hr)) VariantInit(&s);
         return hr;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UniqueVariant source;
    *source.put() = Chain(kDeep, Number(7));
    UniqueVariant copy;
    ASSERT_EQ(c.run(source, copy.put()), S_OK);
    VARIANT innermost;
    if (c.copies) {
      EXPECT_EQ(DepthOf(copy, &innermost), kDeep);
      EXPECT_EQ(innermost.vt, VT_I4);
      EXPECT_EQ(innermost.lVal, 7);
      EXPECT_EQ(DepthOf(source, &innermost), kDeep) << "the source is left as it was";
      EXPECT_TRUE(Disjoint(copy, source));
    } else {
      EXPECT_EQ(source.vt, VT_EMPTY);  // and the leak check finds every level freed
    }
  }
}

VARIANT ObjectValue(IUnknown* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = object;
  object->AddRef();
  return v;
}

// A callback deep inside finds every array above it alive and locked, and
// references stay balanced.
TEST(NestedArrays, CallbacksInsideFindTheOuterArraysLocked) {
  FakeUnknown object;
  UniqueVariant source;
  *source.put() = Chain(1000, ObjectValue(&object));
  std::vector<HRESULT> seen;
  object.on_call = [&](FakeCall call) {
    if (call == FakeCall::kAddRef) seen.push_back(SafeArrayDestroy(source.parray));
  };
  {
    UniqueVariant copy;
    ASSERT_EQ(VariantCopy(copy.put(), &source), S_OK);
    EXPECT_EQ(object.refs, 3u);
    object.on_call = [&](FakeCall call) {
      if (call == FakeCall::kRelease) seen.push_back(SafeArrayDestroy(copy.parray));
    };
  }
  EXPECT_EQ(seen, (std::vector<HRESULT>{DISP_E_ARRAYISLOCKED, DISP_E_ARRAYISLOCKED}));
  EXPECT_EQ(object.refs, 2u);
  object.on_call = nullptr;
  ASSERT_EQ(VariantClear(&source), S_OK);
  EXPECT_EQ(object.refs, 1u);
}

// Wide and deep at once: strings and numbers at each of three levels.
TEST(NestedArrays, ACopyOfATreeHasEveryElementOfItsOwn) {
  VARIANT tree;
  VariantInit(&tree);
  tree.vt = VT_BSTR;
  tree.bstrVal = SysAllocString(u"leaf");
  SAFEARRAY* level[3];
  for (int d = 0; d < 3; ++d) {
    level[d] = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    ASSERT_NE(level[d], nullptr);
    auto* cells = static_cast<VARIANT*>(level[d]->pvData);
    cells[0] = Number(d);
    cells[1] = tree;  // the level below, moved in
    cells[2].vt = VT_BSTR;
    cells[2].bstrVal = SysAllocString(u"beside");
    VariantInit(&tree);
    tree.vt = VT_ARRAY | VT_VARIANT;
    tree.parray = level[d];
  }
  UniqueVariant source;
  *source.put() = tree;
  UniqueVariant copy;
  ASSERT_EQ(VariantCopy(copy.put(), &source), S_OK);
  const VARIANT* a = &copy;
  const VARIANT* b = &source;
  for (int d = 2; d >= 0; --d) {
    SCOPED_TRACE(d);
    ASSERT_EQ(a->vt, VT_ARRAY | VT_VARIANT);
    ASSERT_NE(a->parray, b->parray);
    const auto* x = static_cast<const VARIANT*>(a->parray->pvData);
    const auto* y = static_cast<const VARIANT*>(b->parray->pvData);
    EXPECT_EQ(x[0].vt, VT_I4);
    EXPECT_EQ(x[0].lVal, d);
    ASSERT_EQ(x[2].vt, VT_BSTR);
    EXPECT_NE(x[2].bstrVal, y[2].bstrVal);
    EXPECT_EQ(std::u16string(x[2].bstrVal), u"beside");
    a = &x[1];
    b = &y[1];
  }
  ASSERT_EQ(a->vt, VT_BSTR);
  EXPECT_NE(a->bstrVal, b->bstrVal);
  EXPECT_EQ(std::u16string(a->bstrVal), u"leaf");
}

// An element that holds, by value, an array it is itself inside: a copy
// refuses it, a destruction ends.
TEST(NestedArrays, ACycleOfArraysIsRefusedByCopiesAndEndsDestruction) {
  for (const size_t length : {size_t{1}, size_t{2}, size_t{50}}) {
    SCOPED_TRACE(length);
    VARIANT outer = Chain(length, Number(1));
    // The innermost element is made to hold the outermost array.
    VARIANT* innermost = &outer;
    while (innermost->vt == (VT_ARRAY | VT_VARIANT))
      innermost = static_cast<VARIANT*>(innermost->parray->pvData);
    innermost->vt = VT_ARRAY | VT_VARIANT;
    innermost->parray = outer.parray;

    SAFEARRAY* copy = reinterpret_cast<SAFEARRAY*>(1);
    EXPECT_EQ(SafeArrayCopy(outer.parray, &copy), E_INVALIDARG);
    EXPECT_EQ(copy, nullptr);
    UniqueVariant dest;
    EXPECT_EQ(VariantCopy(dest.put(), &outer), E_INVALIDARG);
    EXPECT_EQ(dest.vt, VT_EMPTY);
    EXPECT_EQ(outer.parray->cLocks, 0u) << "every lock taken was let go";
    EXPECT_EQ(VariantClear(&outer), S_OK);
    EXPECT_EQ(outer.vt, VT_EMPTY);
  }
}

// A by-reference element is the caller's pointer: copies keep the pointer
// and clears leave what it points at, even when it points back at the array.
TEST(NestedArrays, ReferencesAreNeverFollowed) {
  UniqueVariant holder;
  *holder.put() = Chain(1, Number(0));
  auto* element = static_cast<VARIANT*>(holder.parray->pvData);
  element->vt = VT_BYREF | VT_VARIANT;
  element->pvarVal = &holder;
  UniqueVariant copy;
  ASSERT_EQ(VariantCopy(copy.put(), &holder), S_OK);
  ASSERT_NE(copy.parray, holder.parray);
  const auto* copied = static_cast<const VARIANT*>(copy.parray->pvData);
  EXPECT_EQ(copied->vt, VT_BYREF | VT_VARIANT);
  EXPECT_EQ(copied->pvarVal, static_cast<VARIANT*>(&holder));
  ASSERT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(holder.vt, VT_ARRAY | VT_VARIANT) << "what the reference points at stays";
}

// A caller's descriptor whose element size is not what its element flags
// say would be read with the wrong stride: every call refuses it.
TEST(NestedArrays, AnElementSizeThatDisagreesWithTheFlagsIsRefused) {
  struct Case {
    USHORT flags;
    ULONG size;
  };
  const Case cases[] = {{FADF_VARIANT, 1}, {FADF_VARIANT, 8}, {FADF_BSTR, 1},
                        {FADF_UNKNOWN, 4}, {FADF_DISPATCH, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SCOPED_TRACE(c.size);
    unsigned char bytes[2] = {7, 7};
    SAFEARRAY descriptor{};
    descriptor.cDims = 1;
    descriptor.fFeatures = FADF_STATIC | c.flags;
    descriptor.cbElements = c.size;
    descriptor.pvData = bytes;
    descriptor.rgsabound[0] = {1, 0};
    SAFEARRAY* copy = nullptr;
    EXPECT_EQ(SafeArrayCopy(&descriptor, &copy), E_INVALIDARG);
    LONG at = 0;
    VARIANT out;
    EXPECT_EQ(SafeArrayGetElement(&descriptor, &at, &out), E_INVALIDARG);
    VARIANT in = Number(3);
    EXPECT_EQ(SafeArrayPutElement(&descriptor, &at, &in), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroy(&descriptor), E_INVALIDARG);
    // Held in a variant of variants, it is refused there too.
    VARIANT outer = Chain(1, Number(0));
    auto* cell = static_cast<VARIANT*>(outer.parray->pvData);
    cell->vt = VT_ARRAY | VT_VARIANT;
    cell->parray = &descriptor;
    UniqueVariant dest;
    EXPECT_EQ(VariantCopy(dest.put(), &outer), E_INVALIDARG);
    VariantInit(cell);
    EXPECT_EQ(VariantClear(&outer), S_OK);
    EXPECT_EQ(bytes[0], 7);
  }
}

}  // namespace

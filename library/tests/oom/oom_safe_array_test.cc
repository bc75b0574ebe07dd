// Out of memory in the runtime's arrays: for each operation, fail allocation
// N for N = 1, 2, ... until it completes. A failing run must answer
// E_OUTOFMEMORY and leave its array and its destination exactly as they were;
// the run that completes must give what a run without failures gives; and
// nothing may leak. Each N runs twice: that allocation alone failing, and it
// and every one after it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../array_values.h"
#include "allocation_failure.h"
#include "tavelind/tavelind.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace oom {
namespace {

using tavelind::Variant;
using tavelind::testing::DescribeValue;
using tavelind::testing::MakeArray;
using tavelind::testing::MakeVector;

// (1 To 3) of variants: a string, a number, and a nested array of strings.
VARIANT Subject() {
  // nested is adopted by the Variant that becomes element 3, so the caller has only the outer
  // array to clear. Its own elements count from 0, while the outer ones count from 1.
  VARIANT nested = MakeVector<Variant>(VT_BSTR, {Variant(u"inner"), Variant(u"")});
  VARIANT outer = MakeVector<Variant>(
      VT_VARIANT, {Variant(u"a string in an array"), Variant(int16_t{3}), Variant::Adopt(nested)}, 1);
  return outer;
}

// Places a copy made into `fresh` into *out on success; a failure must have
// left `fresh` empty.
HRESULT Deliver(HRESULT hr, VARIANT* fresh, VARIANT* out) {
  // A failure that left something in fresh is turned into E_UNEXPECTED, which the test's check for
  // E_OUTOFMEMORY then catches.
  if (FAILED(hr)) return fresh->vt == VT_EMPTY ? hr : E_UNEXPECTED;
  // The old content of out goes only once the operation has succeeded; a failed run must still
  // show it. The struct assignment then hands over ownership, so fresh is not cleared.
  VariantClear(out);
  *out = *fresh;
  return hr;
}

// `levels` one-element arrays of variants around Subject(), each level moved in.
VARIANT NestedSubject(int levels) {
  return tavelind::testing::NestInVariantArrays(Subject(), static_cast<size_t>(levels));
}

// Deeper than the copy's frames that need no memory.
VARIANT DeepSubject() { return NestedSubject(40); }

struct ArrayCall {
  const char* name;
  // Acts on `subject` (a fresh array each run) and may write `out`.
  std::function<HRESULT(VARIANT& subject, VARIANT& out)> run;
  VARIANT (*make)() = Subject;
};

const std::vector<ArrayCall>& Calls() {
  static const std::vector<ArrayCall> all = {
      {"SafeArrayCreate",
       [](VARIANT&, VARIANT& out) {
         SAFEARRAYBOUND bounds[3] = {{2, 0}, {3, -1}, {1, 5}};
         SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 3, bounds);
         if (psa == nullptr) return E_OUTOFMEMORY;
         VARIANT fresh;
         VariantInit(&fresh);
         fresh.vt = VT_ARRAY | VT_VARIANT;
         fresh.parray = psa;
         return Deliver(S_OK, &fresh, &out);
       }},
      {"SafeArrayCopy",
       [](VARIANT& subject, VARIANT& out) {
         SAFEARRAY* copy = reinterpret_cast<SAFEARRAY*>(0x1);
         const HRESULT hr = SafeArrayCopy(subject.parray, &copy);
         if (FAILED(hr)) return copy == nullptr ? hr : E_UNEXPECTED;
         VARIANT fresh;
         VariantInit(&fresh);
         fresh.vt = subject.vt;
         fresh.parray = copy;
         return Deliver(hr, &fresh, &out);
       }},
      {"VariantCopy", [](VARIANT& subject, VARIANT& out) { return VariantCopy(&out, &subject); }},
      {"VariantCopy of arrays nested 40 deep",
       [](VARIANT& subject, VARIANT& out) { return VariantCopy(&out, &subject); }, DeepSubject},
      {"VariantChangeType",
       [](VARIANT& subject, VARIANT& out) { return VariantChangeType(&out, &subject, 0, subject.vt); }},
      {"VariantChangeType through a reference",
       [](VARIANT& subject, VARIANT& out) {
         VARIANT ref;
         VariantInit(&ref);
         ref.vt = VT_BYREF | VT_VARIANT;
         ref.pvarVal = &subject;
         return VariantChangeType(&out, &ref, 0, subject.vt);
       }},
      {"SafeArrayGetElement of a nested array",
       [](VARIANT& subject, VARIANT& out) {
         LONG at = 3;
         VARIANT fresh;
         return Deliver(SafeArrayGetElement(subject.parray, &at, &fresh), &fresh, &out);
       }},
      {"SafeArrayGetElement of a string",
       [](VARIANT& subject, VARIANT& out) {
         LONG at = 1;
         VARIANT fresh;
         return Deliver(SafeArrayGetElement(subject.parray, &at, &fresh), &fresh, &out);
       }},
      {"SafeArrayPutElement of a string",
       [](VARIANT& subject, VARIANT&) {
         VARIANT text;
         VariantInit(&text);
         text.vt = VT_BSTR;
         text.bstrVal = SysAllocString(u"replaces the number");
         if (text.bstrVal == nullptr) return E_OUTOFMEMORY;
         LONG at = 2;
         const HRESULT hr = SafeArrayPutElement(subject.parray, &at, &text);
         VariantClear(&text);
         return hr;
       }},
      {"SafeArrayPutElement of an array",
       [](VARIANT& subject, VARIANT&) {
         LONG at = 1;
         return SafeArrayPutElement(subject.parray, &at, &subject);  // itself, by value
       }},
      {"SafeArrayPutElement into an array of strings",
       [](VARIANT& subject, VARIANT&) {
         LONG at = 3;
         VARIANT nested;
         HRESULT hr = SafeArrayGetElement(subject.parray, &at, &nested);  // counted too
         if (FAILED(hr)) return hr;
         BSTR text = SysAllocString(u"a new element");
         LONG first = 0;
         if (text == nullptr) {
           hr = E_OUTOFMEMORY;
         } else {
           hr = SafeArrayPutElement(nested.parray, &first, text);
           SysFreeString(text);
         }
         if (SUCCEEDED(hr)) hr = SafeArrayPutElement(subject.parray, &at, &nested);
         VariantClear(&nested);
         return hr;
       }},
  };
  return all;
}

struct Result {
  HRESULT hr;
  std::string subject, out;
};

Result RunOnce(const ArrayCall& call, long fail_at, bool persistent, bool* injected) {
  VARIANT subject = call.make();
  const Variant previous(u"previous");
  VARIANT out;
  VariantInit(&out);
  (void)VariantCopy(&out, &previous.raw());  // before any failure is armed
  if (fail_at > 0) Arm(fail_at, persistent);
  const HRESULT hr = call.run(subject, out);
  Disarm();
  *injected = fail_at > 0 && Injected();
  Result result{hr, DescribeValue(subject), DescribeValue(out)};
  VariantClear(&subject);
  VariantClear(&out);
  return result;
}

class ArrayOutOfMemory : public ::testing::TestWithParam<size_t> {};

TEST_P(ArrayOutOfMemory, FailsCleanlyAtEveryAllocation) {
  const ArrayCall& call = Calls()[GetParam()];
  bool injected = false;
  const Result reference = RunOnce(call, 0, false, &injected);
  ASSERT_EQ(reference.hr, S_OK);
  VARIANT untouched = call.make();
  const std::string before = DescribeValue(untouched);
  VariantClear(&untouched);
  const std::string previous = "\"previous\"";
  for (bool persistent : {false, true}) {
    long n = 1;
    for (;; ++n) {
      ASSERT_LT(n, 10000) << "no end in sight";
      SCOPED_TRACE((persistent ? "every allocation from N on fails, N = " : "allocation N fails, N = ") +
                   std::to_string(n));
      const Result r = RunOnce(call, n, persistent, &injected);
      if (!injected) {
        EXPECT_EQ(r.hr, reference.hr);
        EXPECT_EQ(r.subject, reference.subject);
        EXPECT_EQ(r.out, reference.out);
        break;
      }
      EXPECT_EQ(r.hr, E_OUTOFMEMORY);
      EXPECT_EQ(r.subject, before);
      EXPECT_EQ(r.out, previous);
    }
    std::printf("%s, %s: N = 1 to %ld\n", call.name, persistent ? "persistent" : "single", n);
    EXPECT_GT(n, 1) << "the operation allocated nothing";
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "memory leaked (see the report above)";
#endif
}

// Destruction cannot fail: arrays nested as deep as a store keeps them, and
// up to 32 deep (the subject is two deep itself), are destroyed with every
// allocation failing, and nothing leaks.
TEST(ArrayOutOfMemory, DestroyingNestedArraysNeedsNoMemory) {
  for (const int levels : {14, 30}) {
    SCOPED_TRACE(levels);
    VARIANT subject = NestedSubject(levels);
    Arm(1, true);
    const HRESULT hr = VariantClear(&subject);
    Disarm();
    EXPECT_EQ(hr, S_OK);
    EXPECT_FALSE(Injected()) << "an allocation was asked for";
    EXPECT_EQ(subject.vt, VT_EMPTY);
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "memory leaked (see the report above)";
#endif
}

INSTANTIATE_TEST_SUITE_P(Operations, ArrayOutOfMemory, ::testing::Range<size_t>(0, Calls().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           // Test names allow no spaces, so only letters and digits are kept:
                           // "SafeArrayGetElement of a string" becomes
                           // "SafeArrayGetElementofastring". Names must still differ after that.
                           for (char c : std::string(Calls()[info.param].name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace
}  // namespace oom

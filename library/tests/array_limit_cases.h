// Arrays at and past what a store file keeps, for the tests of the store,
// its faces and its files: each made fresh by a call, as a raw VARIANT that
// the taker clears.
#ifndef TAVELIND_TESTS_ARRAY_LIMIT_CASES_H_
#define TAVELIND_TESTS_ARRAY_LIMIT_CASES_H_

#include <cstdint>
#include <cstring>
#include <vector>

#include "array_values.h"
#include "tavelind/port.h"

namespace tavelind::testing {

// `depth` one-element arrays of variants around the number 7.
inline VARIANT Nested(size_t depth) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = 7;
  return NestInVariantArrays(v, depth);
}

// An array with no element (or one per cell when every count is 1) of the
// given dimensions.
inline VARIANT Shaped(VARTYPE element, std::vector<SAFEARRAYBOUND> bounds) {
  return MakeArray<VARIANT>(element, std::move(bounds), {});
}

inline std::vector<SAFEARRAYBOUND> Ones(size_t dimensions) {
  return std::vector<SAFEARRAYBOUND>(dimensions, SAFEARRAYBOUND{1, 0});
}

// An array made of `own` elements in a variant that says `said`.
inline VARIANT Mislabelled(VARTYPE said, VARTYPE own) {
  VARIANT v;
  VariantInit(&v);
  v.parray = SafeArrayCreateVector(own, 0, 2);
  if (v.parray == nullptr) return v;
  if (own == VT_I4 || own == VT_INT) static_cast<int32_t*>(v.parray->pvData)[1] = 7;
  v.vt = static_cast<VARTYPE>(VT_ARRAY | said);
  return v;
}

// A one-element array of variants whose element refers, by reference, to
// *holder, which holds the array.
inline void ReferringBack(VARIANT* holder) {
  VariantInit(holder);
  holder->vt = VT_ARRAY | VT_VARIANT;
  holder->parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  auto* element = static_cast<VARIANT*>(holder->parray->pvData);
  element->vt = VT_BYREF | VT_VARIANT;
  element->pvarVal = holder;
}

// A caller's descriptor of two numbers whose upper bound is past the last
// index a LONG reaches; the runtime never frees it.
inline VARIANT PastTheLastIndex() {
  static int32_t cells[2];
  static SAFEARRAY descriptor;
  descriptor = SAFEARRAY{};
  descriptor.cDims = 1;
  descriptor.fFeatures = FADF_STATIC;
  descriptor.cbElements = sizeof(int32_t);
  descriptor.pvData = cells;
  descriptor.rgsabound[0] = {2, INT32_MAX};
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = &descriptor;
  return v;
}

struct ArrayLimitCase {
  const char* label;
  VARIANT (*make)();
};

// What the store refuses: each past one limit, or its kind not its elements'.
inline const std::vector<ArrayLimitCase>& PastTheLimits() {
  static const std::vector<ArrayLimitCase> cases = {
      {"arrays nested 100 000 deep", [] { return Nested(100000); }},
      {"arrays nested 17 deep", [] { return Nested(17); }},
      {"65 dimensions", [] { return Shaped(VT_I4, Ones(65)); }},
      {"0 x 65 536 x 65 536 elements",
       [] { return Shaped(VT_I4, {{0, 0}, {65536, 0}, {65536, 0}}); }},
      {"0 x 65 536 x 32 769 elements",
       [] { return Shaped(VT_BSTR, {{65536, 0}, {0, 0}, {32769, 0}}); }},
      {"an upper bound past 2147483647", PastTheLastIndex},
      {"strings over numbers", [] { return Mislabelled(VT_BSTR, VT_I4); }},
      {"variants over bytes", [] { return Mislabelled(VT_VARIANT, VT_UI1); }},
      {"numbers over variants", [] { return Mislabelled(VT_I4, VT_VARIANT); }},
      {"objects over strings", [] { return Mislabelled(VT_UNKNOWN, VT_BSTR); }},
      {"INT over I4", [] { return Mislabelled(VT_INT, VT_I4); }},
  };
  return cases;
}

// What the store keeps, each at one limit.
inline const std::vector<ArrayLimitCase>& AtTheLimits() {
  static const std::vector<ArrayLimitCase> cases = {
      {"arrays nested 16 deep", [] { return Nested(16); }},
      {"64 dimensions", [] { return Shaped(VT_I4, Ones(64)); }},
      {"0 x 65 536 x 32 768 elements",
       [] { return Shaped(VT_I4, {{0, 0}, {65536, 0}, {32768, 0}}); }},
      {"an upper bound of 2147483647", [] { return Shaped(VT_R8, {{1, INT32_MAX}}); }},
      {"a lower bound of -2147483648", [] { return Shaped(VT_UI1, {{3, INT32_MIN}}); }},
  };
  return cases;
}

}  // namespace tavelind::testing

#endif  // TAVELIND_TESTS_ARRAY_LIMIT_CASES_H_

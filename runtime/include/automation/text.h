// The text forms automation shares: names match without regard to ASCII
// letter case (nothing else is folded), and a GUID's text is
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
#ifndef AUTOMATION_TEXT_H_
#define AUTOMATION_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/runtime.h"

namespace automation {

constexpr char32_t AsciiLower(char32_t c) noexcept {
  return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

// Code units are compared one by one, so two texts of different unit types
// match only where both are ASCII or both are the same units.
template <class A, class B>
constexpr bool EqualsAsciiNoCase(std::basic_string_view<A> a, std::basic_string_view<B> b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (AsciiLower(static_cast<char32_t>(a[k])) != AsciiLower(static_cast<char32_t>(b[k])))
      return false;
  return true;
}
constexpr bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept {
  return EqualsAsciiNoCase<char, char>(a, b);
}
// Null-terminated names; a null name matches nothing.
inline bool EqualsAsciiNoCase(const OLECHAR* a, const OLECHAR* b) noexcept {
  if (a == nullptr || b == nullptr) return false;
  return EqualsAsciiNoCase(std::basic_string_view<OLECHAR>(a), std::basic_string_view<OLECHAR>(b));
}

inline std::string GuidText(const GUID& guid) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(38);
  const auto hex = [&](uint64_t value, int digits) {
    for (int k = digits - 1; k >= 0; --k) s += kHex[(value >> (4 * k)) & 0xF];
  };
  s += '{';
  hex(guid.Data1, 8);
  s += '-';
  hex(guid.Data2, 4);
  s += '-';
  hex(guid.Data3, 4);
  s += '-';
  hex(guid.Data4[0], 2);
  hex(guid.Data4[1], 2);
  s += '-';
  for (int k = 2; k < 8; ++k) hex(guid.Data4[k], 2);
  s += '}';
  return s;
}

}  // namespace automation

#endif  // AUTOMATION_TEXT_H_

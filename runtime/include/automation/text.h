// The text forms automation shares: names match without regard to ASCII
// letter case (nothing else is folded), a GUID's text is
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal, and
// UTF-16 and UTF-8 convert into each other.
#ifndef AUTOMATION_TEXT_H_
#define AUTOMATION_TEXT_H_

// C++ alone; a C file that includes it gets the runtime's functions.
#ifndef __cplusplus
#include "automation/runtime.h"
#else

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Appends the UTF-8 of `text` to *out. A lone surrogate becomes U+FFFD, or,
// when `lone_at` is given, stops the conversion: false, its index in *lone_at.
inline bool AppendUtf8(std::u16string_view text, std::string* out,
                       std::size_t* lone_at = nullptr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (lone_at != nullptr) {
        *lone_at = i;
        return false;
      }
      c = 0xFFFD;
    }
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (c >> 18));
      *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// Unpaired surrogates become U+FFFD.
inline std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  AppendUtf8(text, &out);
  return out;
}

// The UTF-8 of `text`; nullopt when it holds a lone surrogate, whose index
// is then in *lone_at.
inline std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text,
                                                    std::size_t* lone_at) {
  std::string out;
  out.reserve(text.size());
  if (!AppendUtf8(text, &out, lone_at)) return std::nullopt;
  return out;
}

// Appends the UTF-16 of `text` to *out; malformed input becomes U+FFFD.
inline void AppendUtf16(std::string_view text, std::u16string* out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c;
    std::size_t n;
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
    else { *out += u'\uFFFD'; ++i; continue; }
    if (i + n > text.size()) { *out += u'\uFFFD'; break; }
    bool ok = true;
    for (std::size_t k = 1; k < n; ++k) {
      const auto cb = static_cast<unsigned char>(text[i + k]);
      if ((cb & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (cb & 0x3F);
    }
    constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      *out += u'\uFFFD';
      i += ok ? n : 1;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      *out += static_cast<char16_t>(0xD800 + (c >> 10));
      *out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *out += static_cast<char16_t>(c);
    }
    i += n;
  }
}

// Malformed input becomes U+FFFD.
inline std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  AppendUtf16(text, &out);
  return out;
}

}  // namespace automation

#endif  // __cplusplus

#endif  // AUTOMATION_TEXT_H_

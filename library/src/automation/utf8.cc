/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Widening accepts any input and marks
 * what it cannot decode, while narrowing gives up at the first unpaired surrogate and reports its
 * index.
 */
#include "utf8.h"

namespace tavelind::automation {
namespace {

// The length of the well-formed sequence at the start of `s` and its code
// point; 0 when there is none.
size_t DecodeOne(std::string_view s, char32_t* cp) {
  // Needs a non-empty `s`, which the caller's loop ensures. The cast matters where char is signed:
  // bytes from 0x80 up would compare as negative.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return *cp = lead, 1;
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // `least` refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  // Surrogates and values past U+10FFFF are refused too.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return length;
}

}  // namespace

std::u16string WidenUtf8(std::string_view utf8) {
  std::u16string text;
  text.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t cp = 0;
    size_t used = DecodeOne(utf8, &cp);
    // Skipping a single byte lets decoding pick up again at the next one: E2 82 41 gives U+FFFD
    // twice, then "A".
    if (used == 0) cp = 0xFFFD, used = 1;
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200,
      // giving D83D DE00.
      text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(cp);
    }
    utf8.remove_prefix(used);
  }
  return text;
}

std::optional<std::string> NarrowToUtf8(std::u16string_view utf16, size_t* bad_at) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      const bool pair = cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
                        utf16[i + 1] <= 0xDFFF;
      if (!pair) {
        *bad_at = i;
        return std::nullopt;
      }
      // The increment consumes the low half here, so the loop goes on after the pair.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace tavelind::automation

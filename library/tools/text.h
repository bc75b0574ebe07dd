// Text helpers of the command: UTF-8 and UTF-16, places in a text, and the
// decimal forms of the store's number kinds.
#ifndef TAVELIND_TOOLS_TEXT_H_
#define TAVELIND_TOOLS_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tavelind_tool {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, as it has no UTF-8 form.
std::string ToUtf8(std::u16string_view text);
// UTF-8 (already checked as well formed) to UTF-16.
std::u16string ToUtf16(std::string_view text);

// A 1-based line and column (in characters) of a byte offset into `text`.
struct TextPlace {
  uint64_t line = 1;
  uint64_t column = 1;
};
TextPlace PlaceOf(std::string_view text, uint64_t offset);

// Currency held as the amount times 10 000: "1.5", "-0.0001", "3".
std::string CurrencyText(int64_t scaled);
// A decimal's 96-bit mantissa, scale and sign as held: "-12.50".
std::string DecimalText(uint8_t scale, uint8_t sign, uint32_t hi32, uint64_t lo64);
// Days since 1899-12-30 as "YYYY-MM-DDTHH:MM:SS[.mmm]" (`between` between date
// and time); empty when the date has no such form (not finite, or outside
// the years 100 to 9999).
std::string DateText(double days, char between);
// A string quoted as in JSON, cut after `limit` characters with "...".
std::string Quoted(std::string_view utf8, size_t limit);

}  // namespace tavelind_tool

#endif  // TAVELIND_TOOLS_TEXT_H_

/*
 * Turns stored text and numbers into readable strings, and converts between UTF-8 and UTF-16.
 * Currency and decimal values share one digit routine that places the point, and dates go through
 * a day-count conversion to a calendar date. The UTF-8 functions recognise character starts by
 * their lead bytes, so columns and cut-off limits count characters and not bytes. The functions
 * keep no state between calls.
 */
#include "text.h"

#include <cmath>
#include <cstdio>

namespace tavelind_tool {
namespace {

// The code point picks a length of one to four bytes; each byte after the first carries six bits
// under the marker 0x80. U+20AC takes three: 0xE2, 0x82, 0xAC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Division truncates toward zero, so a negative z is shifted first to round the era down and
  // keep the day of era within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

// Digits of an unsigned magnitude with `scale` of them after the point,
// trailing zeros of the fraction kept.
std::string ScaledDigits(unsigned __int128 magnitude, unsigned scale) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (scale == 0) return digits;
  // Pads so that a digit always stands before the point: 5 at scale 4 becomes "00005", then
  // "0.0005".
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  digits.insert(digits.size() - scale, 1, '.');
  return digits;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // A pair carries ten bits in each half: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone decides the length, which is why the text must be well formed
    // beforehand; the loop below still stops at the end of the text.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F
                                                                               : lead & 0x07;
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

TextPlace PlaceOf(std::string_view text, uint64_t offset) {
  TextPlace place;
  const size_t end = offset < text.size() ? static_cast<size_t>(offset) : text.size();
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else if (!IsContinuation(static_cast<unsigned char>(text[i]))) {
      ++place.column;
    }
  }
  return place;
}

std::string CurrencyText(int64_t scaled) {
  const bool negative = scaled < 0;
  // Negating as unsigned also works for the smallest int64_t, whose magnitude has no signed form.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : scaled;
  // Scale 4 guarantees a point, which stops the trimming before whole digits: 100000 goes from
  // "10.0000" to "10." to "10".
  std::string text = ScaledDigits(magnitude, 4);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return negative ? "-" + text : text;
}

std::string DecimalText(uint8_t scale, uint8_t sign, uint32_t hi32, uint64_t lo64) {
  const unsigned __int128 mantissa = (static_cast<unsigned __int128>(hi32) << 64) | lo64;
  const std::string digits = ScaledDigits(mantissa, scale);
  return (sign & 0x80) != 0 ? "-" + digits : digits;
}

std::string DateText(double days, char between) {
  // 0100-01-01 and 9999-12-31, the range the date kind is meant for.
  if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0) return {};
  double whole = std::trunc(days);
  // The fraction counts forward within the day even for negative dates: -1.25 is day -1 at 06:00,
  // so 1899-12-29T06:00:00.
  int64_t ms = std::llround(std::fabs(days - whole) * 86400000.0);
  if (ms >= 86400000) {  // rounded up to the next midnight
    ms -= 86400000;
    whole += 1;
  }
  int64_t year;
  unsigned month, day;
  // 1899-12-30 is 25 569 days before 1970-01-01.
  CivilFromDays(static_cast<int64_t>(whole) - 25569, year, month, day);
  char text[40];
  const int seconds = static_cast<int>(ms / 1000);
  int n = std::snprintf(text, sizeof text, "%04lld-%02u-%02u%c%02d:%02d:%02d",
                        static_cast<long long>(year), month, day, between, seconds / 3600,
                        seconds / 60 % 60, seconds % 60);
  if (ms % 1000 != 0) std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms % 1000));
  return text;
}

std::string Quoted(std::string_view utf8, size_t limit) {
  std::string out = "\"";
  size_t characters = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The limit is tested at a character's first byte, so a cut never splits a character. With
    // limit 2, abc becomes "ab...", while ab stays whole.
    if (!IsContinuation(c) && characters++ == limit) {
      out += "...";
      break;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace tavelind_tool

/*
 * Converts store texts between UTF-16 and UTF-8 through the automation helpers, and decodes JSON
 * escapes itself, passing the plain bytes between them on in whole runs.
 */
#include "json_text.h"

#include "automation/text.h"

namespace tavelind::persist {

bool ToUtf8(std::u16string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  size_t lone_at = 0;
  return ::automation::AppendUtf8(text, out, &lone_at);
}

void FromUtf8(std::string_view text, std::u16string* out) {
  out->clear();
  out->reserve(text.size());
  ::automation::AppendUtf16(text, out);
}

namespace {

char16_t HexUnit(std::string_view digits) {
  char16_t unit = 0;
  for (char c : digits) {
    // Letters sort after '9' in ASCII, and | 0x20 folds upper case to lower: 'E' becomes 'e', 4 +
    // 10 = 14.
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    unit = static_cast<char16_t>(unit << 4 | digit);
  }
  return unit;
}

char16_t Unescaped(char c) {
  switch (c) {
    case 'b': return u'\b';
    case 'f': return u'\f';
    case 'n': return u'\n';
    case 'r': return u'\r';
    case 't': return u'\t';
    default: return static_cast<char16_t>(c);  // '"', '\\', '/'
  }
}

}  // namespace

void FromJsonString(std::string_view written, std::u16string* out) {
  out->clear();
  out->reserve(written.size());
  size_t run = 0;  // where the bytes not yet converted begin
  size_t i = 0;
  while (i < written.size()) {
    if (written[i] != '\\') {
      ++i;
      continue;
    }
    ::automation::AppendUtf16(written.substr(run, i - run), out);
    if (written[i + 1] == 'u') {
      out->push_back(HexUnit(written.substr(i + 2, 4)));
      i += 6;
    } else {
      out->push_back(Unescaped(written[i + 1]));
      i += 2;
    }
    run = i;
  }
  ::automation::AppendUtf16(written.substr(run), out);
}

}  // namespace tavelind::persist

/*
 * Converts GUIDs between their braced text and the binary structure. One template parses both
 * narrow and UTF-16 text, so registry records and caller strings follow the same rules, while the
 * exported functions add null checks and result codes.
 */
#include "guid_text.h"

#include "automation/runtime.h"

namespace automation::internal {

namespace {

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

template <typename Char>
bool Parse(std::basic_string_view<Char> text, GUID* out) {
  // {8-4-4-4-12}: 38 characters.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  // Needs no initial value: the even nibble of each pair assigns the byte and the odd one is ORed
  // in, so "3F" gives 0x30, then 0x3F.
  uint8_t bytes[16];
  size_t pos = 1;
  int nibbles = 0;
  for (int group : {8, 4, 4, 4, 12}) {
    for (int k = 0; k < group; ++k, ++pos, ++nibbles) {
      const int v = HexValue(static_cast<char32_t>(text[pos]));
      if (v < 0) return false;
      if (nibbles % 2 == 0) bytes[nibbles / 2] = static_cast<uint8_t>(v << 4);
      else bytes[nibbles / 2] |= static_cast<uint8_t>(v);
    }
    // The groups end at positions 9, 14, 19 and 24, where a dash must stand, and at 37, the
    // closing brace already checked.
    if (pos != 37 && text[pos++] != '-') return false;
  }
  GUID g;
  g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
            bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int k = 0; k < 8; ++k) g.Data4[k] = bytes[8 + k];
  *out = g;
  return true;
}

}  // namespace

bool ParseGuid(std::string_view text, GUID* out) { return Parse(text, out); }
bool ParseGuid(std::u16string_view text, GUID* out) { return Parse(text, out); }

}  // namespace automation::internal

extern "C" {

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out) {
  if (text == nullptr || out == nullptr) return E_INVALIDARG;
  if (!automation::internal::ParseGuid(std::u16string_view(text), out)) return CO_E_CLASSSTRING;
  return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR out, int capacity) {
  if (out == nullptr) return 0;
  const std::string text = automation::GuidText(guid);
  // The capacity counts the terminator, so 38 characters need 39; a smaller buffer is left
  // untouched.
  if (capacity < static_cast<int>(text.size()) + 1) return 0;
  for (size_t k = 0; k < text.size(); ++k) out[k] = static_cast<OLECHAR>(text[k]);
  out[text.size()] = u'\0';
  return static_cast<int>(text.size()) + 1;
}

}  // extern "C"

/*
 * Both conversions overwrite the caller's string, reserving one output unit per input unit, which
 * is exact for ASCII; other text may grow it.
 */
#include "json_text.h"

#include "automation/text.h"

namespace tavelind::persist {

bool ToUtf8(std::u16string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  // Required by the call but dropped here: callers learn only that a lone surrogate exists, not
  // where.
  size_t lone_at = 0;
  return ::automation::AppendUtf8(text, out, &lone_at);
}

void FromUtf8(std::string_view text, std::u16string* out) {
  out->clear();
  out->reserve(text.size());
  ::automation::AppendUtf16(text, out);
}

}  // namespace tavelind::persist

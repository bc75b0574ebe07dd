// UTF-16 <-> UTF-8 for the runtime's own text (registry file, standard error).
#ifndef AUTOMATION_SRC_UTF_H_
#define AUTOMATION_SRC_UTF_H_

#include <string>
#include <string_view>

#include "automation/types.h"

namespace automation::internal {

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
inline std::string Utf16ToUtf8(const OLECHAR* text) {
  return text == nullptr ? std::string() : Utf16ToUtf8(std::u16string_view(text));
}
// Malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_UTF_H_

// UTF-16 <-> UTF-8 for the runtime's own text (registry file, standard error).
#ifndef AUTOMATION_SRC_UTF_H_
#define AUTOMATION_SRC_UTF_H_

#include <string>

#include "automation/text.h"

namespace automation::internal {

using automation::Utf16ToUtf8;
using automation::Utf8ToUtf16;
inline std::string Utf16ToUtf8(const OLECHAR* text) {
  return text == nullptr ? std::string() : Utf16ToUtf8(std::u16string_view(text));
}

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_UTF_H_

// UTF-8 and UTF-16 at the automation boundary: the library's texts (JSON,
// error messages) are UTF-8, automation strings UTF-16.
#ifndef TAVELIND_SRC_AUTOMATION_UTF8_H_
#define TAVELIND_SRC_AUTOMATION_UTF8_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavelind::automation {

// Each byte that starts no well-formed sequence becomes U+FFFD.
std::u16string WidenUtf8(std::string_view utf8);

// The UTF-8 of `utf16`; nullopt when it holds a lone surrogate, whose
// position is then in *bad_at.
std::optional<std::string> NarrowToUtf8(std::u16string_view utf16, size_t* bad_at);

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_UTF8_H_

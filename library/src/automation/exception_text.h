// The description a failing slot leaves for Invoke's EXCEPINFO: what its
// status alone cannot say (which file, what was wrong there). One per
// thread; Invoke clears it before each call and takes it after a failed one,
// so a text never outlives the call that left it.
#ifndef TAVELIND_SRC_AUTOMATION_EXCEPTION_TEXT_H_
#define TAVELIND_SRC_AUTOMATION_EXCEPTION_TEXT_H_

#include <string>
#include <string_view>

namespace tavelind::automation {

// `utf8` may hold bytes that are not UTF-8 (a file name): each becomes U+FFFD.
void SetExceptionText(std::string_view utf8) noexcept;
void SetExceptionText(std::u16string_view text) noexcept;
void ClearExceptionText() noexcept;
// The text left since the last clear, empty when none; clears it.
std::u16string TakeExceptionText() noexcept;

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_EXCEPTION_TEXT_H_

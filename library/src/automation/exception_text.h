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

namespace exception_text_detail {
// Whether this thread's text may be set: a plain flag, read in line by every
// Invoke, so that the common case is one load and no call.
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
extern constinit thread_local bool t_has_text;
void Clear() noexcept;
}  // namespace exception_text_detail

inline void ClearExceptionText() noexcept {
  if (exception_text_detail::t_has_text) [[unlikely]]
    exception_text_detail::Clear();
}
// The text left since the last clear, empty when none; clears it.
std::u16string TakeExceptionText() noexcept;

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_EXCEPTION_TEXT_H_

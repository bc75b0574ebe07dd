#include "exception_text.h"

#include <new>
#include <utility>

#include "automation/text.h"

namespace tavelind::automation {
namespace {

thread_local std::u16string g_text;
// Whether g_text may hold a text: a plain flag that Invoke reads on every
// call, so that the common case never touches the string.
#if defined(__ELF__)
// The initial-exec model makes that read one load, not a call.
[[gnu::tls_model("initial-exec")]]
#endif
thread_local constinit bool g_has_text = false;

}  // namespace

void SetExceptionText(std::string_view utf8) noexcept {
  try {
    g_text = ::automation::Utf8ToUtf16(utf8);
    g_has_text = !g_text.empty();
  } catch (const std::bad_alloc&) {
    g_text.clear();  // the status's own description serves instead
    g_has_text = false;
  }
}

void SetExceptionText(std::u16string_view text) noexcept {
  try {
    g_text.assign(text);
    g_has_text = !g_text.empty();
  } catch (const std::bad_alloc&) {
    g_text.clear();
    g_has_text = false;
  }
}

void ClearExceptionText() noexcept {
  if (!g_has_text) return;
  g_text.clear();
  g_has_text = false;
}

std::u16string TakeExceptionText() noexcept {
  if (!g_has_text) return {};
  g_has_text = false;
  return std::exchange(g_text, std::u16string());
}

}  // namespace tavelind::automation

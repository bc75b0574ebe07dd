#include "exception_text.h"

#include <new>
#include <utility>

#include "automation/text.h"

namespace tavelind::automation {
namespace {

thread_local std::u16string g_text;

}  // namespace

// Whether g_text may hold a text.
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
constinit thread_local bool exception_text_detail::t_has_text = false;
using exception_text_detail::t_has_text;

void SetExceptionText(std::string_view utf8) noexcept {
  try {
    g_text = ::automation::Utf8ToUtf16(utf8);
    t_has_text = !g_text.empty();
  } catch (const std::bad_alloc&) {
    g_text.clear();  // the status's own description serves instead
    t_has_text = false;
  }
}

void SetExceptionText(std::u16string_view text) noexcept {
  try {
    g_text.assign(text);
    t_has_text = !g_text.empty();
  } catch (const std::bad_alloc&) {
    g_text.clear();
    t_has_text = false;
  }
}

void exception_text_detail::Clear() noexcept {
  g_text.clear();
  t_has_text = false;
}

std::u16string TakeExceptionText() noexcept {
  if (!t_has_text) return {};
  t_has_text = false;
  return std::exchange(g_text, std::u16string());
}

}  // namespace tavelind::automation

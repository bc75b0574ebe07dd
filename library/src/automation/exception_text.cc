#include "exception_text.h"

#include <new>
#include <utility>

#include "automation/text.h"

namespace tavelind::automation {
namespace {

thread_local std::u16string g_text;

}  // namespace

void SetExceptionText(std::string_view utf8) noexcept {
  try {
    g_text = ::automation::Utf8ToUtf16(utf8);
  } catch (const std::bad_alloc&) {
    g_text.clear();  // the status's own description serves instead
  }
}

void ClearExceptionText() noexcept { g_text.clear(); }

std::u16string TakeExceptionText() noexcept { return std::exchange(g_text, std::u16string()); }

}  // namespace tavelind::automation

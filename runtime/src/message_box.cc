// The message box: shown by an installed presenter, or written to standard
// error as one UTF-8 line so that nothing ever waits for input.
#include <cstdio>
#include <string>

#include "automation/runtime.h"
#include "utf.h"

namespace {

// One user-interface thread owns the presenter, as the apartment model says.
AutomationMessageBoxPresenter g_presenter = nullptr;
void* g_context = nullptr;

int WriteToStandardError(const OLECHAR* text) {
  std::string line = "错误: ";
  line += automation::internal::Utf16ToUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return IDOK;
}

}  // namespace

extern "C" {

// A box that cannot be shown (memory ran out, a presenter failed) answers 0,
// the classic "no box" answer; nothing escapes to a C caller.
int MessageBoxW(HWND, const OLECHAR* text, const OLECHAR* caption, UINT style) {
  try {
    if (g_presenter != nullptr) return g_presenter(g_context, text, caption, style);
    return WriteToStandardError(text);
  } catch (...) {
    return 0;
  }
}

AutomationMessageBoxPresenter AutomationSetMessageBoxPresenter(
    AutomationMessageBoxPresenter presenter, void* context, void** previous_context) {
  AutomationMessageBoxPresenter previous = g_presenter;
  if (previous_context != nullptr) *previous_context = g_context;
  g_presenter = presenter;
  g_context = context;
  return previous;
}

}  // extern "C"

// The message box: shown by an installed presenter, or written to standard
// error as one UTF-8 line so that nothing ever waits for input.
#include <cstdio>
#include <string>

#include "automation/runtime.h"
#include "utf.h"

namespace {

// Each thread has its own presenter: a graphical host shows boxes on its own
// user-interface thread, and other threads' boxes must not touch its widgets.
struct Presenter {
  AutomationMessageBoxPresenter show = nullptr;
  void* context = nullptr;
};
thread_local Presenter t_presenter;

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
    // A copy: the presenter may install another while it shows the box.
    const Presenter presenter = t_presenter;
    if (presenter.show != nullptr) return presenter.show(presenter.context, text, caption, style);
    return WriteToStandardError(text);
  } catch (...) {
    return 0;
  }
}

AutomationMessageBoxPresenter AutomationSetMessageBoxPresenter(
    AutomationMessageBoxPresenter presenter, void* context, void** previous_context) {
  const Presenter previous = t_presenter;
  if (previous_context != nullptr) *previous_context = previous.context;
  t_presenter = {presenter, context};
  return previous.show;
}

}  // extern "C"

// Shows the runtime's message boxes as Qt warning boxes.
#ifndef KESTRUM_MESSAGE_BOX_PRESENTER_H_
#define KESTRUM_MESSAGE_BOX_PRESENTER_H_

#include "automation/runtime.h"

namespace kestrum {

// A modal warning box over the active window, with one OK button; the title
// is the caption given, "错误" when none is.
int PresentMessageBox(void* context, const OLECHAR* text, const OLECHAR* caption, UINT style);

// Installs PresentMessageBox for as long as it lives.
class QtMessageBoxPresenter {
 public:
  QtMessageBoxPresenter();
  ~QtMessageBoxPresenter();
  QtMessageBoxPresenter(const QtMessageBoxPresenter&) = delete;
  QtMessageBoxPresenter& operator=(const QtMessageBoxPresenter&) = delete;

 private:
  AutomationMessageBoxPresenter previous_ = nullptr;
  void* previous_context_ = nullptr;
};

}  // namespace kestrum

#endif  // KESTRUM_MESSAGE_BOX_PRESENTER_H_

// A message-box presenter for tests: records every box and answers with a
// chosen button, so that no test ever waits for a user.
#ifndef TAVELIND_TESTS_BOX_RECORDER_H_
#define TAVELIND_TESTS_BOX_RECORDER_H_

#include <string>
#include <vector>

#include "tavelind/port.h"

namespace tavelind::testing {

struct Box {
  std::u16string text;
  std::u16string caption;
  UINT style;
};

class BoxRecorder {
 public:
  explicit BoxRecorder(int answer = IDOK) : answer_(answer) {
    previous_ = AutomationSetMessageBoxPresenter(&Present, this, &previous_context_);
  }
  ~BoxRecorder() { AutomationSetMessageBoxPresenter(previous_, previous_context_, nullptr); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  void set_answer(int answer) { answer_ = answer; }
  const std::vector<Box>& boxes() const { return boxes_; }
  // The texts shown since the last call, and forgets them.
  std::vector<std::u16string> Take() {
    std::vector<std::u16string> texts;
    for (const Box& box : boxes_) texts.push_back(box.text);
    boxes_.clear();
    return texts;
  }

 private:
  static int Present(void* context, const OLECHAR* text, const OLECHAR* caption, UINT style) {
    auto* self = static_cast<BoxRecorder*>(context);
    self->boxes_.push_back({port::FromOle(text), port::FromOle(caption), style});
    return self->answer_;
  }

  int answer_;
  std::vector<Box> boxes_;
  AutomationMessageBoxPresenter previous_ = nullptr;
  void* previous_context_ = nullptr;
};

}  // namespace tavelind::testing

#endif  // TAVELIND_TESTS_BOX_RECORDER_H_

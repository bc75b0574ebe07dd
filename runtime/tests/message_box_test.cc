/*
 * Checks where a message box goes and who picks its answer. Without a presenter, MessageBoxW
 * writes a line to standard error and answers IDOK; with one, it passes text, caption and style to
 * the callback and returns the callback's answer. The presenter and its context are set as a pair
 * for the calling thread, and setting them hands back the previous pair. Tests that install one
 * must therefore put the old pair back before they end, or later tests on the same thread would
 * meet it.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "automation/runtime.h"

namespace {

TEST(MessageBoxTest, WithoutPresenterWritesOneUtf8LineToStandardError) {
  ::testing::internal::CaptureStderr();
  const int answer = MessageBoxW(nullptr, u"请先添加对象类别！", u"错误", MB_OK | MB_ICONEXCLAMATION);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(written, "错误: 请先添加对象类别！\n");
}

// A null caption becomes the default "错误" and a null text becomes empty, so the separator is still
// followed by a space.
TEST(MessageBoxTest, NullTextStillWritesTheLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "错误: \n");
}

struct Shown {
  std::u16string text, caption;
  UINT style;
};

// Copies the strings, so the record stays valid after the call. It answers IDCANCEL because the
// standard path answers IDOK, which shows whose answer came back.
int Record(void* context, const OLECHAR* text, const OLECHAR* caption, UINT style) {
  static_cast<std::vector<Shown>*>(context)->push_back({text, caption, style});
  return IDCANCEL;
}

TEST(MessageBoxTest, PresenterReceivesTheBoxAndChoosesTheAnswer) {
  std::vector<Shown> shown;
  // Starts as a non-null address, so the null found later proves that the call wrote the previous
  // context.
  void* previous_context = &shown;
  const AutomationMessageBoxPresenter previous =
      AutomationSetMessageBoxPresenter(&Record, &shown, &previous_context);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(previous_context, nullptr);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"text", u"错误", 48), IDCANCEL);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"text");
  EXPECT_EQ(shown[0].caption, u"错误");
  EXPECT_EQ(shown[0].style, 48u);

  // Restoring the standard presenter brings the standard-error line back.
  void* context = nullptr;
  // Clearing the presenter returns the pair that was active, which is how a caller can restore it
  // later.
  EXPECT_EQ(AutomationSetMessageBoxPresenter(nullptr, nullptr, &context), &Record);
  EXPECT_EQ(context, &shown);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"again", u"错误", 48), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "错误: again\n");
  // Still 1: the second box did not reach the removed presenter.
  EXPECT_EQ(shown.size(), 1u);
}

}  // namespace

namespace {

int ThrowingPresenter(void*, const OLECHAR*, const OLECHAR*, UINT) { throw std::bad_alloc(); }

// A box that cannot be shown answers 0 and nothing escapes to the caller.
TEST(MessageBoxTest, PresenterThatFailsAnswersNoBox) {
  void* previous_context = nullptr;
  const AutomationMessageBoxPresenter previous =
      AutomationSetMessageBoxPresenter(&ThrowingPresenter, nullptr, &previous_context);
  const int answer = MessageBoxW(nullptr, u"text", u"错误", MB_OK | MB_ICONEXCLAMATION);
  // Restored before the answer is checked, so the throwing presenter is gone whatever the check
  // finds.
  AutomationSetMessageBoxPresenter(previous, previous_context, nullptr);
  EXPECT_EQ(answer, 0);
}

}  // namespace

namespace {

int Count(void* context, const OLECHAR*, const OLECHAR*, UINT) {
  ++*static_cast<int*>(context);
  return IDCANCEL;
}

// What a box on another thread does while this thread has a presenter.
struct OtherThread {
  // No box in these tests answers -1, so it shows when MessageBoxW was never reached.
  int answer = -1;
  std::string written;
  int own_shown = 0;
};

// The thread writes into seen by reference, and join ends it before seen is returned. The calling
// thread is blocked meanwhile, which matters because capturing standard error affects the whole
// process.
OtherThread BoxOnAnotherThread(bool install_own) {
  OtherThread seen;
  std::thread([&] {
    if (install_own) {
      // The previous presenter must be null here although the calling thread has one installed.
      EXPECT_EQ(AutomationSetMessageBoxPresenter(&Count, &seen.own_shown, nullptr), nullptr);
    }
    ::testing::internal::CaptureStderr();
    seen.answer = MessageBoxW(nullptr, u"elsewhere", u"错误", MB_OK);
    seen.written = ::testing::internal::GetCapturedStderr();
    if (install_own) AutomationSetMessageBoxPresenter(nullptr, nullptr, nullptr);
  }).join();
  return seen;
}

// A presenter belongs to the thread that installed it: a host's widgets are
// never touched from another thread.
TEST(MessageBoxTest, PresenterServesOnlyItsOwnThread) {
  int shown_here = 0;
  void* previous_context = nullptr;
  const AutomationMessageBoxPresenter previous =
      AutomationSetMessageBoxPresenter(&Count, &shown_here, &previous_context);

  const OtherThread plain = BoxOnAnotherThread(false);
  EXPECT_EQ(plain.answer, IDOK);
  EXPECT_EQ(plain.written, "错误: elsewhere\n");

  const OtherThread own = BoxOnAnotherThread(true);
  EXPECT_EQ(own.answer, IDCANCEL);
  EXPECT_EQ(own.own_shown, 1);
  EXPECT_EQ(own.written, "");

  // Neither box on the other threads reached this thread's presenter. The next box, shown here,
  // raises the count to 1.
  EXPECT_EQ(shown_here, 0);
  EXPECT_EQ(MessageBoxW(nullptr, u"here", u"错误", MB_OK), IDCANCEL);
  EXPECT_EQ(shown_here, 1);
  EXPECT_EQ(AutomationSetMessageBoxPresenter(previous, previous_context, nullptr), &Count);
}

}  // namespace

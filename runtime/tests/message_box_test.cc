#include <gtest/gtest.h>

#include <new>
#include <string>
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

TEST(MessageBoxTest, NullTextStillWritesTheLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "错误: \n");
}

struct Shown {
  std::u16string text, caption;
  UINT style;
};

int Record(void* context, const OLECHAR* text, const OLECHAR* caption, UINT style) {
  static_cast<std::vector<Shown>*>(context)->push_back({text, caption, style});
  return IDCANCEL;
}

TEST(MessageBoxTest, PresenterReceivesTheBoxAndChoosesTheAnswer) {
  std::vector<Shown> shown;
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
  EXPECT_EQ(AutomationSetMessageBoxPresenter(nullptr, nullptr, &context), &Record);
  EXPECT_EQ(context, &shown);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"again", u"错误", 48), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "错误: again\n");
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
  AutomationSetMessageBoxPresenter(previous, previous_context, nullptr);
  EXPECT_EQ(answer, 0);
}

}  // namespace

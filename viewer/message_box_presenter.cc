/*
 * Puts Qt behind the automation runtime's message boxes: a callback shows the box, and a scoped
 * object swaps it in and puts the previous callback and context back.
 */
#include "message_box_presenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace kestrum {

int PresentMessageBox(void*, const OLECHAR* text, const OLECHAR* caption, UINT) {
  const QString title = caption != nullptr && *caption != u'\0'
                            ? QString::fromUtf16(caption)
                            : QStringLiteral("错误");
  const QString message = text != nullptr ? QString::fromUtf16(text) : QString();
  QMessageBox::warning(QApplication::activeWindow(), title, message, QMessageBox::Ok,
                       QMessageBox::Ok);
  return IDOK;
}

QtMessageBoxPresenter::QtMessageBoxPresenter() {
  previous_ = AutomationSetMessageBoxPresenter(&PresentMessageBox, nullptr, &previous_context_);
}

QtMessageBoxPresenter::~QtMessageBoxPresenter() {
  // Instances must be destroyed in reverse order of creation, or a stale presenter is put back.
  AutomationSetMessageBoxPresenter(previous_, previous_context_, nullptr);
}

}  // namespace kestrum

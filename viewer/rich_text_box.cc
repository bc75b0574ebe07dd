#include "rich_text_box.h"

#include <QEvent>
#include <QTextDocument>

#include "twips.h"

namespace kestrum {

namespace {

// CR LF, a lone CR and a lone LF each end a line.
QString DisplayText(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::StrongFocus);
  setTabChangesFocus(true);
  setLineWrapMode(QTextEdit::FixedPixelWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  document()->setDocumentMargin(kDocumentMargin);
}

void RichTextBox::SetText(const QString& text) {
  text_ = text;
  // Plain text always: the pane shows markup-like text as it is, spaces kept.
  setPlainText(DisplayText(text_));
}

void RichTextBox::SetRightMargin(float twips) {
  right_margin_ = twips;
  ApplyRightMargin();
}

int RichTextBox::WrapPixelsFromLeftEdge() const { return TwipsToPixelsX(right_margin_, *this); }

void RichTextBox::ApplyRightMargin() {
  // With a fixed pixel width the document is that wide and its text ends one
  // document margin inside it; the document starts at the frame's inner edge.
  const int wrap = WrapPixelsFromLeftEdge();
  const int document_width = wrap - frameWidth() + kDocumentMargin;
  setLineWrapColumnOrWidth(qMax(1, document_width));
}

void RichTextBox::changeEvent(QEvent* event) {
  QTextEdit::changeEvent(event);
  if (event->type() == QEvent::StyleChange) ApplyRightMargin();
}

}  // namespace kestrum

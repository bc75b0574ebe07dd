/*
 * Lays a search field over a text pane and uses the pane's own text cursor as the search position:
 * a match becomes the selection, and the next search goes on from there. Typing, Enter and F3 lead
 * to FindNext, which colours the field by the outcome. An event filter on the pane keeps the
 * visible field in its corner when the pane is resized.
 */
#include "find_bar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace kestrum {

FindBar::FindBar(QTextEdit* pane) : QLineEdit(pane), pane_(pane) {
  setObjectName(QStringLiteral("FindBar"));
  setPlaceholderText(QStringLiteral("查找"));
  setClearButtonEnabled(true);
  hide();
  pane_->installEventFilter(this);
  // Typing finds from where the selection starts, so that the match grows
  // in place; Enter moves on.
  connect(this, &QLineEdit::textEdited, this, [this] {
    QTextCursor at = pane_->textCursor();
    at.setPosition(at.selectionStart());
    pane_->setTextCursor(at);
    if (text().isEmpty())
      MarkNotFound(false);
    else
      FindNext();
  });
}

void FindBar::Open() {
  // Resizes of the pane are passed over while the field is hidden, so its place may be out of
  // date.
  Place();
  show();
  raise();
  setFocus(Qt::ShortcutFocusReason);
  selectAll();
}

void FindBar::Close() {
  hide();
  pane_->setFocus(Qt::OtherFocusReason);
}

bool FindBar::FindNext(bool backward) {
  if (text().isEmpty()) return false;
  const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward
                                                  : QTextDocument::FindFlags();
  bool found = pane_->find(text(), flags);
  if (!found) {
    // Round the end: from the other end of the text.
    const QTextCursor before = pane_->textCursor();
    // This drops the user's selection, so the old cursor is put back when the second pass finds
    // nothing either.
    pane_->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    found = pane_->find(text(), flags);
    if (!found) pane_->setTextCursor(before);
  }
  MarkNotFound(!found);
  return found;
}

void FindBar::keyPressEvent(QKeyEvent* event) {
  const bool backward = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
      FindNext(backward);
      return;
    case Qt::Key_Escape:
      Close();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_ && event->type() == QEvent::Resize && isVisible()) Place();
  return QLineEdit::eventFilter(watched, event);
}

void FindBar::Place() {
  const QRect view = pane_->viewport()->geometry();
  const int w = qMin(view.width(), fontMetrics().averageCharWidth() * 28);
  const int h = sizeHint().height();
  // QRect's right() is left + width - 1, hence the + 1: a view 400 wide from x = 0 and a field 150
  // wide give x = 250.
  setGeometry(view.right() + 1 - w, view.top(), w, h);
}

void FindBar::MarkNotFound(bool not_found) {
  // Taken afresh from the pane, so a hit clears the red of an earlier miss.
  QPalette colours = pane_->palette();
  if (not_found) colours.setColor(QPalette::Base, QColor(0xFF, 0xD6, 0xD6));
  setPalette(colours);
  setProperty("notFound", not_found);
}

}  // namespace kestrum

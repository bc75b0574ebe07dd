// RichTextBox: a text pane with a Text property that holds exactly what was
// written (line breaks included) and a right margin, in twips from the pane's
// left edge, at which lines wrap; lines wider than the pane scroll sideways.
#ifndef KESTRUM_RICH_TEXT_BOX_H_
#define KESTRUM_RICH_TEXT_BOX_H_

#include <QString>
#include <QTextEdit>

namespace kestrum {

class RichTextBox : public QTextEdit {
  Q_OBJECT

 public:
  // The space between the frame and the text, on every side.
  static constexpr int kDocumentMargin = 4;

  explicit RichTextBox(QWidget* parent = nullptr);

  QString Text() const { return text_; }
  void SetText(const QString& text);

  float RightMargin() const { return right_margin_; }
  void SetRightMargin(float twips);

  // Where lines wrap, in pixels from the pane's left edge.
  int WrapPixelsFromLeftEdge() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ApplyRightMargin();

  QString text_;
  float right_margin_ = 0;
};

}  // namespace kestrum

#endif  // KESTRUM_RICH_TEXT_BOX_H_

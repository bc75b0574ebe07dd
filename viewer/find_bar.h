// FindBar: a search field that opens over the top right of a text pane,
// finds the text typed into it and selects it in the pane. Enter and F3 find
// the next match, Shift with either the one before; the search goes round
// the end. Escape closes it and gives the focus back to the pane.
#ifndef KESTRUM_FIND_BAR_H_
#define KESTRUM_FIND_BAR_H_

#include <QLineEdit>

class QTextEdit;

namespace kestrum {

class FindBar : public QLineEdit {
  Q_OBJECT

 public:
  explicit FindBar(QTextEdit* pane);

  void Open();
  void Close();
  // Selects the next match (the one before when `backward`); false, with
  // the field marked, when the pane holds none.
  bool FindNext(bool backward = false);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  void MarkNotFound(bool not_found);

  QTextEdit* pane_;
};

}  // namespace kestrum

#endif  // KESTRUM_FIND_BAR_H_

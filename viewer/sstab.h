// SSTab: a tabbed dialog whose tabs stand in rows, a fixed number per row,
// above one page. Qt's tab bar has no rows, so this one widget paints every
// tab and the page frame with the current style and handles the mouse and
// the arrow keys and the wheel over the tabs itself.
#ifndef KESTRUM_SSTAB_H_
#define KESTRUM_SSTAB_H_

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "caption_fit.h"

class QStyleOptionTab;

namespace kestrum {


class SSTab : public QWidget {
  Q_OBJECT

 public:
  // Tab 0 stands at the left of the top row; the last row lies on the page.
  SSTab(int tabs, int tabs_per_row, int tab_height_twips, QWidget* parent = nullptr);

  int Tabs() const { return static_cast<int>(captions_.size()); }
  int TabsPerRow() const { return tabs_per_row_; }
  int Rows() const { return (Tabs() + tabs_per_row_ - 1) / tabs_per_row_; }

  // The tab now shown. Choosing another tab raises Click with the one before.
  int Tab() const { return tab_; }
  void SetTab(int tab);
  // The next tab (by 1) or the one before (by -1), round the end.
  void StepTab(int by);

  QString TabCaption(int tab) const;
  void SetTabCaption(int tab, const QString& caption);

  // Geometry in the widget's own pixels.
  int TabHeight() const;
  QRect TabRect(int tab) const;
  QRect PageRect() const;
  int TabAt(QPoint point) const;  // -1 off every tab
  // Where a tab's caption is drawn, and how it is fitted there.
  QRect CaptionRect(int tab) const;
  FittedCaption CaptionLayout(int tab) const;

 signals:
  void Click(int previous_tab);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void InitTabOption(QStyleOptionTab* option, int tab) const;
  // The caption's room as it is when the tab is (not) selected.
  QRect CaptionRoom(int tab, bool selected) const;
  // FitCaption, kept by what decides it.
  FittedCaption Fit(const QFont& base, const QSize& room, const QString& caption) const;

  QStringList captions_;
  int tabs_per_row_;
  int tab_height_twips_;
  int tab_ = 0;
  int wheel_delta_ = 0;
  mutable QHash<QString, FittedCaption> fitted_;
};

}  // namespace kestrum

#endif  // KESTRUM_SSTAB_H_

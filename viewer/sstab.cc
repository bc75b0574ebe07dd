/*
 * Draws rows of tabs above one page frame and turns mouse, wheel and key input into a choice of
 * tab. The input handlers work out a tab number and hand it to SetTab, which stores it, asks for a
 * repaint and emits Click with the tab left behind. TabRect and PageRect compute the geometry
 * afresh from the widget's size, so painting, hit testing and tooltips agree. CaptionLayout gives
 * a row one font, using the space CaptionRoom measures, and Fit caches the results.
 */
#include "sstab.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QToolTip>
#include <QWheelEvent>

#include "caption_fit.h"
#include "twips.h"

namespace kestrum {

SSTab::SSTab(int tabs, int tabs_per_row, int tab_height_twips, QWidget* parent)
    : QWidget(parent), tabs_per_row_(tabs_per_row), tab_height_twips_(tab_height_twips) {
  // TabRect and Rows divide by the row length, and the stepping code takes remainders by the tab
  // count, so neither may be zero.
  Q_ASSERT(tabs > 0 && tabs_per_row > 0);
  // Tabs() is the length of this list, so filling it is what creates the tabs.
  for (int i = 0; i < tabs; ++i) captions_.append(QStringLiteral("Tab %1").arg(i));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void SSTab::SetTab(int tab) {
  // Choosing the current tab again, or one out of range, emits no Click.
  if (tab < 0 || tab >= Tabs() || tab == tab_) return;
  const int previous = tab_;
  // The new tab is stored before Click goes out, so a handler that calls Tab() gets the new one
  // and learns the old one from the argument.
  tab_ = tab;
  update();
  emit Click(previous);
}

QString SSTab::TabCaption(int tab) const {
  return tab >= 0 && tab < Tabs() ? captions_[tab] : QString();
}

void SSTab::SetTabCaption(int tab, const QString& caption) {
  if (tab < 0 || tab >= Tabs()) return;
  captions_[tab] = caption;
  update();
}

int SSTab::TabHeight() const { return TwipsToPixelsY(tab_height_twips_, *this); }

QRect SSTab::TabRect(int tab) const {
  if (tab < 0 || tab >= Tabs()) return QRect();
  const int row = tab / tabs_per_row_;
  const int column = tab % tabs_per_row_;
  // Equal widths; rounding leaves no gap between neighbours.
  const int x0 = width() * column / tabs_per_row_;
  // The same expression as the next column's x0. At width 100 with three tabs per row the edges
  // are 0, 33, 66 and 100, so the last tab is one pixel wider.
  const int x1 = width() * (column + 1) / tabs_per_row_;
  const int h = TabHeight();
  return QRect(x0, row * h, x1 - x0, h);
}

QRect SSTab::PageRect() const {
  const int top = Rows() * TabHeight();
  return QRect(0, top, width(), qMax(0, height() - top));
}

int SSTab::TabAt(QPoint point) const {
  for (int i = 0; i < Tabs(); ++i)
    if (TabRect(i).contains(point)) return i;
  return -1;
}

void SSTab::StepTab(int by) {
  const int n = Tabs();
  // In C++ the remainder of a negative number is negative, hence the second step: from tab 0 of 5
  // by -1, -1 % 5 is -1, plus 5 is 4, the last tab.
  SetTab(((tab_ + by) % n + n) % n);
}

QRect SSTab::CaptionRect(int tab) const { return CaptionRoom(tab, tab == tab_); }

QRect SSTab::CaptionRoom(int tab, bool selected) const {
  if (tab < 0 || tab >= Tabs()) return QRect();
  QStyleOptionTab option;
  InitTabOption(&option, tab);
  // Inside the tab's frame and inside the part of the tab that can be seen
  // (the control may stand wider than its window); a tab that is not
  // selected stands lower.
  const int pad_x = qMax(2, TwipsToPixelsX(30, *this));
  const int pad_y = qMax(1, TwipsToPixelsY(15, *this));
  QRect room = option.rect.adjusted(pad_x, pad_y, -pad_x, -pad_y);
  if (!selected)
    room.setTop(room.top() + style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, &option, this));
  if (parentWidget() != nullptr) {
    // The parent's area in this widget's coordinates. A tab strip 500 wide at the left of a parent
    // 400 wide is seen up to 400, so a caption is centred in the visible part of its tab.
    const QRect seen = rect() & QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size());
    room &= seen.adjusted(0, 0, -pad_x, 0);
  }
  return room;
}

FittedCaption SSTab::CaptionLayout(int tab) const {
  if (tab < 0 || tab >= Tabs()) return FitCaption(font(), QSize(), QString());
  // One font for a whole row, the largest in which every caption of the row
  // fits its tab when not selected, so that neighbours never differ in size
  // and a click does not change it.
  const int first = tab / tabs_per_row_ * tabs_per_row_;
  QFont row_font = font();
  bool first_fit = true;
  for (int t = first; t < qMin(first + tabs_per_row_, Tabs()); ++t) {
    const QFont fitted = Fit(font(), CaptionRoom(t, false).size(), TabCaption(t)).font;
    // A QFont sized in points reports a pixel size of -1 and the other way round, so sizes are
    // compared in the unit the widget's font was set in.
    const bool smaller = font().pixelSize() > 0 ? fitted.pixelSize() < row_font.pixelSize()
                                                : fitted.pointSizeF() < row_font.pointSizeF();
    if (first_fit || smaller) row_font = fitted;
    first_fit = false;
  }
  // Fitted a second time, from the row's font and in the room the tab has now, selected or not.
  return Fit(row_font, CaptionRect(tab).size(), TabCaption(tab));
}

FittedCaption SSTab::Fit(const QFont& base, const QSize& room, const QString& caption) const {
  // Every paint asks again (the hover repaints), so fits are kept by what
  // decides them.
  const QString key = QStringLiteral("%1\n%2\n%3x%4")
                          .arg(caption, base.key())
                          .arg(room.width())
                          .arg(room.height());
  if (const auto found = fitted_.constFind(key); found != fitted_.constEnd()) return *found;
  // Resizing and new captions leave stale entries behind, so the cache is emptied once it is past
  // eight entries per tab: with 4 tabs, when it holds 33.
  if (fitted_.size() > qsizetype{8} * Tabs()) fitted_.clear();
  return *fitted_.insert(key, FitCaption(base, room, caption));
}

void SSTab::InitTabOption(QStyleOptionTab* option, int tab) const {
  option->initFrom(this);
  // initFrom copies the state of the whole widget; focus and hover are taken out here and put back
  // below for the one tab they belong to.
  option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option->rect = TabRect(tab);
  option->shape = QTabBar::RoundedNorth;
  option->row = tab / tabs_per_row_;
  const int column = tab % tabs_per_row_;
  // The last row may be short: with 5 tabs, 3 per row, row 1 holds 2, so tab 4 in column 1 is its
  // end.
  const int in_row = qMin(tabs_per_row_, Tabs() - option->row * tabs_per_row_);
  if (in_row == 1)
    option->position = QStyleOptionTab::OnlyOneTab;
  else if (column == 0)
    option->position = QStyleOptionTab::Beginning;
  else if (column == in_row - 1)
    option->position = QStyleOptionTab::End;
  else
    option->position = QStyleOptionTab::Middle;
  option->selectedPosition = QStyleOptionTab::NotAdjacent;
  // Neighbours count within one row. With 3 per row, tabs 2 and 3 follow each other but do not
  // touch.
  if (tab_ / tabs_per_row_ == option->row) {
    if (tab_ == tab - 1) option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    if (tab_ == tab + 1) option->selectedPosition = QStyleOptionTab::NextIsSelected;
  }
  if (tab == tab_) {
    option->state |= QStyle::State_Selected;
    if (hasFocus()) option->state |= QStyle::State_HasFocus;
  }
  if (underMouse() && option->rect.contains(mapFromGlobal(QCursor::pos())))
    option->state |= QStyle::State_MouseOver;
}

bool SSTab::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int tab = TabAt(help->pos());
    if (tab >= 0)
      QToolTip::showText(help->globalPos(), captions_[tab], this, TabRect(tab));
    else
      QToolTip::hideText();
    return true;
  }
  // Which tab is under the mouse is worked out while painting, so moving from one tab to another
  // needs a repaint.
  if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverLeave) update();
  return QWidget::event(event);
}

void SSTab::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);

  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  frame.rect = PageRect();
  frame.shape = QTabBar::RoundedNorth;
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  frame.tabBarRect = QRect(0, 0, width(), PageRect().top());
  frame.tabBarSize = frame.tabBarRect.size();
  frame.selectedTabRect = TabRect(tab_);
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);

  // The selected tab last, so that it lies over its neighbours.
  auto draw_tab = [&](int tab) {
    QStyleOptionTab option;
    InitTabOption(&option, tab);
    painter.save();
    painter.setClipRect(option.rect);
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    const QRect text_rect = CaptionRect(tab);
    const FittedCaption fitted = CaptionLayout(tab);
    painter.setFont(fitted.font);
    style()->drawItemText(&painter, text_rect, Qt::AlignCenter, option.palette,
                          option.state & QStyle::State_Enabled, fitted.Text(),
                          QPalette::WindowText);
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(option);
      focus.rect = text_rect;
      painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    painter.restore();
  };
  for (int i = 0; i < Tabs(); ++i)
    if (i != tab_) draw_tab(i);
  draw_tab(tab_);
}

void SSTab::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const int tab = TabAt(event->position().toPoint());
  if (tab < 0) {
    QWidget::mousePressEvent(event);
    return;
  }
  // Focus is taken before SetTab, so a Click handler that moves the focus elsewhere has the last
  // word.
  setFocus(Qt::MouseFocusReason);
  SetTab(tab);
}

void SSTab::wheelEvent(QWheelEvent* event) {
  if (event->position().y() >= PageRect().top()) {
    QWidget::wheelEvent(event);
    return;
  }
  // One tab per notch; a fine-grained wheel adds up to whole notches.
  wheel_delta_ += event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  // Division drops the fraction towards zero and the rest is kept for the next event: with 120 to
  // a notch, three deltas of 50 make one notch and leave 30.
  const int notches = wheel_delta_ / QWheelEvent::DefaultDeltasPerStep;
  wheel_delta_ -= notches * QWheelEvent::DefaultDeltasPerStep;
  // A positive delta goes to a lower tab, and the ends hold instead of wrapping as StepTab does.
  if (notches != 0) SetTab(qBound(0, tab_ - notches, Tabs() - 1));
  event->accept();
}

void SSTab::keyPressEvent(QKeyEvent* event) {
  const int n = Tabs();
  int tab = -1;
  switch (event->key()) {
    case Qt::Key_Left: tab = (tab_ + n - 1) % n; break;
    case Qt::Key_Right: tab = (tab_ + 1) % n; break;
    case Qt::Key_Up: tab = tab_ - tabs_per_row_; break;
    case Qt::Key_Down: tab = tab_ + tabs_per_row_; break;
    case Qt::Key_Home: tab = 0; break;
    case Qt::Key_End: tab = n - 1; break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Left and Right wrap, but Up and Down can leave the range: Down from tab 2 of 5, 3 per row,
  // gives 5, which is dropped though the key still counts as handled.
  if (tab >= 0 && tab < n) SetTab(tab);
  event->accept();
}

}  // namespace kestrum

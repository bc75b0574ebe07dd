#include "sstab.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QToolTip>

#include "twips.h"

namespace kestrum {

namespace {

struct FittedCaption {
  QFont font;
  int flags;
  QString text;
};

// The caption broken where its Latin name meets its Chinese suffix
// ("TypeCount" / "属性"), or the caption itself when there is no such place.
QString BrokenAtScriptChange(const QString& caption) {
  for (qsizetype i = 1; i < caption.size(); ++i)
    if (caption[i].unicode() >= 0x2E80 && caption[i - 1].unicode() < 0x2E80)
      return caption.left(i) + QLatin1Char('\n') + caption.mid(i);
  return caption;
}

// Long captions go onto two lines, at the change of script where they can,
// and take a smaller font when two lines of the tab's own are too tall; what
// still does not fit is elided (the tooltip shows the whole caption).
FittedCaption FitCaption(const QFont& base, const QRect& room, const QString& caption) {
  constexpr int kSteps = 4;  // down to 60 % of the font's size
  const QString broken = BrokenAtScriptChange(caption);
  for (int step = 0; step <= kSteps; ++step) {
    QFont font = base;
    const qreal scale = 1.0 - 0.1 * step;
    if (base.pixelSize() > 0)
      font.setPixelSize(qMax(1, qRound(base.pixelSize() * scale)));
    else
      font.setPointSizeF(base.pointSizeF() * scale);
    const QFontMetrics metrics(font);
    auto fits = [&](const QString& text, int flags) {
      const QRect needed = metrics.boundingRect(room, flags, text);
      return needed.width() <= room.width() && needed.height() <= room.height();
    };
    if (fits(caption, Qt::AlignCenter)) return {font, Qt::AlignCenter, caption};
    if (broken != caption && fits(broken, Qt::AlignCenter)) return {font, Qt::AlignCenter, broken};
    const int anywhere = Qt::AlignCenter | Qt::TextWrapAnywhere;
    if (fits(caption, anywhere)) return {font, anywhere, caption};
  }
  return {base, Qt::AlignCenter,
          QFontMetrics(base).elidedText(caption, Qt::ElideRight, room.width())};
}

}  // namespace

SSTab::SSTab(int tabs, int tabs_per_row, int tab_height_twips, QWidget* parent)
    : QWidget(parent), tabs_per_row_(tabs_per_row), tab_height_twips_(tab_height_twips) {
  Q_ASSERT(tabs > 0 && tabs_per_row > 0);
  for (int i = 0; i < tabs; ++i) captions_.append(QStringLiteral("Tab %1").arg(i));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void SSTab::SetTab(int tab) {
  if (tab < 0 || tab >= Tabs() || tab == tab_) return;
  const int previous = tab_;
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

void SSTab::InitTabOption(QStyleOptionTab* option, int tab) const {
  option->initFrom(this);
  option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option->rect = TabRect(tab);
  option->shape = QTabBar::RoundedNorth;
  option->row = tab / tabs_per_row_;
  const int column = tab % tabs_per_row_;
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
    const QRect text_rect = style()->subElementRect(QStyle::SE_TabBarTabText, &option, this);
    const FittedCaption fitted = FitCaption(font(), text_rect, captions_[tab]);
    painter.setFont(fitted.font);
    style()->drawItemText(&painter, text_rect, fitted.flags, option.palette,
                          option.state & QStyle::State_Enabled, fitted.text,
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
  setFocus(Qt::MouseFocusReason);
  SetTab(tab);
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
  if (tab >= 0 && tab < n) SetTab(tab);
  event->accept();
}

}  // namespace kestrum

#include "caption_fit.h"

#include <QFontMetrics>
#include <QRect>

namespace kestrum {

namespace {

constexpr int kMaxLines = 3;
// Font sizes tried, from the font's own down to half of it.
constexpr int kScaleSteps = 10;
constexpr qreal kScaleStep = 0.05;

bool IsCjk(QChar c) { return c.unicode() >= 0x2E80; }
bool IsLower(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }
bool IsUpper(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

QFont Scaled(const QFont& base, qreal scale) {
  QFont font = base;
  if (base.pixelSize() > 0)
    font.setPixelSize(qMax(1, qRound(base.pixelSize() * scale)));
  else
    font.setPointSizeF(base.pointSizeF() * scale);
  return font;
}

QStringList Split(const QString& caption, const QList<qsizetype>& at) {
  QStringList lines;
  qsizetype from = 0;
  for (qsizetype i : at) {
    lines.append(caption.mid(from, i - from));
    from = i;
  }
  lines.append(caption.mid(from));
  return lines;
}

// Every way to cut the caption into `lines` lines at the given breaks.
void Choices(const QList<qsizetype>& breaks, int lines, qsizetype first,
             QList<qsizetype>* chosen, QList<QList<qsizetype>>* out) {
  if (lines == 1) {
    out->append(*chosen);
    return;
  }
  for (qsizetype b = first; b < breaks.size(); ++b) {
    chosen->append(breaks[b]);
    Choices(breaks, lines - 1, b + 1, chosen, out);
    chosen->removeLast();
  }
}

}  // namespace

QList<qsizetype> CaptionBreaks(const QString& caption) {
  QList<qsizetype> breaks;
  for (qsizetype i = 1; i < caption.size(); ++i) {
    const QChar before = caption[i - 1], here = caption[i];
    if ((IsCjk(here) && !IsCjk(before)) || (IsUpper(here) && IsLower(before))) breaks.append(i);
  }
  return breaks;
}

QSize CaptionExtent(const QFont& font, const QString& text) {
  // The same layout that QPainter::drawText uses, so that lines holding CJK
  // are measured with the height of the font that draws them.
  return QFontMetrics(font).boundingRect(QRect(0, 0, 1 << 16, 1 << 16), Qt::AlignCenter, text).size();
}

FittedCaption FitCaption(const QFont& base, const QSize& room, const QString& caption) {
  const QList<qsizetype> breaks = CaptionBreaks(caption);
  QList<QList<qsizetype>> cuts;
  for (int lines = 1; lines <= kMaxLines && lines <= breaks.size() + 1; ++lines) {
    QList<qsizetype> chosen;
    Choices(breaks, lines, 0, &chosen, &cuts);
  }
  const auto at_script = [&](const QList<qsizetype>& cut) {
    for (qsizetype b : cut)
      if (IsCjk(caption[b])) return true;
    return false;
  };

  // The largest font in which some cut fits; of the cuts that fit in it,
  // the fewest lines, then the break at the change of script, then the
  // narrowest. Cuts come in order of their number of lines.
  FittedCaption least_overflow;
  int overflow = 0;
  for (int step = 0; step <= kScaleSteps; ++step) {
    const QFont font = Scaled(base, 1.0 - kScaleStep * step);
    const QList<qsizetype>* best = nullptr;
    int best_width = 0;
    for (const QList<qsizetype>& cut : cuts) {
      if (best != nullptr && cut.size() > best->size()) break;
      const QSize extent = CaptionExtent(font, Split(caption, cut).join(QLatin1Char('\n')));
      const int over = qMax(0, extent.width() - room.width()) +
                       qMax(0, extent.height() - room.height());
      if (over > 0) {
        if (step == kScaleSteps && (least_overflow.lines.isEmpty() || over < overflow)) {
          least_overflow = {font, Split(caption, cut), false};
          overflow = over;
        }
        continue;
      }
      const bool better = best == nullptr || (at_script(cut) && !at_script(*best)) ||
                          (at_script(cut) == at_script(*best) && extent.width() < best_width);
      if (better) {
        best = &cut;
        best_width = extent.width();
      }
    }
    if (best != nullptr) return {font, Split(caption, *best), true};
  }
  return least_overflow;
}

}  // namespace kestrum

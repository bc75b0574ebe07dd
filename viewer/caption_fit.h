// Fits a tab caption into a rectangle: on one line when it fits, else broken
// between its Latin name and its Chinese suffix or between the words of the
// name, and only when no such break is enough in a smaller font.
#ifndef KESTRUM_CAPTION_FIT_H_
#define KESTRUM_CAPTION_FIT_H_

#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace kestrum {

struct FittedCaption {
  QFont font;
  QStringList lines;  // joined, the caption itself
  bool fits = false;  // false: even the smallest font overflows the room
  QString Text() const { return lines.join(QLatin1Char('\n')); }
};

// Positions where a caption may break: where Latin meets CJK, and before a
// capital that follows a small letter ("Type|Count").
QList<qsizetype> CaptionBreaks(const QString& caption);

// The size `text` (lines joined by '\n') takes when drawn centred with `font`.
QSize CaptionExtent(const QFont& font, const QString& text);

FittedCaption FitCaption(const QFont& base, const QSize& room, const QString& caption);

}  // namespace kestrum

#endif  // KESTRUM_CAPTION_FIT_H_

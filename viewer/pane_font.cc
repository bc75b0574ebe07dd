/*
 * Turns the desktop font's size into an even pixel size for a fixed list of CJK faces.
 */
#include "pane_font.h"

#include <QStringList>
#include <cmath>

namespace kestrum {

const QStringList& PaneFontFamilies() {
  static const QStringList families = {
      QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans Mono CJK TC"),
      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Sarasa Mono SC"),
      QStringLiteral("WenQuanYi Zen Hei Mono")};
  return families;
}

QFont PaneFont(const QFont& base, const QPaintDevice& device) {
  // pixelSize() is -1 for a font set in points.
  const qreal pixels = base.pixelSize() > 0 ? base.pixelSize()
                                            : base.pointSizeF() * device.logicalDpiY() / 72.0;
  QFont font;
  font.setFamilies(PaneFontFamilies());
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  // 10 points at 96 dpi is 13.3 pixels; half rounds to 7, giving 14.
  font.setPixelSize(qMax(2, 2 * static_cast<int>(std::lround(pixels / 2))));
  return font;
}

}  // namespace kestrum

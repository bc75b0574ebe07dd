// Lengths in twips (1/1440 inch) turned into pixels with a widget's logical
// DPI. A rectangle is converted edge by edge, so that neighbouring controls
// that share an edge in twips share it in pixels.
#ifndef KESTRUM_TWIPS_H_
#define KESTRUM_TWIPS_H_

#include <QPaintDevice>
#include <QRect>
#include <cmath>

namespace kestrum {

inline constexpr double kTwipsPerInch = 1440.0;

inline int TwipsToPixels(double twips, int dpi) {
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}
inline int TwipsToPixelsX(double twips, const QPaintDevice& device) {
  return TwipsToPixels(twips, device.logicalDpiX());
}
inline int TwipsToPixelsY(double twips, const QPaintDevice& device) {
  return TwipsToPixels(twips, device.logicalDpiY());
}

inline QRect TwipsRect(const QPaintDevice& device, int left, int top, int width, int height) {
  const int x0 = TwipsToPixelsX(left, device);
  const int y0 = TwipsToPixelsY(top, device);
  const int x1 = TwipsToPixelsX(left + width, device);
  const int y1 = TwipsToPixelsY(top + height, device);
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace kestrum

#endif  // KESTRUM_TWIPS_H_

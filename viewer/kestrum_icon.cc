#include "kestrum_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrum {

QImage KestrumIconImage() {
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // Ground.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x4E, 0x79));
  p.drawRoundedRect(QRectF(1, 1, 62, 62), 10, 10);

  // Two rows of tabs, the front one with a chosen tab joined to the page.
  const QColor back(0x9D, 0xC3, 0xE6), front(0xDE, 0xEB, 0xF7), page(0xFF, 0xFF, 0xFF);
  p.setPen(QPen(QColor(0x10, 0x2A, 0x43), 1));
  for (int i = 0; i < 3; ++i) {
    p.setBrush(back);
    p.drawRect(QRectF(8 + i * 16, 9, 16, 8));
  }
  for (int i = 0; i < 3; ++i) {
    p.setBrush(i == 1 ? page : front);
    p.drawRect(QRectF(8 + i * 16, 17, 16, 8));
  }
  p.setBrush(page);
  p.drawRect(QRectF(8, 25, 48, 31));
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(24.5, 24, 15, 2));

  // Lines of text on the page: name, colon, value.
  for (int i = 0; i < 4; ++i) {
    const qreal y = 30 + i * 6.5;
    p.setBrush(QColor(0x1F, 0x4E, 0x79));
    p.drawRect(QRectF(12, y, 12, 3));
    p.setBrush(QColor(0xC0, 0x50, 0x4D));
    p.drawRect(QRectF(26, y, 2, 3));
    p.setBrush(QColor(0x7F, 0x7F, 0x7F));
    p.drawRect(QRectF(30, y, 22 - (i % 2) * 8, 3));
  }
  p.end();
  return image;
}

QIcon KestrumIcon() { return QIcon(QPixmap::fromImage(KestrumIconImage())); }

}  // namespace kestrum

// Writes the viewer's icon, or the icon of its saved stores' file type, as a
// PNG of the given size, for the icon theme:
//   kestrum_icon_png SIZE OUTPUT.png [document]
// The icon is drawn at its own size; other sizes are scaled from it. The file
// type's icon is the viewer's on a sheet with a turned-down corner, so that a
// file manager's saved store reads as a document that Kestrum opens.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestrum_icon.h"

namespace {

QImage DocumentIconImage() {
  const qreal side = kestrum::kIconSize;
  QImage image(kestrum::kIconSize, kestrum::kIconSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // A sheet of 3:4 with its top right corner folded.
  const QRectF sheet(side * 0.14, side * 0.03, side * 0.72, side * 0.94);
  const qreal fold = side * 0.2;
  QPainterPath outline;
  outline.moveTo(sheet.topLeft());
  outline.lineTo(sheet.right() - fold, sheet.top());
  outline.lineTo(sheet.right(), sheet.top() + fold);
  outline.lineTo(sheet.bottomRight());
  outline.lineTo(sheet.bottomLeft());
  outline.closeSubpath();
  painter.setPen(QPen(QColor(0x70, 0x70, 0x70), side / 32));
  painter.setBrush(QColor(0xFA, 0xFA, 0xFA));
  painter.drawPath(outline);
  QPainterPath corner;
  corner.moveTo(sheet.right() - fold, sheet.top());
  corner.lineTo(sheet.right() - fold, sheet.top() + fold);
  corner.lineTo(sheet.right(), sheet.top() + fold);
  corner.closeSubpath();
  painter.setBrush(QColor(0xD8, 0xD8, 0xD8));
  painter.drawPath(corner);
  // The viewer's icon in the sheet's lower part.
  const qreal inner = sheet.width() * 0.8;
  const QRectF place(sheet.center().x() - inner / 2, sheet.bottom() - inner - side * 0.06, inner,
                     inner);
  painter.drawImage(place, kestrum::KestrumIconImage());
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const bool document = argc == 4 && std::strcmp(argv[3], "document") == 0;
  const int size = argc == 3 || document ? std::atoi(argv[1]) : 0;
  if (size <= 0 || size > 1024) {
    std::fputs("usage: kestrum_icon_png SIZE OUTPUT.png [document]\n", stderr);
    return 2;
  }
  QImage image = document ? DocumentIconImage() : kestrum::KestrumIconImage();
  if (size != image.width()) {
    image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "kestrum_icon_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

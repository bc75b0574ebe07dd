// Writes the viewer's icon as a PNG of the given size, for the icon theme:
//   kestrum_icon_png SIZE OUTPUT.png
// The icon is drawn at its own size; other sizes are scaled from it.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "kestrum_icon.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size <= 0 || size > 1024) {
    std::fputs("usage: kestrum_icon_png SIZE OUTPUT.png\n", stderr);
    return 2;
  }
  QImage image = kestrum::KestrumIconImage();
  if (size != image.width()) {
    image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "kestrum_icon_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// Renders the Kestrum window offscreen, as the viewer shows it after start,
// into a PNG: kestrum_screenshot OUTPUT.png [TAB]
#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>

#include "frmclsKestrum.h"
#include "message_box_presenter.h"
#include "sstab.h"
#include "startup_errors.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: kestrum_screenshot OUTPUT.png [TAB]\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  // Pinned, so that the picture does not depend on the machine's settings.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(12);
  font.setHintingPreference(QFont::PreferNoHinting);
  QApplication::setFont(font);
  kestrum::QtMessageBoxPresenter presenter;

  kestrum::frmclsKestrum window;
  if (!kestrum::LoadOrReport(window, "kestrum_screenshot")) return EXIT_FAILURE;
  if (argc == 3) window.SSTab1->SetTab(std::atoi(argv[2]));
  window.show();
  QApplication::processEvents();
  const QPixmap picture = window.grab();
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "kestrum_screenshot: cannot write %s\n", argv[1]);
    return EXIT_FAILURE;
  }
  std::printf("%s: %dx%d\n", argv[1], picture.width(), picture.height());
  return EXIT_SUCCESS;
}

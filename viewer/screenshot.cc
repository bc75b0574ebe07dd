// Renders the Kestrum window offscreen, as the viewer shows it after start,
// into a PNG: kestrum_screenshot OUTPUT.png [TAB [end]]. With "end" the pane
// is scrolled to the end of the tab's text.
#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <cstring>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>

#include "frmclsKestrum.h"
#include "message_box_presenter.h"
#include "rich_text_box.h"
#include "sstab.h"
#include "startup_errors.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "end") != 0)) {
    std::fputs("usage: kestrum_screenshot OUTPUT.png [TAB [end]]\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  // The style is pinned, so that the picture does not depend on a desktop's
  // theme; the fonts are the viewer's own choice, as every user gets them.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  kestrum::QtMessageBoxPresenter presenter;

  kestrum::frmclsKestrum window;
  if (!kestrum::LoadOrReport(window, "kestrum_screenshot", false)) return EXIT_FAILURE;
  if (argc >= 3) window.SSTab1->SetTab(std::atoi(argv[2]));
  window.show();
  QApplication::processEvents();
  if (argc == 4) {
    QScrollBar* bar = window.RichTextBox1->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
  }
  const QPixmap picture = window.grab();
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "kestrum_screenshot: cannot write %s\n", argv[1]);
    return EXIT_FAILURE;
  }
  std::printf("%s: %dx%d\n", argv[1], picture.width(), picture.height());
  return EXIT_SUCCESS;
}

// Kestrum: shows Tavelind's reference documentation, written into two
// Tavelind stores, in a tabbed window.
#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>

#include "frmclsKestrum.h"
#include "kestrum_icon.h"
#include "message_box_presenter.h"
#include "startup_errors.h"
#include "translations.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kestrum"));
  QApplication::setWindowIcon(kestrum::KestrumIcon());
  kestrum::InstallQtTranslations(application, QLocale::system());
  kestrum::QtMessageBoxPresenter presenter;

  kestrum::frmclsKestrum window;
  if (!kestrum::LoadOrReport(window, "kestrum", kestrum::PlatformShowsDialogs()))
    return EXIT_FAILURE;
  QObject::connect(&window, &kestrum::frmclsKestrum::RunTimeError, &application,
                   [](const QString& message) {
                     std::fprintf(stderr, "kestrum: run-time error: %s\n",
                                  message.toUtf8().constData());
                     QApplication::exit(EXIT_FAILURE);
                   });
  window.ShowCentred();
  return QApplication::exec();
}

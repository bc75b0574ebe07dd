// Kestrum: shows Tavelind's reference documentation, written into two
// Tavelind stores, in a tabbed window; `kestrum FILE...` also opens each
// saved store in a window of its own.
#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "frmclsKestrum.h"
#include "kestrum_icon.h"
#include "message_box_presenter.h"
#include "startup_errors.h"
#include "store_browser.h"
#include "translations.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kestrum"));
  QApplication::setApplicationVersion(QStringLiteral(KESTRUM_VERSION));
  QApplication::setWindowIcon(kestrum::KestrumIcon());
  kestrum::InstallTranslations(application, QLocale::system());

  QCommandLineParser command_line;
  command_line.setApplicationDescription(
      QCoreApplication::translate("kestrum",
                                  "Shows Tavelind's reference documentation, and saved stores."));
  command_line.addHelpOption();
  command_line.addVersionOption();
  command_line.addPositionalArgument(
      QStringLiteral("FILE"),
      QCoreApplication::translate("kestrum", "A saved store to show, read-only."),
      QStringLiteral("[FILE...]"));
  command_line.process(application);

  kestrum::QtMessageBoxPresenter presenter;
  const bool dialogs = kestrum::PlatformShowsDialogs();
  kestrum::frmclsKestrum window;
  if (!kestrum::LoadOrReport(window, "kestrum", dialogs)) return EXIT_FAILURE;
  QObject::connect(&window, &kestrum::frmclsKestrum::RunTimeError, &application,
                   [](const QString& message) {
                     std::fprintf(stderr, "kestrum: %s%s\n",
                                  qUtf8Printable(QCoreApplication::translate(
                                      "kestrum", "run-time error: ")),
                                  message.toUtf8().constData());
                     QApplication::exit(EXIT_FAILURE);
                   });
  window.ShowCentred();
  // The stores open once the window is up; where nobody sees the dialog, a
  // store that cannot be opened ends the run.
  const QStringList files = command_line.positionalArguments();
  QTimer::singleShot(0, &window, [&window, files, dialogs] {
    for (const QString& file : files)
      if (kestrum::OpenStoreOrReport(file, &window, dialogs) == nullptr && !dialogs) {
        QApplication::exit(EXIT_FAILURE);
        return;
      }
  });
  return QApplication::exec();
}

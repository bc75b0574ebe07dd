// The viewer as a program: when its store class cannot be created it says
// what is missing and the command that registers the library beside it, on
// standard error and, where a person can see one, in a dialog; it ends before
// any window shows.
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include "frmclsKestrum.h"
#include "registered_library.h"
#include "startup_errors.h"

#include <unistd.h>

#include <cstdio>

namespace {

// The command for the library of this build, as a user would type it.
QString BuiltRegistrationCommand() {
  return QFileInfo(QStringLiteral(REGSVR_PATH)).canonicalFilePath() + QLatin1Char(' ') +
         QFileInfo(QStringLiteral(TAVELIND_LIBRARY_PATH)).canonicalFilePath();
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void UnregisteredClassEndsWithHowToRegister();
  void UnloadableLibraryEndsWithHowToRegister();
  void RegistrationCommandFollowsTheTreeTheViewerRunsFrom();
  void DialogSaysWhatStandardErrorSays();
  void OnlyAScreenAPersonSeesGetsADialog();

 private:
  // Runs the viewer; its standard error, and its exit code in *code.
  static QString RunViewer(int* code);
};

QString StartupTest::RunViewer(int* code) {
  QProcess viewer;
  viewer.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  viewer.start(QStringLiteral(KESTRUM_PATH), {});
  if (!viewer.waitForStarted() || !viewer.waitForFinished(120000)) {
    viewer.kill();
    viewer.waitForFinished();
    *code = -1;
    return QStringLiteral("the viewer did not end by itself");
  }
  *code = viewer.exitStatus() == QProcess::NormalExit ? viewer.exitCode() : -1;
  return QString::fromUtf8(viewer.readAllStandardError());
}

void StartupTest::UnregisteredClassEndsWithHowToRegister() {
  kestrum::testing::PrivateRegistry empty;
  QVERIFY(empty.valid());
  int code = 0;
  const QString message = RunViewer(&code);
  QCOMPARE(code, 1);
  QVERIFY2(message.contains(QStringLiteral("clsKestrum")), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("not registered")), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("\n    ") + BuiltRegistrationCommand() + QLatin1Char('\n')),
           qPrintable(message));
  QVERIFY(message.contains(QStringLiteral("scripts/run-viewer")));
}

void StartupTest::UnloadableLibraryEndsWithHowToRegister() {
  // Register a copy of the library, then take the copy away.
  kestrum::testing::PrivateRegistry registry;
  QVERIFY(registry.valid());
  const QString copy = registry.path() + QStringLiteral("/libtavelind-copy.so");
  QVERIFY(QFile::copy(QStringLiteral(TAVELIND_LIBRARY_PATH), copy));
  const QString error = kestrum::testing::RegisterLibraryFile(copy);
  QVERIFY2(error.isEmpty(), qPrintable(error));
  QVERIFY(QFile::remove(copy));

  int code = 0;
  const QString message = RunViewer(&code);
  QCOMPARE(code, 1);
  QVERIFY2(message.contains(QStringLiteral("could not be loaded")), qPrintable(message));
  QVERIFY(!message.contains(QStringLiteral("not registered")));
  QVERIFY2(message.contains(QStringLiteral("\n    ") + BuiltRegistrationCommand() + QLatin1Char('\n')),
           qPrintable(message));
}

void StartupTest::RegistrationCommandFollowsTheTreeTheViewerRunsFrom() {
  QTemporaryDir tree;
  QVERIFY(tree.isValid());
  auto touch = [&](const QString& path) {
    QVERIFY(QDir(tree.path()).mkpath(QFileInfo(tree.filePath(path)).path()));
    QFile file(tree.filePath(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
  };
  auto command = [&](const QString& regsvr, const QString& library) {
    return QFileInfo(tree.filePath(regsvr)).canonicalFilePath() + QLatin1Char(' ') +
           QFileInfo(tree.filePath(library)).canonicalFilePath();
  };

  // A build tree: each target in its own folder.
  touch(QStringLiteral("build/viewer/kestrum"));
  QCOMPARE(kestrum::RegistrationCommand(tree.filePath(QStringLiteral("build/viewer"))), QString());
  touch(QStringLiteral("build/runtime/regsvr"));
  touch(QStringLiteral("build/library/libtavelind.so"));
  QCOMPARE(kestrum::RegistrationCommand(tree.filePath(QStringLiteral("build/viewer"))),
           command(QStringLiteral("build/runtime/regsvr"), QStringLiteral("build/library/libtavelind.so")));

  // An installed tree: regsvr beside the viewer, the library in the library folder.
  touch(QStringLiteral("usr/bin/kestrum"));
  touch(QStringLiteral("usr/bin/regsvr"));
  QCOMPARE(kestrum::RegistrationCommand(tree.filePath(QStringLiteral("usr/bin"))), QString());
  const QString library = QStringLiteral("usr/bin/" KESTRUM_BIN_TO_LIB "/libtavelind.so");
  touch(library);
  QCOMPARE(kestrum::RegistrationCommand(tree.filePath(QStringLiteral("usr/bin"))),
           command(QStringLiteral("usr/bin/regsvr"), library));
  // A package installs the library under its soname alone; that one is named.
  const QString soname = QStringLiteral("usr/bin/" KESTRUM_BIN_TO_LIB "/" KESTRUM_TAVELIND_SONAME);
  touch(soname);
  QCOMPARE(kestrum::RegistrationCommand(tree.filePath(QStringLiteral("usr/bin"))),
           command(QStringLiteral("usr/bin/regsvr"), soname));

  // A folder with a space is quoted for the shell.
  touch(QStringLiteral("my build/viewer/kestrum"));
  touch(QStringLiteral("my build/runtime/regsvr"));
  touch(QStringLiteral("my build/library/libtavelind.so"));
  const QString quoted = kestrum::RegistrationCommand(tree.filePath(QStringLiteral("my build/viewer")));
  QVERIFY2(quoted.startsWith(QLatin1Char('\'')) && quoted.contains(QStringLiteral("my build/runtime/regsvr' '")),
           qPrintable(quoted));
}

void StartupTest::DialogSaysWhatStandardErrorSays() {
  kestrum::testing::PrivateRegistry empty;
  QVERIFY(empty.valid());
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Reads and closes the box once it is up; the timer dies with the test.
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, this, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  // Standard error goes to a file for the call.
  QTemporaryFile written;
  QVERIFY(written.open());
  std::fflush(stderr);
  const int saved = dup(2);
  QVERIFY(saved >= 0 && dup2(written.handle(), 2) == 2);
  kestrum::frmclsKestrum window;
  const bool loaded = kestrum::LoadOrReport(window, "kestrum", true);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  QVERIFY(!loaded);
  QVERIFY(!window.isVisible());
  QFile reread(written.fileName());
  QVERIFY(reread.open(QIODevice::ReadOnly));
  const QString standard_error = QString::fromUtf8(reread.readAll());

  QCOMPARE(title, kestrum::frmclsKestrum::kCaption);
  QCOMPARE(icon, QMessageBox::Critical);
  QTextDocument shown;
  shown.setHtml(text);
  const QString plain = shown.toPlainText();
  const QStringList lines = standard_error.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QVERIFY2(lines.size() >= 4, qPrintable(standard_error));
  QVERIFY(standard_error.contains(QStringLiteral("not registered")));
  // Every line, the command a line of its own.
  for (const QString& line : lines)
    QVERIFY2(plain.contains(line.trimmed()), qPrintable(line + QStringLiteral(" | ") + plain));
  QVERIFY(plain.split(QLatin1Char('\n')).contains(lines[2].trimmed()));
}

void StartupTest::OnlyAScreenAPersonSeesGetsADialog() {
  // This test runs offscreen, where nobody could close a dialog.
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  QVERIFY(!kestrum::PlatformShowsDialogs());
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"

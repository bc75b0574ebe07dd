// The viewer as a program: when its store class cannot be created it says
// what is missing and the command that registers the library beside it, on
// standard error and, where a person can see one, in a dialog; it ends before
// any window shows.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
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
  void DialogShowsEachCommandWholeAndCopiesIt_data();
  void DialogShowsEachCommandWholeAndCopiesIt();
  void MissingRegisteredLibraryIsNamed();
  void RunViewerIsOfferedOnlyInABuildTree_data();
  void RunViewerIsOfferedOnlyInABuildTree();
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
  QString title;
  QStringList shown;
  bool has_icon = false;
  // Reads and closes the dialog once it is up; the timer dies with the test.
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, this, [&] {
    auto* box = qobject_cast<kestrum::StartupErrorDialog*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    title = box->windowTitle();
    for (const QLabel* label : box->findChildren<QLabel*>()) {
      if (label->objectName() == QLatin1String("Icon"))
        has_icon = !label->pixmap().isNull();
      else
        shown << label->text();
    }
    box->accept();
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
  QVERIFY(has_icon);
  const QStringList lines = standard_error.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The test program lies in neither tree: what failed, where the
  // registration lives, and the placeholder command.
  QVERIFY2(lines.size() >= 3, qPrintable(standard_error));
  QVERIFY(standard_error.contains(QStringLiteral("not registered")));
  QVERIFY(lines.contains(QStringLiteral("    regsvr /path/to/libtavelind.so")));
  // Every line, each a label of its own, the commands without their indent.
  QStringList expected;
  for (const QString& line : lines) expected << (line.startsWith(QLatin1Char(' ')) ? line.trimmed() : line);
  QCOMPARE(shown, expected);
}

void StartupTest::DialogShowsEachCommandWholeAndCopiesIt_data() {
  QTest::addColumn<QString>("command");
  QTest::addRow("installed") << QStringLiteral("/usr/bin/regsvr /usr/lib/x86_64-linux-gnu/libtavelind.so.7");
  QTest::addRow("this build") << BuiltRegistrationCommand();
  // Longer than the screen is wide: it can only wrap.
  QTest::addRow("deep build tree")
      << QStringLiteral("/home/someone/%1/runtime/regsvr /home/someone/%1/library/libtavelind.so")
             .arg(QStringLiteral("projects/").repeated(20));
}

void StartupTest::DialogShowsEachCommandWholeAndCopiesIt() {
  QFETCH(QString, command);
  kestrum::StartupErrorDialog box(
      kestrum::CreationFailureMessage(REGDB_E_CLASSNOTREG, {command, true, QString()}));
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QCOMPARE(box.Commands(), (QStringList{command, QStringLiteral("scripts/run-viewer")}));

  const QList<QLabel*> labels = box.findChildren<QLabel*>(QStringLiteral("Command"));
  QCOMPARE(labels.size(), 2);
  QLabel* label = labels.front();
  QCOMPARE(label->text(), command);  // whole, not elided
  QVERIFY(label->wordWrap());
  // Tall enough for every wrapped line, and inside the dialog.
  QVERIFY2(label->height() >= label->heightForWidth(label->width()),
           qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
  QVERIFY(box.rect().contains(QRect(label->mapTo(&box, QPoint(0, 0)), label->size())));
  QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);

  const QList<QPushButton*> copies = box.findChildren<QPushButton*>(QStringLiteral("CopyCommand"));
  QCOMPARE(copies.size(), 2);
  QGuiApplication::clipboard()->clear();
  copies.front()->click();
  QCOMPARE(QGuiApplication::clipboard()->text(), command);
  QVERIFY(box.isVisible());  // copying does not close the dialog
  copies.back()->click();
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("scripts/run-viewer"));
}

void StartupTest::MissingRegisteredLibraryIsNamed() {
  kestrum::testing::PrivateRegistry registry;
  QVERIFY(registry.valid());
  const QString copy = registry.path() + QStringLiteral("/libtavelind-gone.so");
  QVERIFY(QFile::copy(QStringLiteral(TAVELIND_LIBRARY_PATH), copy));
  const QString error = kestrum::testing::RegisterLibraryFile(copy);
  QVERIFY2(error.isEmpty(), qPrintable(error));
  QCOMPARE(QFileInfo(kestrum::RegisteredLibrary(tavelind::CLSID_clsKestrum)).canonicalFilePath(),
           QFileInfo(copy).canonicalFilePath());
  const QString registered = kestrum::RegisteredLibrary(tavelind::CLSID_clsKestrum);
  QVERIFY(QFile::remove(copy));

  int code = 0;
  const QString message = RunViewer(&code);
  QCOMPARE(code, 1);
  QVERIFY2(message.contains(registered + QStringLiteral(" for the class; that file is missing.")),
           qPrintable(message));
}

void StartupTest::RunViewerIsOfferedOnlyInABuildTree_data() {
  QTest::addColumn<QString>("viewer");  // the viewer's file in a fresh tree
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<bool>("build_tree");
  const QString lib = QStringLiteral("usr/bin/" KESTRUM_BIN_TO_LIB "/" KESTRUM_TAVELIND_SONAME);
  QTest::addRow("build tree") << QStringLiteral("build/viewer/kestrum")
                              << QStringList{QStringLiteral("build/runtime/regsvr"),
                                             QStringLiteral("build/library/libtavelind.so")}
                              << true;
  QTest::addRow("installed") << QStringLiteral("usr/bin/kestrum")
                             << QStringList{QStringLiteral("usr/bin/regsvr"), lib} << false;
  // A build of the viewer alone has no regsvr of its own.
  QTest::addRow("installed, no regsvr") << QStringLiteral("usr/bin/kestrum") << QStringList{lib}
                                        << false;
  QTest::addRow("nothing beside it") << QStringLiteral("opt/kestrum") << QStringList{} << false;
}

void StartupTest::RunViewerIsOfferedOnlyInABuildTree() {
  QFETCH(QString, viewer);
  QFETCH(QStringList, files);
  QFETCH(bool, build_tree);
  QTemporaryDir tree;
  QVERIFY(tree.isValid());
  const QStringList made = QStringList(files) << viewer;
  for (const QString& path : made) {
    QVERIFY(QDir(tree.path()).mkpath(QFileInfo(tree.filePath(path)).path()));
    QFile file(tree.filePath(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  const QString folder = QFileInfo(tree.filePath(viewer)).path();
  QCOMPARE(kestrum::RunsFromBuildTree(folder), build_tree);
  for (HRESULT status : {REGDB_E_CLASSNOTREG, HRESULT(0x8007007E)}) {
    const QString message = QString::fromStdString(kestrum::CreationFailureMessage(
        status, {kestrum::RegistrationCommand(folder), kestrum::RunsFromBuildTree(folder), QString()}));
    QCOMPARE(message.contains(QStringLiteral("scripts/run-viewer")), build_tree);
  }
}

void StartupTest::OnlyAScreenAPersonSeesGetsADialog() {
  // This test runs offscreen, where nobody could close a dialog.
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  QVERIFY(!kestrum::PlatformShowsDialogs());
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"

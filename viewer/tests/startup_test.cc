// The viewer as a program: when its store class cannot be created it says
// what is missing and how to register, and ends before any window shows.
#include <QFile>
#include <QProcess>
#include <QTest>

#include "registered_library.h"

class StartupTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void UnregisteredClassEndsWithHowToRegister();
  void UnloadableLibraryEndsWithHowToRegister();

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
  QVERIFY(message.contains(
      QStringLiteral("build/release/runtime/regsvr build/release/library/libtavelind.so")));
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
  QVERIFY(message.contains(
      QStringLiteral("build/release/runtime/regsvr build/release/library/libtavelind.so")));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"

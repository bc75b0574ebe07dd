// The viewer's own texts follow the user's language, as Qt's do: in
// Chinese (Simplified) the file dialog, the start failure and its dialog,
// the command line's help, the store window, while the captions and texts of the window's
// documentation stay exactly as they are.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <QTreeWidget>

#include "automation_support.h"
#include "frmclsKestrum.h"
#include "registered_library.h"
#include "rich_text_box.h"
#include "sstab.h"
#include "startup_errors.h"
#include "store_browser.h"
#include "store_file.h"
#include "translations.h"

using kestrum::frmclsKestrum;
using kestrum::StoreBrowser;

namespace {

// Stops the whole run on a failed call. The helpers that use it return values, so a QVERIFY, which
// returns from a void function, would not fit there.
void Expect(HRESULT status) {
  if (FAILED(status))
    qFatal("a call on the store failed with 0x%08X", static_cast<unsigned>(status));
}

// One type of two objects, a String and a Long; the cursor on the second.
automation::ComPtr<_clsKestrum2> SmallStore() {
  automation::ComPtr<_clsKestrum2> store;
  Expect(CoCreateInstance(tavelind::CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER,
                          tavelind::IID__clsKestrum2, store.put_void()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  // This call makes the type; each later call with -1 adds one object under it.
  Expect(store->AddNew(0, 0, &ok));
  const automation::UniqueVariant tea = automation::UniqueVariant::String(u"Tea");
  automation::UniqueVariant three;
  VARIANT* raw = three.put();
  // The tag has to match the member that is set: VT_I4 goes with lVal, and the "store kind" row
  // expects it to show as Long.
  raw->vt = VT_I4;
  raw->lVal = 3;
  const automation::UniqueVariant* values[] = {&tea, &three};
  for (const automation::UniqueVariant* value : values) {
    Expect(store->AddNew(0, -1, &ok));
    // Fetched again in each round, because AddNew has just moved the cursor to the new object.
    // After the loop it rests on object 2, which the cursor and summary rows rely on.
    const automation::ComPtr<_clsObject> object = kestrum::CurrentObject(store.get());
    Expect(object->put_CurrentObjectPropertyCount(1));
    Expect(object->SetPropertyValue(value->get(), 1));
  }
  return store;
}

}  // namespace

// Compares texts read from freshly built windows, dialogs and messages before and after catalogues
// are installed. Translators act on the whole application, so each test has to start with none of
// them installed.
class TranslationsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  // Qt Test runs this after each test function and each data row, also when a comparison failed.
  void cleanup();

  void OwnTextsFollowTheLocale_data();
  void OwnTextsFollowTheLocale();
  void DocumentationStaysAsItIs();
  void AnotherLanguageKeepsEnglish();
  void CommandLineHelpFollowsLang();

 private:
  // The catalogues for `locale`: Qt's and the viewer's.
  void Install(const QLocale& locale);
  // A text of the viewer, by its name in the table.
  QString Text(const QString& which);

  kestrum::testing::PrivateRegistry registry_;
  // What Install added and cleanup has to take away again; holds no null pointers.
  QList<QTranslator*> installed_;
};

void TranslationsTest::initTestCase() {
  // Checked before the library is registered, so that the registration goes into the private
  // registry. A failure here keeps the tests from running.
  QVERIFY(registry_.valid());
  const QString error = kestrum::testing::RegisterLibraryFile(QStringLiteral(TAVELIND_LIBRARY_PATH));
  QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TranslationsTest::cleanup() {
  // The translators belong to the application and would outlive the row: the next row's English
  // comparison would then find Chinese.
  for (QTranslator* translator : installed_) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  installed_.clear();
}

void TranslationsTest::Install(const QLocale& locale) {
  // Qt's catalogue goes in first and the viewer's second. Qt asks the translator installed last
  // first, so the viewer's wins where both know a text.
  for (QTranslator* translator : {kestrum::InstallQtTranslations(*qApp, locale),
                                  kestrum::InstallKestrumTranslations(*qApp, locale)})
    if (translator != nullptr) installed_ << translator;
}

// Builds its window or dialog anew on each call, so the text is made with the translators
// installed at that moment. Names are told apart by prefix first, and a name that matches no case
// falls through to the last return of its branch: the search status for "store ", the OK button
// for the rest.
QString TranslationsTest::Text(const QString& which) {
  if (which.startsWith(QLatin1String("file dialog"))) {
    // The real dialog of Ctrl+O, read and closed once it is up.
    frmclsKestrum window;
    QString seen;
    QTimer poll;
    poll.setInterval(10);
    // OpenStore does not return while its modal dialog is up, so the timer has to run before the
    // call and fire inside the dialog's own event loop. The captured locals outlive the timer's
    // last tick.
    connect(&poll, &QTimer::timeout, this, [&] {
      // Null until the dialog is up; the next tick, 10 ms later, looks again.
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      poll.stop();
      seen = which == QLatin1String("file dialog title") ? dialog->windowTitle()
                                                          : dialog->nameFilters().join(";;");
      // Ends the dialog with no file chosen, which lets OpenStore return.
      dialog->reject();
    });
    poll.start();
    window.OpenStore();
    return seen;
  }
  if (which.startsWith(QLatin1String("store "))) {
    // Supplies a path that exists, while the objects come from SmallStore. Declared before the
    // window, so the file is removed only after the window is gone.
    QTemporaryFile file;
    // A text that equals no expected one, so the comparison fails and shows the reason.
    if (!file.open()) return QStringLiteral("no temporary file");
    StoreBrowser window(SmallStore(), file.fileName());
    QTreeWidget* tree = window.findChild<QTreeWidget*>(QStringLiteral("Tree"));
    if (which == QLatin1String("store header"))
      return tree->headerItem()->text(StoreBrowser::kKind);
    if (which == QLatin1String("store find button"))
      return window.findChild<QPushButton*>(QStringLiteral("FindButton"))->text();
    if (which == QLatin1String("store kind"))
      return window.PropertyItem(1, 1, 1)->text(StoreBrowser::kKind) + QLatin1Char('|') +
             window.PropertyItem(1, 2, 1)->text(StoreBrowser::kKind);
    if (which == QLatin1String("store cursor"))
      return window.ObjectItem(1, 2)->text(0) + QLatin1Char('|') +
             window.ObjectItem(1, 2)->text(StoreBrowser::kKind);
    if (which == QLatin1String("store summary"))
      return window.findChild<QLabel*>(QStringLiteral("Summary"))->text();
    // The store holds only "Tea" and 3, so the search for "Milk" runs out without a hit.
    window.findChild<QLineEdit*>(QStringLiteral("SearchValue"))->setText(QStringLiteral("Milk"));
    window.FindNext();
    return window.findChild<QLabel*>(QStringLiteral("SearchStatus"))->text();
  }
  if (which == QLatin1String("open failure")) {
    const auto no_file = static_cast<HRESULT>(0x80030002);
    // The error object is a temporary that lives to the end of this statement; fromUtf8 copies its
    // text before then.
    return QString::fromUtf8(
        kestrum::StoreOpenError(QStringLiteral("/nowhere/x.tvs"), no_file,
                                kestrum::StatusText(no_file)).what());
  }
  if (which == QLatin1String("start failure"))
    return QString::fromStdString(kestrum::CreationFailureMessage(REGDB_E_CLASSNOTREG, {}))
        .split(QLatin1Char('\n'))
        .front();
  if (which == QLatin1String("missing library"))
    return QString::fromStdString(
               kestrum::CreationFailureMessage(E_FAIL, {QString(), false, "/nowhere/lib.so"}))
        .split(QLatin1Char('\n'))
        .at(1);
  // Never shown: the buttons have their texts once the dialog is constructed.
  kestrum::StartupErrorDialog dialog(
      kestrum::CreationFailureMessage(REGDB_E_CLASSNOTREG, {QStringLiteral("regsvr x"), true, {}}));
  if (which == QLatin1String("copy button"))
    return dialog.findChild<QPushButton*>(QStringLiteral("CopyCommand"))->text();
  // Qt's own, beside the viewer's.
  return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text();
}

void TranslationsTest::OwnTextsFollowTheLocale_data() {
  QTest::addColumn<QString>("which");
  QTest::addColumn<QString>("english");
  QTest::addColumn<QString>("chinese");
  QTest::newRow("file dialog title") << "file dialog title" << "Open a store" << "打开存储";
  QTest::newRow("file dialog filter") << "file dialog filter" << "Stores (*.tvs);;All files (*)"
                                      << "存储文件 (*.tvs);;所有文件 (*)";
  QTest::newRow("start failure")
      << "start failure"
      << "kestrum: cannot create the Tavelind store (class clsKestrum, "
         "{9FFE00F0-3C40-4A34-8642-1641B7DD1DF1}): the class is not registered for this user."
      << "kestrum: 无法创建Tavelind存储（类clsKestrum，{9FFE00F0-3C40-4A34-8642-1641B7DD1DF1}）："
         "当前用户未注册该类。";
  QTest::newRow("missing library")
      << "missing library"
      << "The registry names the library /nowhere/lib.so for the class; that file is missing."
      << "注册表中该类对应的库为 /nowhere/lib.so，但该文件不存在。";
  QTest::newRow("copy button") << "copy button" << "Copy" << "复制";
  // The name "ok button" matches no case in Text and reaches its last return. The Chinese comes
  // from Qt's catalogue, not the viewer's.
  QTest::newRow("Qt's OK") << "ok button" << "OK" << "确定";
  QTest::newRow("store header") << "store header" << "Kind" << "种类";
  QTest::newRow("store find button") << "store find button" << "Find Next" << "查找下一个";
  QTest::newRow("store not found") << "store not found" << "Not found." << "未找到。";
  QTest::newRow("store kind") << "store kind" << "String|Long" << "字符串|长整型";
  QTest::newRow("store cursor") << "store cursor" << "Object 2|◀ cursor" << "对象 2|◀ 游标";
  // Two objects with one property each give 2 properties; the cursor is on the object added last.
  QTest::newRow("store summary")
      << "store summary" << "1 type, 2 objects, 2 properties. Cursor: type 1, object 2."
      << "1 个类型，2 个对象，2 个属性。游标：类型 1，对象 2。";
  QTest::newRow("store open failure")
      << "open failure"
      << "cannot open the store /nowhere/x.tvs: there is no such file (0x80030002)"
      << "无法打开存储 /nowhere/x.tvs：没有这个文件 (0x80030002)";
}

void TranslationsTest::OwnTextsFollowTheLocale() {
  QFETCH(QString, which);
  QFETCH(QString, english);
  QFETCH(QString, chinese);
  QCOMPARE(Text(which), english);
  Install(QLocale(QStringLiteral("zh_CN")));
  // Install leaves out catalogues that were not found, so 2 means that both Qt's and the viewer's
  // are in place.
  QVERIFY(installed_.size() == 2);
  QCOMPARE(Text(which), chinese);
}

void TranslationsTest::DocumentationStaysAsItIs() {
  auto read = [](QStringList* out) {
    frmclsKestrum window;
    window.Load();
    *out << window.windowTitle();
    for (int tab = 0; tab < window.SSTab1->Tabs(); ++tab) {
      // The tabs share one text box, so a tab has to be selected before its text is read.
      window.SSTab1->SetTab(tab);
      *out << window.SSTab1->TabCaption(tab) << window.RichTextBox1->toPlainText();
    }
  };
  QStringList untranslated, translated;
  read(&untranslated);
  Install(QLocale(QStringLiteral("zh_CN")));
  QCOMPARE(installed_.size(), 2);
  read(&translated);
  // The title, then a caption and a text for each of 14 tabs: 29 entries. Without this check two
  // equally short lists would pass as unchanged.
  QCOMPARE(untranslated.size(), 1 + 2 * 14);
  QCOMPARE(translated, untranslated);
}

void TranslationsTest::AnotherLanguageKeepsEnglish() {
  // No catalogue of the viewer's for it: nothing is installed and English stays.
  QCOMPARE(kestrum::InstallKestrumTranslations(*qApp, QLocale(QStringLiteral("sw_KE"))), nullptr);
  QCOMPARE(Text(QStringLiteral("copy button")), QStringLiteral("Copy"));
}

void TranslationsTest::CommandLineHelpFollowsLang() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // These variables take precedence over LANG; left in place, they could override the language set
  // below. Only the child's copy of the environment changes.
  environment.remove(QStringLiteral("LC_ALL"));
  environment.remove(QStringLiteral("LC_MESSAGES"));
  environment.remove(QStringLiteral("LANGUAGE"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
  QProcess viewer;
  viewer.setProcessEnvironment(environment);
  viewer.start(QStringLiteral(KESTRUM_PATH), {QStringLiteral("--help")});
  // Waits up to two minutes; also false when the program could not be started.
  QVERIFY(viewer.waitForFinished(120000));
  QCOMPARE(viewer.exitCode(), 0);
  const QString help = QString::fromUtf8(viewer.readAllStandardOutput());
  QVERIFY2(help.contains(QStringLiteral("显示Tavelind的参考文档和已保存的存储。")), qPrintable(help));
  QVERIFY2(help.contains(QStringLiteral("要以只读方式显示的已保存存储。")), qPrintable(help));
}

// Creates the application object that the widgets and qApp need, then runs the slots.
QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"

// The window frmclsKestrum over the real library: what Load leaves, what each
// tab shows, the slider's margin, and the window's own settings.
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTranslator>
#include <memory>

#include "find_bar.h"
#include "frmclsKestrum.h"
#include "kestrum_icon.h"
#include "registered_library.h"
#include "rich_text_box.h"
#include "slider.h"
#include "sstab.h"
#include "translations.h"
#include "twips.h"

using kestrum::frmclsKestrum;

namespace {

// Written out as two characters, since the pane's text is compared with its line ends included.
const QString kCrLf = QStringLiteral("\r\n");

// The pane's text cut into lines; each line must have ended in CR LF.
QStringList Lines(const QString& text) {
  // One empty piece is dropped, the one that split leaves behind the final CR LF. "a\r\n\r\n"
  // gives "a", "", "" and comes back as "a", "", so a blank line at the end still counts as a
  // line. An empty text gives an empty list, and for that reason some tests read the first line
  // through value(0), which then yields an empty string.
  QStringList lines = text.split(kCrLf);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

// Drives the real window by clicks and keys and reads the result back from its controls. Qt Test
// calls init and cleanup around each test function and again around each data row, so a test
// starts from a freshly loaded window on tab 0 with the slider at 0, whatever the one before did.
// The registry and the registered library are set up once and shared by all of them.
class WindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void PaneAfterStartHoldsTabZeroAlone();
  void TabsAreLabelledFromTheCatalogue();
  void PropertyTabShowsItsEntry();
  void ObjectTabAddsTheObjectCatalogue();
  void TabLineCounts_data();
  void TabLineCounts();
  void AboutTextOnTheLastTab();
  void ATabChosenTwiceShowsTheSameText();
  void ArrowKeysRenderTheNextTab();
  void UnsetNamesAndNullValuesRenderAsBareColons();
  void SliderSetsTheMarginThatOutlivesATabChange();
  void WindowSettingsAndGeometry();
  void StartUpCentresTheFramedWindow();
  void PaneLinesAreOfOneHeight();
  void ExampleDescriptionsLineUp_data();
  void ExampleDescriptionsLineUp();
  void KeysSwitchTabsFromEveryControl_data();
  void KeysSwitchTabsFromEveryControl();
  void FindSelectsMatchesInThePane();
  void QtTextsFollowTheLocale_data();
  void QtTextsFollowTheLocale();

 private:
  void ClickTab(int tab);
  // Line ends come back here as CR LF, two characters. Offsets into this string are therefore not
  // cursor positions in the document; FindSelectsMatchesInThePane uses toPlainText for those.
  QString Pane() const { return window_->RichTextBox1->Text(); }

  // Declared first so that it is destroyed last, after any window still held by window_.
  kestrum::testing::PrivateRegistry registry_;
  std::unique_ptr<kestrum::testing::BoxRecorder> boxes_;
  std::unique_ptr<frmclsKestrum> window_;
  // Watches window_ alone. A window that a test makes for itself, as StartUpCentresTheFramedWindow
  // does, is not counted here.
  std::unique_ptr<QSignalSpy> errors_;
};

// The registry is checked before the library is registered, so nothing is registered if it is not
// valid. RegisterLibraryFile answers with an error text, empty on success. If either check fails,
// Qt Test runs none of the test functions.
void WindowTest::initTestCase() {
  QVERIFY(registry_.valid());
  const QString error = kestrum::testing::RegisterLibraryFile(QStringLiteral(TAVELIND_LIBRARY_PATH));
  QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The order matters. The box recorder exists before the window, so a message box raised while the
// window is built or loaded is recorded too, and the spy is attached before Load, so an error
// signalled by Load is counted. Waiting for exposure comes last, because the tests go on to send
// mouse and key events and to read geometry.
void WindowTest::init() {
  boxes_ = std::make_unique<kestrum::testing::BoxRecorder>();
  window_ = std::make_unique<frmclsKestrum>();
  errors_ = std::make_unique<QSignalSpy>(window_.get(), &frmclsKestrum::RunTimeError);
  window_->Load();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowTest::cleanup() {
  // The library never had reason for a warning, and no event failed.
  QCOMPARE(boxes_->texts(), QStringList());
  QCOMPARE(errors_->count(), 0);
  // Taken down in the reverse of init's order: the spy before the window it listens to, the
  // recorder after it.
  errors_.reset();
  window_.reset();
  boxes_.reset();
}

// Clicks the middle of the tab's own rectangle, so the choice goes through the control's mouse
// handling rather than through a setter, and then checks that it took effect. Tabs count from 0.
// To have a tab rendered afresh, the tests first click another one.
void WindowTest::ClickTab(int tab) {
  kestrum::SSTab* tabs = window_->SSTab1;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->TabRect(tab).center());
  QCOMPARE(tabs->Tab(), tab);
}

void WindowTest::PaneAfterStartHoldsTabZeroAlone() {
  QCOMPARE(window_->SSTab1->Tab(), 0);
  // The whole text is compared, not just its start, so anything left in the pane from filling the
  // catalogue or from another tab would fail here.
  QCOMPARE(Pane(), QStringLiteral("属性名称：TypeCount属性\r\n"
                                  "数据类型：Integer型\r\n"
                                  "接口：public，R（只读）\r\n"
                                  "功能：返回对象类别数\r\n"));
}

void WindowTest::TabsAreLabelledFromTheCatalogue() {
  // The order of this list gives the tab numbers used throughout: 0 to 6 are the properties, 7 to
  // 12 the methods, 13 the description of the program.
  const QStringList expected = {
      QStringLiteral("TypeCount属性"),           QStringLiteral("CurrentTypeIndex属性"),
      QStringLiteral("CurrentTypeObjectsCount属性"), QStringLiteral("CurrentObjectIndex属性"),
      QStringLiteral("ErrorCode属性"),           QStringLiteral("clsObject属性"),
      QStringLiteral("ObjectsTypeCollection属性"), QStringLiteral("AddNew方法"),
      QStringLiteral("Delete方法"),              QStringLiteral("Choose方法"),
      QStringLiteral("Search方法"),              QStringLiteral("Copy方法"),
      QStringLiteral("Move方法"),                QStringLiteral("程序说明")};
  // Checked before the loop, which indexes both the control and the list up to 13.
  QCOMPARE(window_->SSTab1->Tabs(), 14);
  for (int i = 0; i < 14; ++i) QCOMPARE(window_->SSTab1->TabCaption(i), expected[i]);
}

void WindowTest::PropertyTabShowsItsEntry() {
  ClickTab(4);
  const QStringList lines = Lines(Pane());
  // Four lines of heading and then one for each error ID from 0x01 to 0x0E, 4 + 14 = 18. ID n
  // stands at index n + 3, so 0x01 is at 4 and 0x0E at 17.
  QCOMPARE(lines.size(), 18);
  QCOMPARE(lines[0], QStringLiteral("属性名称：ErrorCode属性"));
  QCOMPARE(lines[1], QStringLiteral("数据类型：byte型"));
  QCOMPARE(lines[4], QStringLiteral("错误ID（0x01）：没有添加任何对象类型前就进行了只添加对象的操作！"));
  QCOMPARE(lines[17],
           QStringLiteral("错误ID（0x0E）：非法的参数，该参数值仅能缺省或者为OnlyTypeIndex或OnlyObjectIndex！"));
  QVERIFY(Pane().endsWith(kCrLf));
}

void WindowTest::ObjectTabAddsTheObjectCatalogue() {
  ClickTab(5);
  const QString text = Pane();
  const QStringList lines = Lines(text);
  // Its own four lines, a blank line, the heading, a blank line, then seven
  // entries of 4, 4, 7, 7, 6, 6 and 6 lines, each followed by a blank line.
  QCOMPARE(lines.size(), 4 + 3 + (4 + 4 + 7 + 7 + 6 + 6 + 6) + 7);
  QCOMPARE(lines[0], QStringLiteral("属性名称：clsObject属性"));
  QCOMPARE(lines[3], QStringLiteral("功能：返回或设置当前对象属性接口，指示当前对象的各要素，详细说明见clsObject类"));
  QCOMPARE(lines[4], QString());
  QCOMPARE(lines[5], QStringLiteral("以下为clsObject类说明："));
  QCOMPARE(lines[6], QString());
  const QList<std::pair<int, QString>> entries = {
      {4, QStringLiteral("属性名称：CurrentObjectPropertyCount属性")},
      {4, QStringLiteral("属性名称：CurrentObjectProperty属性")},
      {7, QStringLiteral("方法名称：SetPropertyName方法")},
      {7, QStringLiteral("方法名称：SetPropertyValue方法")},
      {6, QStringLiteral("方法名称：GetPropertyName方法")},
      {6, QStringLiteral("方法名称：GetPropertyValue方法")},
      {6, QStringLiteral("方法名称：AddPropertyToCollection方法")}};
  // The first entry starts after the 4 + 3 lines above it. Each step adds the entry's lines and
  // its blank line, so the entries start at 7, 12, 17, 25, 33, 40 and 47, and the last step ends
  // on 54, the size checked above.
  int at = 7;
  for (const auto& [count, first] : entries) {
    QCOMPARE(lines[at], first);
    for (int i = 0; i < count; ++i) QVERIFY(!lines[at + i].isEmpty());
    QCOMPARE(lines[at + count], QString());
    at += count + 1;
  }
  // The blank line after the last entry is real text: one CR LF ends the entry's last line and the
  // other is the blank line itself.
  QVERIFY(text.endsWith(kCrLf + kCrLf));
  // Index 19: past the heading (7) and the two property entries (5 each), then the third line of
  // the SetPropertyName entry, which starts at 17.
  QCOMPARE(lines[7 + 4 + 1 + 4 + 1 + 2],
           QStringLiteral("接口原型：SetPropertyName(ByVal PropertyNameValue As String, Optional ByVal PropertyIndex As Integer)"));
}

void WindowTest::TabLineCounts_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<int>("lines");
  QTest::addColumn<QString>("first");
  // Indexed by tab number. The -1 for tab 5 only keeps the later numbers in place, as the loop
  // skips that tab. Tab 13 has no number here because its text is not made of catalogue lines.
  const int counts[] = {4, 4, 4, 4, 18, -1, 4, 12, 12, 14, 15, 23, 23};
  for (int tab = 0; tab < 13; ++tab) {
    if (tab == 5) continue;  // with the object catalogue, above
    QTest::addRow("tab %d", tab) << tab << counts[tab] << QString();
  }
  // These three tabs already have a row from the loop; here they are run again with their first
  // line spelled out. An empty third column, as the loop gives, leaves that check out.
  QTest::newRow("Search") << 10 << 15 << QStringLiteral("方法名称：Search方法");
  QTest::newRow("Copy") << 11 << 23 << QStringLiteral("方法名称：Copy方法");
  QTest::newRow("Move") << 12 << 23 << QStringLiteral("方法名称：Move方法");
}

void WindowTest::TabLineCounts() {
  QFETCH(int, tab);
  QFETCH(int, lines);
  QFETCH(QString, first);
  // Start elsewhere, so that the click changes the tab.
  ClickTab(tab == 13 ? 0 : 13);
  ClickTab(tab);
  const QString text = Pane();
  QVERIFY(text.endsWith(kCrLf));
  const QStringList got = Lines(text);
  QCOMPARE(got.size(), lines);
  // Every line must hold the full-width colon between name and value, which also rules out blank
  // lines.
  for (const QString& line : got) QVERIFY2(line.contains(QStringLiteral("：")), qPrintable(line));
  QVERIFY(!text.contains(QStringLiteral("以下为clsObject类说明")));
  // Lines cuts at CR LF, so an extra CR in front of one would stay unnoticed at the end of a line.
  // It is looked for in the uncut text.
  QVERIFY(!text.contains(QLatin1Char('\r') + QString(QLatin1Char('\r'))));
  if (!first.isEmpty()) QCOMPARE(got[0], first);
  // What follows the first colon is the entry's name and must match the tab that was clicked:
  // "方法名称：Search方法" gives "Search方法", the caption of tab 10. This ties the tab number to the right
  // entry even where no first line is given.
  QCOMPARE(got[0].section(QStringLiteral("："), 1), window_->SSTab1->TabCaption(tab));
}

void WindowTest::AboutTextOnTheLastTab() {
  // Puts the store on an entry other than its first, type 2 and object 3, so that a move caused by
  // showing tab 13 could be seen.
  ClickTab(9);
  SHORT type_before = 0, object_before = 0;
  QCOMPARE(window_->StoreCatalogue->get_CurrentTypeIndex(&type_before), S_OK);
  QCOMPARE(window_->StoreCatalogue->get_CurrentObjectIndex(&object_before), S_OK);

  ClickTab(13);
  const QString text = Pane();
  QCOMPARE(text, frmclsKestrum::AboutText());
  QVERIFY(text.startsWith(QStringLiteral(
      "        本程序通过使用通用对象集合类clsKestrum本身，描述了通用对象集合类clsKestrum的数据结构，"
      "演示了它的基本使用方法。该程序本身没做任何优化设计，仅为说明通用对象集合类clsKestrum的数据结构和"
      "基本使用而做的演示设计！\r\n    ")));
  const QStringList parts = text.split(kCrLf);
  QCOMPARE(parts.size(), 5);  // no line break after the last line
  QVERIFY(parts[1].startsWith(QStringLiteral("    ")) && parts[1].size() > 4);
  QCOMPARE(parts[2], QStringLiteral("    "));
  // The contact line, ten lone CRs, then the version behind 80 spaces.
  const int crs = int(parts[3].indexOf(QString(10, QLatin1Char('\r'))));
  QVERIFY(crs > 4 && parts[3].startsWith(QStringLiteral("    ")));
  QCOMPARE(parts[3].mid(crs + 10), QString(80, QLatin1Char(' ')) + QStringLiteral("版本：Ver1.0.0"));
  QCOMPARE(parts[3].count(QLatin1Char('\r')), 10);
  QVERIFY(parts[4].startsWith(QString(80, QLatin1Char(' '))) && parts[4].size() > 80);
  QVERIFY(parts[4].contains(QStringLiteral("2026")));
  QVERIFY(!text.contains(QStringLiteral("属性名称")) && !text.contains(QStringLiteral("方法名称")));
  // Ten lone CRs are ten line breaks in the pane.
  QCOMPARE(window_->RichTextBox1->document()->blockCount(), 4 + 10 + 1);

  SHORT type_after = 0, object_after = 0;
  QCOMPARE(window_->StoreCatalogue->get_CurrentTypeIndex(&type_after), S_OK);
  QCOMPARE(window_->StoreCatalogue->get_CurrentObjectIndex(&object_after), S_OK);
  QCOMPARE(type_after, type_before);
  QCOMPARE(object_after, object_before);
  // Fixed numbers besides the comparison, so the test cannot pass with both readings at 0. Tab 9
  // is the third method, and the methods are type 2.
  QCOMPARE(int(type_after), 2);
  QCOMPARE(int(object_after), 3);
}

void WindowTest::ATabChosenTwiceShowsTheSameText() {
  // One tab of each kind: a plain entry, the one with the object catalogue, and the description of
  // the program. A render that added to the old text, or that depended on where the previous one
  // had left the store, would differ the second time.
  for (int tab : {9, 5, 13}) {
    ClickTab(tab);
    const QString first = Pane();
    ClickTab(tab == 3 ? 2 : 3);
    QVERIFY(Pane() != first);
    ClickTab(tab);
    QCOMPARE(Pane(), first);
  }
}

void WindowTest::ArrowKeysRenderTheNextTab() {
  window_->SSTab1->setFocus();
  QTest::keyClick(window_->SSTab1, Qt::Key_Right);
  QCOMPARE(window_->SSTab1->Tab(), 1);
  QCOMPARE(Lines(Pane()).value(0), QStringLiteral("属性名称：CurrentTypeIndex属性"));
  // The tabs stand in rows of seven, so Down goes from 1 to 1 + 7 = 8.
  QTest::keyClick(window_->SSTab1, Qt::Key_Down);
  QCOMPARE(window_->SSTab1->Tab(), 8);
  QCOMPARE(Lines(Pane()).value(0), QStringLiteral("方法名称：Delete方法"));
}

void WindowTest::UnsetNamesAndNullValuesRenderAsBareColons() {
  // Rewrite tab 0's entry behind the window's back, then show it again.
  _clsKestrum* store = window_->StoreCatalogue.get();
  automation::UniqueVariant missing = automation::UniqueVariant::Missing();
  VARIANT_BOOL ok = VARIANT_FALSE;
  // The store counts from 1: type 1, object 1 is the entry shown on tab 0. The third argument is
  // passed as missing, the Automation form of an optional argument left out.
  QCOMPARE(store->Choose(1, 1, missing.get(), &ok), S_OK);
  automation::ComPtr<_clsObject> entry = kestrum::CurrentObject(store);
  // The entry had four properties already, yet setting the count to 4 empties them: the expected
  // text below shows none of the old names or values.
  QCOMPARE(entry->put_CurrentObjectPropertyCount(4), S_OK);
  QCOMPARE(entry->SetPropertyName(automation::UniqueBstr(u"名").get(), 1), S_OK);
  QCOMPARE(entry->SetPropertyName(automation::UniqueBstr(u"空").get(), 2), S_OK);
  // Covers the four cases: property 1 has a name and no value, 2 a name and a Null value, 3
  // neither, 4 a value and no name. Neither VT_NULL nor VT_I2 owns memory, so these variants need
  // no VariantClear.
  VARIANT null_value;
  VariantInit(&null_value);
  null_value.vt = VT_NULL;
  QCOMPARE(entry->SetPropertyValue(null_value, 2), S_OK);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I2;
  number.iVal = -7;
  QCOMPARE(entry->SetPropertyValue(number, 4), S_OK);

  // Tab 0 is already current, so the test leaves it and comes back to have the changed entry
  // rendered.
  ClickTab(1);
  ClickTab(0);
  QCOMPARE(Pane(), QStringLiteral("名：\r\n空：\r\n：\r\n：-7\r\n"));
}

void WindowTest::SliderSetsTheMarginThatOutlivesATabChange() {
  kestrum::Slider* slider = window_->Slider1;
  kestrum::RichTextBox* pane = window_->RichTextBox1;
  QCOMPARE(slider->Value(), 0);
  QCOMPARE(pane->RightMargin(), 10000.0F);
  QCOMPARE(slider->toolTip(), QStringLiteral("显示文本的页面展宽"));
  const QString text = Pane();

  // The margin follows the slider as 10000 + 300 × value twips: 0 gives 10000, one step to the
  // right 10300, and the end, 100, gives 40000.
  QTest::keyClick(slider, Qt::Key_End);
  QCOMPARE(slider->Value(), 100);
  QCOMPARE(pane->RightMargin(), 40000.0F);
  QCOMPARE(Pane(), text);  // the text is not touched
  QTest::keyClick(slider, Qt::Key_Home);
  QCOMPARE(pane->RightMargin(), 10000.0F);
  QTest::keyClick(slider, Qt::Key_Right);
  QCOMPARE(pane->RightMargin(), 10300.0F);
  QTest::keyClick(slider, Qt::Key_End);

  // The slider is left at its end first, so a tab change that put the margin back to its starting
  // value would show. Both a catalogue tab and the description are tried, and the pixel width is
  // checked besides the stored number.
  ClickTab(11);
  QCOMPARE(pane->RightMargin(), 40000.0F);
  QCOMPARE(pane->WrapPixelsFromLeftEdge(), kestrum::TwipsToPixelsX(40000, *pane));
  ClickTab(13);
  QCOMPARE(pane->RightMargin(), 40000.0F);
}

void WindowTest::WindowSettingsAndGeometry() {
  frmclsKestrum& w = *window_;
  QCOMPARE(w.windowTitle(), QStringLiteral("通用对象集合类clsKestrum数据结构演示程序"));
  // Sizes are kept in twips, 1440 to the inch, and converted for the widget passed in. At 96 dots
  // an inch a pixel is 15 twips, and the client area is 728 by 401 pixels. Equal minimum and
  // maximum sizes keep the user from resizing the window.
  const QSize client(kestrum::TwipsToPixelsX(10920, w), kestrum::TwipsToPixelsY(6015, w));
  QCOMPARE(w.size(), client);
  QCOMPARE(w.minimumSize(), client);
  QCOMPARE(w.maximumSize(), client);
  const Qt::WindowFlags flags = w.windowFlags();
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(w.windowIcon().availableSizes().contains(QSize(kestrum::kIconSize, kestrum::kIconSize)));

  QCOMPARE(w.SSTab1->geometry(), kestrum::TwipsRect(w, 0, 120, 11055, 5895));
  QCOMPARE(w.RichTextBox1->geometry(), kestrum::TwipsRect(w, 120, 1440, 10695, 4455));
  QCOMPARE(w.Slider1->geometry(), kestrum::TwipsRect(w, 120, 1200, 10695, 255));
  // The tabs start at 0 and are 11055 twips wide against a client width of 10920, so 135 twips of
  // them are cut off at the right.
  QVERIFY(w.SSTab1->geometry().right() > w.rect().right());  // wider than the client area
  QCOMPARE(w.SSTab1->TabHeight(), kestrum::TwipsToPixelsY(500, w));
  // The slider and the pane lie over the page, below both rows of tabs.
  const QPoint page_top = w.SSTab1->mapTo(&w, w.SSTab1->PageRect().topLeft());
  QVERIFY(w.Slider1->geometry().top() >= page_top.y());
  // childAt gives the topmost widget at a point, so this proves that the slider is stacked above
  // the tab control. For the pane it gives a widget inside it, its viewport, hence the ancestor
  // test on the next line.
  QCOMPARE(w.childAt(w.Slider1->geometry().center()), static_cast<QWidget*>(w.Slider1));
  QVERIFY(w.RichTextBox1->isAncestorOf(w.childAt(w.RichTextBox1->geometry().center())));
  // Slider and pane are children of the window, not of a tab page, so one pair of them serves all
  // the tabs.
  QCOMPARE(w.Slider1->parentWidget(), static_cast<QWidget*>(&w));
  QCOMPARE(w.RichTextBox1->parentWidget(), static_cast<QWidget*>(&w));

  // Focus order follows the rows: tabs, pane, slider.
  w.activateWindow();
  w.SSTab1->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.SSTab1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.RichTextBox1));
  // In the pane too, Tab has to move the focus on rather than go into the text.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Slider1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.SSTab1));

  // Centred on its screen.
  w.Centre();
  const QPoint centre = w.frameGeometry().center();
  const QPoint screen_centre = w.screen()->availableGeometry().center();
  // One pixel of play, because the centres are whole pixels and the window's size and the screen's
  // may differ in parity.
  QVERIFY(qAbs(centre.x() - screen_centre.x()) <= 1 && qAbs(centre.y() - screen_centre.y()) <= 1);
}

void WindowTest::StartUpCentresTheFramedWindow() {
  // As the viewer starts: Load, then centre and show. The frame is known only
  // once the window is shown.
  frmclsKestrum window;
  window.Load();
  window.ShowCentred();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY2(!window.windowHandle()->frameMargins().isNull(),
               "the platform gives windows no frame: this test would prove nothing");
  const QMargins frame = window.windowHandle()->frameMargins();
  const QRect screen = window.screen()->availableGeometry();
  // Retried, since the frame's margins and the move that follows from them can arrive after the
  // window is exposed.
  QTRY_VERIFY2(qAbs(window.frameGeometry().center().x() - screen.center().x()) <= 1 &&
                   qAbs(window.frameGeometry().center().y() - screen.center().y()) <= 1,
               qPrintable(QStringLiteral("frame at %1,%2 %3x%4")
                              .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                              .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())));
  QCOMPARE(window.frameGeometry().size(), window.size().grownBy(frame));
  // Nothing may still be waiting to centre the window, or the move below could be undone.
  QVERIFY(!window.CentringPending());

  // Once centred, a move of the user's stays.
  const QPoint moved = window.pos() + QPoint(40, 30);
  window.move(moved);
  QTRY_COMPARE(window.pos(), moved);
  // Leaves time for a late centring to happen. Without the wait, the comparison could pass before
  // such a move arrived.
  QTest::qWait(50);
  QCOMPARE(window.pos(), moved);
}

void WindowTest::PaneLinesAreOfOneHeight() {
  kestrum::RichTextBox* pane = window_->RichTextBox1;
  // QFontInfo names the font really in use, not the one asked for, so the test needs this font to
  // be available and fails if another is put in its place.
  QCOMPARE(QFontInfo(pane->font()).family(), QStringLiteral("Noto Sans Mono CJK SC"));
  ClickTab(4);  // Latin, Chinese and mixed lines
  QTest::keyClick(window_->Slider1, Qt::Key_End);  // no wrapping
  QTextDocument* document = pane->document();
  // Has the document laid out now, so that the first block has a line for lineAt(0) to return.
  document->adjustSize();
  // The first line sets the measure for all the others. Compared exactly, since a line drawn
  // partly in a fallback font of other metrics would be higher or lower.
  const qreal height = document->firstBlock().layout()->lineAt(0).height();
  QVERIFY(height > 0);
  for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
    QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
      QVERIFY2(layout->lineAt(i).height() == height, qPrintable(block.text()));
  }
}

void WindowTest::ExampleDescriptionsLineUp_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<int>("examples");  // how many, from 示例1, the data pads alike
  QTest::newRow("AddNew") << 7 << 4;
  QTest::newRow("Delete") << 8 << 4;
  QTest::newRow("Choose, 示例1 to 示例4") << 9 << 4;
  QTest::newRow("Copy") << 11 << 12;
  QTest::newRow("Move") << 12 << 12;
}

void WindowTest::ExampleDescriptionsLineUp() {
  QFETCH(int, tab);
  QFETCH(int, examples);
  kestrum::RichTextBox* pane = window_->RichTextBox1;
  // Beginning and description must stand on the same visual line, or the difference of their left
  // edges would mean nothing.
  QTest::keyClick(window_->Slider1, Qt::Key_End);  // no wrapping
  ClickTab(tab);
  // Where, in each example, the description stands from the start of the
  // value: the text after the value's last run of spaces.
  QList<int> offsets;
  for (QTextBlock block = pane->document()->firstBlock(); block.isValid(); block = block.next()) {
    const QString line = block.text();
    // Takes the lines that start with 示例 and a digit, and stops taking them once the stated number
    // is reached. On the Choose tab the examples after the fourth are thus left out.
    if (!line.startsWith(QStringLiteral("示例")) || !line.at(2).isDigit() || offsets.size() == examples)
      continue;
    // Both searches give -1 when nothing is found, which becomes 0 and fails the check below. The
    // description is taken to start after the line's last space, so it may not contain a space
    // itself.
    const int value = int(line.indexOf(QStringLiteral("："))) + 1;
    const int description = int(line.lastIndexOf(QLatin1Char(' '))) + 1;
    QVERIFY2(value > 0 && description > value, qPrintable(line));
    auto x = [&](int at) {
      QTextCursor cursor(block);
      cursor.setPosition(block.position() + at);
      return pane->cursorRect(cursor).left();
    };
    // Measured from the value's start, not from the edge of the pane, so a longer label such as
    // 示例10 does not shift the result. Pixels are compared rather than characters, because Chinese
    // and Latin characters differ in width.
    offsets.append(x(description) - x(value));
  }
  // Also fails if the tab holds fewer numbered examples than the row states.
  QCOMPARE(offsets.size(), examples);
  for (int i = 1; i < offsets.size(); ++i)
    QVERIFY2(offsets[i] == offsets[0], qPrintable(QStringLiteral("示例%1 at %2 px, 示例1 at %3 px")
                                                      .arg(i + 1).arg(offsets[i]).arg(offsets[0])));
}

void WindowTest::KeysSwitchTabsFromEveryControl_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("expected");
  // Keys and modifiers travel through the table as plain ints and are cast back in the test.
  const int ctrl = int(Qt::ControlModifier), ctrl_shift = int(Qt::ControlModifier | Qt::ShiftModifier);
  // Eight rows for each control. The name is the control's object name, by which the test finds
  // it.
  for (const QString& focus : {QStringLiteral("SSTab1"), QStringLiteral("RichTextBox1"),
                               QStringLiteral("Slider1")}) {
    const QByteArray f = focus.toUtf8();
    QTest::addRow("%s: Ctrl+Tab", f.constData()) << focus << 0 << int(Qt::Key_Tab) << ctrl << 1;
    QTest::addRow("%s: Ctrl+Tab round the end", f.constData()) << focus << 13 << int(Qt::Key_Tab) << ctrl << 0;
    // Qt reports Shift+Tab as Key_Backtab. The row for X11 sends Key_Tab with Shift still held
    // instead, and that must go backwards as well.
    QTest::addRow("%s: Ctrl+Shift+Tab", f.constData()) << focus << 5 << int(Qt::Key_Backtab) << ctrl_shift << 4;
    QTest::addRow("%s: Ctrl+Shift+Tab round the start", f.constData())
        << focus << 0 << int(Qt::Key_Backtab) << ctrl_shift << 13;
    QTest::addRow("%s: Ctrl+Shift+Tab as X11 matches it", f.constData())
        << focus << 9 << int(Qt::Key_Tab) << ctrl_shift << 8;
    QTest::addRow("%s: Ctrl+PgDn into the next row", f.constData())
        << focus << 6 << int(Qt::Key_PageDown) << ctrl << 7;
    QTest::addRow("%s: Ctrl+PgUp", f.constData()) << focus << 7 << int(Qt::Key_PageUp) << ctrl << 6;
    QTest::addRow("%s: Ctrl+PgUp round the start", f.constData())
        << focus << 0 << int(Qt::Key_PageUp) << ctrl << 13;
  }
}

void WindowTest::KeysSwitchTabsFromEveryControl() {
  QFETCH(QString, focus);
  QFETCH(int, start);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(int, expected);
  // The window starts on tab 0, so a click is needed for other starts alone. It comes before the
  // focus is set, so that it cannot take the focus away again.
  if (start != 0) ClickTab(start);
  auto* control = window_->findChild<QWidget*>(focus);
  QVERIFY(control != nullptr);
  window_->activateWindow();
  control->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), control);
  // A slider handles Page Up and Page Down itself, so its value would change if the window let
  // these keys through to it.
  const int slider = window_->Slider1->Value();
  QTest::keyClick(control, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(window_->SSTab1->Tab(), expected);
  QCOMPARE(window_->Slider1->Value(), slider);  // the keys did not reach the slider
  QCOMPARE(QApplication::focusWidget(), control);
  const QString first = Lines(Pane()).value(0);
  // The description on tab 13 has no "name：" line to compare with the caption, so its opening
  // words are checked instead.
  if (expected == 13)
    QVERIFY(Pane().startsWith(QStringLiteral("        本程序")));
  else
    QCOMPARE(first.section(QStringLiteral("："), 1), window_->SSTab1->TabCaption(expected));
}

void WindowTest::FindSelectsMatchesInThePane() {
  ClickTab(11);  // Copy: "OnlyObjectIndex" stands on nine lines
  kestrum::RichTextBox* pane = window_->RichTextBox1;
  // Positions are taken from toPlainText, where a line end is one character as it is for the
  // cursor. In Pane() it is two, and each match would be off by one for every line above it.
  const QString shown = pane->toPlainText();
  QList<int> matches;
  for (qsizetype at = shown.indexOf(QStringLiteral("OnlyObjectIndex")); at >= 0;
       at = shown.indexOf(QStringLiteral("OnlyObjectIndex"), at + 1))
    matches.append(int(at));
  QCOMPARE(matches.size(), 9);

  window_->activateWindow();
  pane->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane));
  QTest::keyClick(pane, Qt::Key_F, Qt::ControlModifier);
  kestrum::FindBar* find = window_->Find;
  QVERIFY(find->isVisible());
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(find));
  QVERIFY(pane->viewport()->geometry().contains(find->geometry()));

  // Gives the start of the selection only if exactly the searched word is selected, otherwise -1,
  // which equals no match.
  auto selected_at = [&] {
    const QTextCursor cursor = pane->textCursor();
    return cursor.selectedText() == QStringLiteral("OnlyObjectIndex") ? cursor.selectionStart() : -1;
  };
  // The search runs while typing, before any Return. The text must still end up on the first
  // match, so a further letter may not send the search on past the match it already stands on.
  QTest::keyClicks(find, QStringLiteral("OnlyObjectIndex"));
  QCOMPARE(selected_at(), matches[0]);
  // Eight Returns lead from the first match to the ninth; the next one wraps to the first, and
  // Shift+Return from there wraps back to the ninth.
  for (int i = 1; i < matches.size(); ++i) {
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(selected_at(), matches[i]);
  }
  QTest::keyClick(find, Qt::Key_Return);  // round the end
  QCOMPARE(selected_at(), matches[0]);
  QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);  // and back
  QCOMPARE(selected_at(), matches.last());
  QVERIFY(!find->property("notFound").toBool());

  QTest::keyClick(find, Qt::Key_Escape);
  QVERIFY(!find->isVisible());
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane));
  // The bar is closed but its text still serves. The selection stood on the last match, so going
  // on from there wraps to the first.
  QTest::keyClick(pane, Qt::Key_F3);  // the last search, from the pane
  QCOMPARE(selected_at(), matches[0]);

  // A text the pane does not hold leaves the selection and marks the field.
  QTest::keyClick(pane, Qt::Key_F, Qt::ControlModifier);
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(find));
  // Selects the old text so that the committed text replaces it instead of being added to it.
  // sendEvent delivers at once, so the event can live on the stack.
  QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
  QInputMethodEvent typed;  // Chinese arrives through an input method
  typed.setCommitString(QStringLiteral("不在其中"));
  QApplication::sendEvent(find, &typed);
  QCOMPARE(find->text(), QStringLiteral("不在其中"));
  QVERIFY(find->property("notFound").toBool());
  QCOMPARE(pane->textCursor().selectionStart(), matches[0]);
  QCOMPARE(Pane().count(QStringLiteral("OnlyObjectIndex")), 9);  // the text is not touched
}

void WindowTest::QtTextsFollowTheLocale_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("copy");  // the pane's context menu
  QTest::addColumn<QString>("ok");    // the warning box's button
  QTest::newRow("Chinese (China)") << QStringLiteral("zh_CN") << QStringLiteral("复制") << QStringLiteral("确定");
  QTest::newRow("Chinese (Taiwan)") << QStringLiteral("zh_TW") << QStringLiteral("複製") << QStringLiteral("確定");
  QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("Kopieren") << QStringLiteral("OK");
  QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("Copy") << QStringLiteral("OK");
}

void WindowTest::QtTextsFollowTheLocale() {
  QFETCH(QString, locale);
  QFETCH(QString, copy);
  QFETCH(QString, ok);
  // Installed before the menu and the box are made, since they take their texts when they are
  // created. The pointer owns the translator, and a QTranslator removes itself from the
  // application when destroyed, so the next row starts without it. For the C locale nothing is
  // installed and the pointer is null.
  std::unique_ptr<QTranslator> installed(
      kestrum::InstallQtTranslations(*QCoreApplication::instance(), QLocale(locale)));
  QCOMPARE(installed != nullptr, locale != QLatin1String("C"));
  std::unique_ptr<QMenu> menu(window_->RichTextBox1->createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) texts.append(action->text());
  // Searched for as part of the text, because a menu entry may also carry a mnemonic mark and its
  // shortcut. Exactly one entry may match.
  QVERIFY2(texts.filter(copy).size() == 1, qPrintable(texts.join(QLatin1Char('|'))));
  QMessageBox box(QMessageBox::Warning, QStringLiteral("错误"), QStringLiteral("x"), QMessageBox::Ok);
  QCOMPARE(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), ok);
}

// Makes the QApplication that the widgets need and runs the test slots. The moc output is included
// below because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"

// The three control stand-ins, the twips conversion, the icon, the Qt
// presenter of the runtime's message box, and the CJK font the pane needs.
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

#include "caption_fit.h"
#include "kestrum_icon.h"
#include "message_box_presenter.h"
#include "rich_text_box.h"
#include "slider.h"
#include "sstab.h"
#include "twips.h"

using kestrum::RichTextBox;
using kestrum::Slider;
using kestrum::SSTab;

// The tests share no state; each makes the widgets or images it needs. The tab tests use 14 tabs,
// 7 to a row and 500 twips high, so that index 6 ends the first row and 13 is the last tab.
class WidgetsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TwipsConvertWithTheDevicesDpi_data();
  void TwipsConvertWithTheDevicesDpi();
  void TwipsRectanglesShareEdges();

  void CaptionsBreakBeforeTheyShrink_data();
  void CaptionsBreakBeforeTheyShrink();
  void TabsStandInTwoRowsOfEqualWidth();
  void TabCaptionsStartAsDesignedAndCanBeReplaced();
  void MouseChoosesATabAndRaisesClickWithThePreviousTab();
  void ArrowKeysMoveBetweenTabs_data();
  void ArrowKeysMoveBetweenTabs();
  void WheelOverTheTabRowsSteps_data();
  void WheelOverTheTabRowsSteps();

  void TextKeepsExactlyWhatWasWritten_data();
  void TextKeepsExactlyWhatWasWritten();
  void LinesWrapAtTheRightMarginFromThePanesLeftEdge_data();
  void LinesWrapAtTheRightMarginFromThePanesLeftEdge();
  void LinesWiderThanThePaneScrollSideways();

  void SliderRangeTooltipAndScroll();

  void IconIsItsOwn64By64Picture();
  void MessageBoxesShowAsQtWarnings();
  void ChineseTextHasAFont();
};

// An inch has 1440 twips, so pixels = twips * dpi / 1440, rounded to the nearest: 500 twips are
// 33.33 at 96 dpi and give 33, but 41.67 at 120 dpi and give 42.
void WidgetsTest::TwipsConvertWithTheDevicesDpi_data() {
  QTest::addColumn<int>("dpi");
  QTest::addColumn<int>("twips");
  QTest::addColumn<int>("pixels");
  QTest::newRow("an inch at 96") << 96 << 1440 << 96;
  QTest::newRow("tab height at 96") << 96 << 500 << 33;
  QTest::newRow("tab height at 120") << 120 << 500 << 42;
  QTest::newRow("tab height at 144") << 144 << 500 << 50;
  QTest::newRow("client width at 96") << 96 << 10920 << 728;
  QTest::newRow("client width at 192") << 192 << 10920 << 1456;
}

void WidgetsTest::TwipsConvertWithTheDevicesDpi() {
  QFETCH(int, dpi);
  QFETCH(int, twips);
  QFETCH(int, pixels);
  // A one-pixel image serves as a paint device whose resolution the test can choose, independent
  // of the screen.
  QImage device(1, 1, QImage::Format_RGB32);
  device.setDotsPerMeterX(qRound(dpi / 0.0254));
  device.setDotsPerMeterY(qRound(dpi / 0.0254));
  // The image stores whole dots per metre, so the resolution is rounded on the way: 96 dpi becomes
  // 3780 and reads back as 96. This checks that the round trip is exact before relying on it.
  QCOMPARE(device.logicalDpiX(), dpi);
  QCOMPARE(kestrum::TwipsToPixelsX(twips, device), pixels);
  QCOMPARE(kestrum::TwipsToPixelsY(twips, device), pixels);
}

void WidgetsTest::TwipsRectanglesShareEdges() {
  // At 120 dpi a twip is 1/12 px: edge by edge, boxes that meet in twips meet
  // in pixels, although each width rounded alone would leave gaps.
  QImage device(1, 1, QImage::Format_RGB32);
  device.setDotsPerMeterX(qRound(120 / 0.0254));
  device.setDotsPerMeterY(qRound(120 / 0.0254));
  // The slider ends at 1200 + 255 = 1455 twips, where the pane begins; 1455 / 12 = 121.25, so both
  // edges must fall on pixel 121. The + 1 below is needed because QRect's bottom and right are the
  // last pixels inside.
  const QRect slider = kestrum::TwipsRect(device, 120, 1200, 10695, 255);
  const QRect pane = kestrum::TwipsRect(device, 120, 1455, 10695, 4455);
  QCOMPARE(slider.bottom() + 1, pane.top());
  QCOMPARE(slider.left(), 10);
  QCOMPARE(slider.right() + 1, 901);  // (120 + 10695) / 12 = 901.25
}

void WidgetsTest::CaptionsBreakBeforeTheyShrink_data() {
  // Rooms measured in the font itself: the width of a piece of text and a
  // number of lines.
  QTest::addColumn<QString>("caption");
  // The room's width is given as a text to be measured, not in pixels, so the expected breaks do
  // not depend on the metrics of the installed font.
  QTest::addColumn<QString>("as_wide_as");
  QTest::addColumn<int>("lines_high");
  QTest::addColumn<QStringList>("expected");
  QTest::addColumn<bool>("shrunk");
  QTest::newRow("fits whole") << QStringLiteral("TypeCount属性") << QStringLiteral("TypeCount属性") << 1
                              << QStringList{QStringLiteral("TypeCount属性")} << false;
  // There is room for the Latin name but not for the name with its Chinese ending, so the break
  // falls between the scripts and not at a capital inside the name.
  QTest::newRow("at the change of script before a narrower cut")
      << QStringLiteral("CurrentTypeIndex属性") << QStringLiteral("CurrentTypeIndex") << 3
      << QStringList{QStringLiteral("CurrentTypeIndex"), QStringLiteral("属性")} << false;
  // The room is narrower than "CurrentTypeObjectsCount", so a break between the scripts alone
  // would not do. Breaking at the capital O makes two lines that fit.
  QTest::newRow("at a capital when the name alone is too wide")
      << QStringLiteral("CurrentTypeObjectsCount属性") << QStringLiteral("ObjectsCount属性") << 3
      << QStringList{QStringLiteral("CurrentType"), QStringLiteral("ObjectsCount属性")} << false;
  QTest::newRow("three lines when two are too wide")
      << QStringLiteral("CurrentTypeObjectsCount属性") << QStringLiteral("ObjectsCount") << 3
      << QStringList{QStringLiteral("CurrentType"), QStringLiteral("ObjectsCount"), QStringLiteral("属性")}
      << false;
  // A second line has no room, so breaking cannot help and the font is reduced.
  QTest::newRow("smaller, when one line is all the room has")
      << QStringLiteral("CurrentTypeIndex属性") << QStringLiteral("CurrentTypeIndex") << 1
      << QStringList{QStringLiteral("CurrentTypeIndex属性")} << true;
}

void WidgetsTest::CaptionsBreakBeforeTheyShrink() {
  QFETCH(QString, caption);
  QFETCH(QString, as_wide_as);
  QFETCH(int, lines_high);
  QFETCH(QStringList, expected);
  QFETCH(bool, shrunk);
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(12);
  const QSize one_line = kestrum::CaptionExtent(font, as_wide_as);
  const QSize tallest = kestrum::CaptionExtent(font, QStringLiteral("属性"));
  // The line height is measured on Chinese text, which the caption may contain in any line. The
  // extra pixel in both directions keeps a text as large as the room from failing by rounding.
  const QSize room(one_line.width() + 1, tallest.height() * lines_high + 1);
  const kestrum::FittedCaption fitted = kestrum::FitCaption(font, room, caption);
  QVERIFY(fitted.fits);
  QCOMPARE(fitted.lines, expected);
  QCOMPARE(QFontInfo(fitted.font).pixelSize() < 12, shrunk);
  // Measures the result again with the font that was chosen, so a wrong claim in `fits` would be
  // found.
  const QSize extent = kestrum::CaptionExtent(fitted.font, fitted.Text());
  QVERIFY(extent.width() <= room.width() && extent.height() <= room.height());

  // Far too little room: the smallest font, still whole, and said so.
  const kestrum::FittedCaption cramped = kestrum::FitCaption(font, QSize(4, 4), caption);
  QVERIFY(!cramped.fits);
  QCOMPARE(cramped.lines.join(QString()), caption);
}

void WidgetsTest::TabsStandInTwoRowsOfEqualWidth() {
  SSTab tabs(14, 7, 500, nullptr);
  // 737 is not divisible by 7 (105.28), so the widths must vary between tabs. The checks below
  // allow one pixel of difference, yet demand that neighbours touch and that each row runs from 0
  // to 736 without a gap.
  tabs.resize(737, 393);
  const int h = kestrum::TwipsToPixelsY(500, tabs);
  QCOMPARE(tabs.Rows(), 2);
  QCOMPARE(tabs.TabHeight(), h);
  for (int i = 0; i < 14; ++i) {
    const QRect r = tabs.TabRect(i);
    QCOMPARE(r.top(), (i / 7) * h);
    QCOMPARE(r.height(), h);
    QVERIFY2(qAbs(r.width() - 737 / 7) <= 1, qPrintable(QString::number(r.width())));
    if (i % 7 == 0) QCOMPARE(r.left(), 0);
    if (i % 7 == 6) QCOMPARE(r.right(), 736);
    if (i % 7 != 0) QCOMPARE(tabs.TabRect(i - 1).right() + 1, r.left());
    QCOMPARE(tabs.TabAt(r.center()), i);
  }
  QCOMPARE(tabs.PageRect().top(), 2 * h);
  // The page belongs to no tab, and TabAt answers -1 there. An index past the last tab gives a
  // null rectangle.
  QCOMPARE(tabs.TabAt(tabs.PageRect().center()), -1);
  QCOMPARE(tabs.TabRect(14), QRect());
}

void WidgetsTest::TabCaptionsStartAsDesignedAndCanBeReplaced() {
  SSTab tabs(14, 7, 500, nullptr);
  QCOMPARE(tabs.Tab(), 0);
  for (int i = 0; i < 14; ++i) QCOMPARE(tabs.TabCaption(i), QStringLiteral("Tab %1").arg(i));
  tabs.SetTabCaption(13, QStringLiteral("程序说明"));
  QCOMPARE(tabs.TabCaption(13), QStringLiteral("程序说明"));
  QCOMPARE(tabs.TabCaption(12), QStringLiteral("Tab 12"));
  // Index 14 is one past the end: setting a caption there must be ignored, and reading it gives an
  // empty string.
  tabs.SetTabCaption(14, QStringLiteral("none"));
  QCOMPARE(tabs.TabCaption(14), QString());
}

void WidgetsTest::MouseChoosesATabAndRaisesClickWithThePreviousTab() {
  SSTab tabs(14, 7, 500, nullptr);
  tabs.resize(737, 393);
  tabs.show();
  QVERIFY(QTest::qWaitForWindowExposed(&tabs));
  QSignalSpy clicks(&tabs, &SSTab::Click);

  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(9).center());
  QCOMPARE(tabs.Tab(), 9);
  QCOMPARE(clicks.count(), 1);
  // The signal carries the tab that was left, not the new one. takeFirst also empties the spy, so
  // the count of 0 at the end covers just the clicks made after it.
  QCOMPARE(clicks.takeFirst().at(0).toInt(), 0);
  QVERIFY(tabs.hasFocus());

  // Two pixels from the corner, to show that the whole rectangle takes the click and not merely
  // the caption in its middle.
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(3).topLeft() + QPoint(2, 2));
  QCOMPARE(tabs.Tab(), 3);
  QCOMPARE(clicks.takeFirst().at(0).toInt(), 9);

  // The tab already shown, the page and the right button change nothing.
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.TabRect(3).center());
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.PageRect().center());
  QTest::mouseClick(&tabs, Qt::RightButton, {}, tabs.TabRect(5).center());
  QCOMPARE(tabs.Tab(), 3);
  QCOMPARE(clicks.count(), 0);
}

void WidgetsTest::ArrowKeysMoveBetweenTabs_data() {
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("expected");
  // Left and Right treat the 14 tabs as a ring across both rows. Up and Down move by 7 and stay
  // put if that leaves the range: 2 + 7 = 9, but 9 + 7 = 16 is past tab 13.
  QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
  QTest::newRow("right into the next row") << 6 << int(Qt::Key_Right) << 7;
  QTest::newRow("right from the last wraps") << 13 << int(Qt::Key_Right) << 0;
  QTest::newRow("left from the first wraps") << 0 << int(Qt::Key_Left) << 13;
  QTest::newRow("down a row") << 2 << int(Qt::Key_Down) << 9;
  QTest::newRow("up a row") << 9 << int(Qt::Key_Up) << 2;
  QTest::newRow("down from the last row stays") << 9 << int(Qt::Key_Down) << 9;
  QTest::newRow("up from the first row stays") << 3 << int(Qt::Key_Up) << 3;
  QTest::newRow("end") << 5 << int(Qt::Key_End) << 13;
  QTest::newRow("home") << 12 << int(Qt::Key_Home) << 0;
}

void WidgetsTest::ArrowKeysMoveBetweenTabs() {
  QFETCH(int, start);
  QFETCH(int, key);
  QFETCH(int, expected);
  SSTab tabs(14, 7, 500, nullptr);
  tabs.resize(737, 393);
  // The start is set before the spy is attached, so a signal raised by SetTab itself would not be
  // counted.
  tabs.SetTab(start);
  QSignalSpy clicks(&tabs, &SSTab::Click);
  QTest::keyClick(&tabs, static_cast<Qt::Key>(key));
  QCOMPARE(tabs.Tab(), expected);
  // A key that leads nowhere, such as Down in the last row, must raise no Click at all.
  QCOMPARE(clicks.count(), expected == start ? 0 : 1);
  if (expected != start) QCOMPARE(clicks.at(0).at(0).toInt(), start);
}

void WidgetsTest::WheelOverTheTabRowsSteps_data() {
  QTest::addColumn<int>("start");
  QTest::addColumn<QList<int>>("deltas");  // in eighths of a degree, one notch 120
  QTest::addColumn<bool>("over_page");
  QTest::addColumn<int>("expected");
  // A negative delta turns the wheel down, towards higher tabs. The ends do not wrap here, unlike
  // with the arrow keys.
  QTest::newRow("down a notch") << 0 << QList<int>{-120} << false << 1;
  QTest::newRow("up a notch") << 8 << QList<int>{120} << false << 7;
  QTest::newRow("two notches at once") << 5 << QList<int>{-240} << false << 7;
  // The first event is below a full notch, so its 60 must be kept and added to the next: 60 + 60 =
  // 120 gives one step.
  QTest::newRow("half notches add up") << 3 << QList<int>{-60, -60} << false << 4;
  QTest::newRow("half a notch does nothing") << 3 << QList<int>{-60} << false << 3;
  QTest::newRow("up at the first tab stays") << 0 << QList<int>{120} << false << 0;
  QTest::newRow("down at the last tab stays") << 13 << QList<int>{-120} << false << 13;
  QTest::newRow("over the page, nothing") << 4 << QList<int>{-120} << true << 4;
}

void WidgetsTest::WheelOverTheTabRowsSteps() {
  QFETCH(int, start);
  QFETCH(QList<int>, deltas);
  QFETCH(bool, over_page);
  QFETCH(int, expected);
  SSTab tabs(14, 7, 500, nullptr);
  tabs.resize(737, 393);
  tabs.SetTab(start);
  QSignalSpy clicks(&tabs, &SSTab::Click);
  const QPointF at = over_page ? tabs.PageRect().center() : tabs.TabRect(9).center();
  for (int delta : deltas) {
    QWheelEvent wheel(at, tabs.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&tabs, &wheel);
    // Over the tab rows the event is accepted even if no step results, as with half a notch or at
    // either end. Over the page it stays unaccepted, so that Qt can offer it to a parent.
    QCOMPARE(wheel.isAccepted(), !over_page);
  }
  QCOMPARE(tabs.Tab(), expected);
  // Two notches in one event, from 5 to 7, raise a single Click: tab 6 is passed over without
  // being announced.
  QCOMPARE(clicks.count(), expected == start ? 0 : 1);
}

void WidgetsTest::TextKeepsExactlyWhatWasWritten_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  QTest::newRow("empty") << QString() << QString();
  QTest::newRow("CR LF lines") << QStringLiteral("名称：值\r\n功能：x\r\n")
                               << QStringLiteral("名称：值\n功能：x\n");
  QTest::newRow("lone CRs break lines") << QStringLiteral("a\r\r\rb") << QStringLiteral("a\n\n\nb");
  QTest::newRow("mixed breaks") << QStringLiteral("a\r\nb\rc\nd") << QStringLiteral("a\nb\nc\nd");
  QTest::newRow("markup stays text, spaces stay")
      << QStringLiteral("<b>AddNew 0，0</b>        在最后")
      << QStringLiteral("<b>AddNew 0，0</b>        在最后");
}

void WidgetsTest::TextKeepsExactlyWhatWasWritten() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  RichTextBox pane;
  pane.SetText(text);
  // Text() gives back the string as written, with its CR LF pairs, while the document holds its
  // own form with plain line feeds. The two are compared apart because the second cannot be turned
  // back into the first.
  QCOMPARE(pane.Text(), text);
  QCOMPARE(pane.toPlainText(), shown);
  // One block more than there are line breaks; an empty text still has one block.
  QCOMPARE(pane.document()->blockCount(), int(shown.count(QLatin1Char('\n'))) + 1);
}

void WidgetsTest::LinesWrapAtTheRightMarginFromThePanesLeftEdge_data() {
  QTest::addColumn<float>("margin");
  QTest::newRow("2000") << 2000.0F;
  QTest::newRow("10000") << 10000.0F;
  QTest::newRow("40000") << 40000.0F;
}

void WidgetsTest::LinesWrapAtTheRightMarginFromThePanesLeftEdge() {
  QFETCH(float, margin);
  RichTextBox pane;
  pane.resize(713, 297);
  // One run without spaces, so the lines can break at any character and each full line reaches the
  // margin to within one "x". Words would leave gaps of unknown width.
  pane.SetText(QString(3000, QLatin1Char('x')));
  pane.SetRightMargin(margin);
  QCOMPARE(pane.RightMargin(), margin);
  const int wrap = kestrum::TwipsToPixelsX(margin, pane);
  QCOMPARE(pane.WrapPixelsFromLeftEdge(), wrap);

  pane.document()->documentLayout()->documentSize();  // lays the text out
  QTextLayout* layout = pane.document()->firstBlock().layout();
  QVERIFY(layout->lineCount() > 1);
  const QTextLine first = layout->lineAt(0);
  // Adds up the offsets of the viewport in the pane, the block in the document and the line in its
  // block, because the margin is counted from the pane's outer left edge.
  const qreal line_left = pane.viewport()->geometry().left() + layout->position().x() + first.x();
  // The line's room ends exactly at the margin, and the text fills it.
  const qreal room_ends = line_left + first.width();
  const qreal text_ends = line_left + first.naturalTextWidth();
  const qreal advance = QFontMetricsF(pane.font()).horizontalAdvance(QLatin1Char('x'));
  QVERIFY2(qAbs(room_ends - wrap) <= 0.5,
           qPrintable(QStringLiteral("wrap %1 px, room ends at %2 px").arg(wrap).arg(room_ends)));
  // Bounds the text from both sides: it may not pass the margin, and it must come closer than one
  // character's advance, or another "x" would have fitted.
  QVERIFY2(text_ends <= wrap + 0.5 && text_ends > wrap - advance - 0.5,
           qPrintable(QStringLiteral("wrap %1 px, text ends at %2 px").arg(wrap).arg(text_ends)));
}

void WidgetsTest::LinesWiderThanThePaneScrollSideways() {
  RichTextBox pane;
  pane.resize(713, 297);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  pane.SetText(QString(3000, QLatin1Char('x')));
  pane.SetRightMargin(10000);  // 667 px at 96 dpi: inside the pane
  // The scroll range is updated as events are handled, so the comparison is retried until it holds
  // or times out.
  QTRY_COMPARE(pane.horizontalScrollBar()->maximum(), 0);
  pane.SetRightMargin(40000);  // 2667 px: past it
  // 2667 px of text in a pane 713 px wide leaves about 1950 px to scroll; the bound stays well
  // below that to allow for frames and the scroll bar.
  QTRY_VERIFY(pane.horizontalScrollBar()->maximum() > 1500);
}

void WidgetsTest::SliderRangeTooltipAndScroll() {
  Slider slider(0, 100, QStringLiteral("显示文本的页面展宽"));
  QCOMPARE(slider.orientation(), Qt::Horizontal);
  QCOMPARE(slider.minimum(), 0);
  QCOMPARE(slider.maximum(), 100);
  QCOMPARE(slider.Value(), 0);
  QCOMPARE(slider.toolTip(), QStringLiteral("显示文本的页面展宽"));

  QSignalSpy scrolls(&slider, &Slider::Scroll);
  // Each key press that changes the value must raise Scroll once, even for a jump from 0 to 100;
  // the counts below run on from 1 to 3.
  QTest::keyClick(&slider, Qt::Key_End);
  QCOMPARE(slider.Value(), 100);
  QCOMPARE(scrolls.count(), 1);
  QTest::keyClick(&slider, Qt::Key_Left);
  QCOMPARE(slider.Value(), 99);
  QCOMPARE(scrolls.count(), 2);
  QTest::keyClick(&slider, Qt::Key_Home);
  QCOMPARE(slider.Value(), 0);
  QCOMPARE(scrolls.count(), 3);
}

void WidgetsTest::IconIsItsOwn64By64Picture() {
  const QImage image = kestrum::KestrumIconImage();
  QCOMPARE(image.size(), QSize(64, 64));
  QSet<QRgb> colours;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) colours.insert(image.pixel(x, y));
  // The bounds tell a drawn picture from a blank or nearly uniform one, and hold it to at most 256
  // colours.
  QVERIFY(colours.size() > 4);
  QVERIFY(colours.size() <= 256);
  QVERIFY(kestrum::KestrumIcon().availableSizes().contains(QSize(64, 64)));
}

void WidgetsTest::MessageBoxesShowAsQtWarnings() {
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool ok = false;
  } seen;
  // Reads and closes the box once it is up.
  std::function<void()> close_box = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      QTimer::singleShot(10, close_box);
      return;
    }
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = int(box->buttons().size());
    seen.ok = box->button(QMessageBox::Ok) != nullptr;
    box->button(QMessageBox::Ok)->click();
  };

  {
    kestrum::QtMessageBoxPresenter presenter;
    // Scheduled before the call, because MessageBoxW does not return until the box is answered;
    // the timer fires inside the box's own event loop.
    QTimer::singleShot(0, close_box);
    QCOMPARE(MessageBoxW(nullptr, u"请先添加对象类别！", u"错误", MB_OK | MB_ICONEXCLAMATION), IDOK);
    QCOMPARE(seen.title, QStringLiteral("错误"));
    QCOMPARE(seen.text, QStringLiteral("请先添加对象类别！"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, 1);
    QVERIFY(seen.ok);

    // Cleared so that values left from the first box cannot satisfy the checks on the second.
    seen = {};
    QTimer::singleShot(0, close_box);
    // With a null caption the box still gets a title.
    QCOMPARE(MessageBoxW(nullptr, u"x", nullptr, MB_OK), IDOK);
    QCOMPARE(seen.title, QStringLiteral("错误"));
  }
  // Once the presenter is gone the runtime's own box answers, without a window.
  QCOMPARE(MessageBoxW(nullptr, u"standard error", u"错误", MB_OK), IDOK);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void WidgetsTest::ChineseTextHasAFont() {
  // Without a CJK font every other test would pass over boxes of tofu.
  const QString text = QStringLiteral("通用对象集合类数据结构演示程序：错误");
  QTextLayout layout(text, QApplication::font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  // Qt splits a line into runs by font, so characters missing from the default font may come from
  // a fallback in another run.
  const QList<QGlyphRun> runs = layout.glyphRuns();
  QVERIFY(!runs.isEmpty());
  int glyphs = 0;
  bool cjk = false;
  for (const QGlyphRun& run : runs) {
    // Glyph 0 is the font's sign for a missing character, the empty box that would otherwise be
    // drawn unnoticed.
    for (quint32 glyph : run.glyphIndexes()) QVERIFY2(glyph != 0, "a character has no glyph");
    glyphs += int(run.glyphIndexes().size());
    // U+901A is the first character of the text. At least one font in use must really support it.
    cjk = cjk || run.rawFont().supportsCharacter(QChar(0x901A));
  }
  QCOMPARE(glyphs, int(text.size()));
  QVERIFY(cjk);
  QVERIFY(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"

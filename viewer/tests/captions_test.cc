// The window's tab captions as the viewer fits them, for every caption,
// selected or not, in the platform's default font and in a pinned one: each
// stands whole inside the visible part of its own tab, breaks only between
// words, and shares one font with its row, the control's own when the whole
// row fits in it as it is. ctest runs this at
// 96 DPI and at 144 DPI (scaled and unscaled).
#include <QFontDatabase>
#include <QTest>
#include <memory>

#include "caption_fit.h"
#include "frmclsKestrum.h"
#include "registered_library.h"
#include "sstab.h"

using kestrum::frmclsKestrum;

namespace {

bool IsLatinLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A line break between two letters of one word: "CurrentTypeI|ndex".
bool SplitsAWord(const QString& before, const QString& after) {
  if (before.isEmpty() || after.isEmpty()) return true;
  const QChar a = before.back(), b = after.front();
  return IsLatinLetter(a) && IsLatinLetter(b) && !b.isUpper();
}

}  // namespace

class CaptionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void TheScreenHasTheDpiAsked();
  void CaptionsFitTheirTabs_data();
  void CaptionsFitTheirTabs();

 private:
  kestrum::testing::PrivateRegistry registry_;
  std::unique_ptr<frmclsKestrum> window_;
};

void CaptionsTest::initTestCase() {
  QVERIFY(registry_.valid());
  const QString error = kestrum::testing::RegisterLibraryFile(QStringLiteral(TAVELIND_LIBRARY_PATH));
  QVERIFY2(error.isEmpty(), qPrintable(error));
}

void CaptionsTest::init() {
  window_ = std::make_unique<frmclsKestrum>();
  window_->Load();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void CaptionsTest::cleanup() { window_.reset(); }

void CaptionsTest::TheScreenHasTheDpiAsked() {
  // Without this the 144 DPI runs could quietly run at 96.
  const int dpi = qEnvironmentVariableIntValue("KESTRUM_EXPECT_DPI");
  const double ratio = qEnvironmentVariableIsSet("KESTRUM_EXPECT_RATIO")
                           ? qEnvironmentVariable("KESTRUM_EXPECT_RATIO").toDouble()
                           : 1.0;
  QCOMPARE(window_->SSTab1->logicalDpiY(), dpi == 0 ? 96 : dpi);
  QCOMPARE(window_->devicePixelRatioF(), ratio);
}

void CaptionsTest::CaptionsFitTheirTabs_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<bool>("selected");
  QTest::addColumn<QString>("font");
  for (const QString& font : {QStringLiteral("default"), QStringLiteral("Noto Sans CJK SC 12px")})
    for (int tab = 0; tab < 14; ++tab)
      for (bool selected : {true, false})
        QTest::addRow("%s, tab %d, %s", qPrintable(font), tab, selected ? "selected" : "not selected")
            << tab << selected << font;
}

void CaptionsTest::CaptionsFitTheirTabs() {
  QFETCH(int, tab);
  QFETCH(bool, selected);
  QFETCH(QString, font);
  kestrum::SSTab* tabs = window_->SSTab1;
  if (font != QLatin1String("default")) {
    QFont pinned(QStringLiteral("Noto Sans CJK SC"));
    pinned.setPixelSize(12);
    tabs->setFont(pinned);
  }
  tabs->SetTab(selected ? tab : (tab + 1) % 14);
  const QString caption = tabs->TabCaption(tab);
  QVERIFY(!caption.startsWith(QStringLiteral("Tab ")));

  const kestrum::FittedCaption fitted = tabs->CaptionLayout(tab);
  QVERIFY2(fitted.fits, qPrintable(fitted.Text()));
  QCOMPARE(fitted.lines.join(QString()), caption);  // nothing left out or elided
  for (qsizetype i = 1; i < fitted.lines.size(); ++i)
    QVERIFY2(!SplitsAWord(fitted.lines[i - 1], fitted.lines[i]), qPrintable(fitted.Text()));

  // The room lies inside the tab and inside the window; the caption, drawn
  // centred in it, lies inside the room.
  const QRect room = tabs->CaptionRect(tab);
  const QRect tab_rect = tabs->TabRect(tab);
  QVERIFY(tab_rect.contains(room));
  const QRect in_window(tabs->mapTo(window_.get(), room.topLeft()), room.size());
  QVERIFY2(window_->rect().contains(in_window), qPrintable(caption));
  const QRect drawn = QFontMetrics(fitted.font).boundingRect(room, Qt::AlignCenter, fitted.Text());
  QVERIFY2(room.contains(drawn),
           qPrintable(QStringLiteral("%1: %2x%3 in %4x%4").arg(fitted.Text())
                          .arg(drawn.width()).arg(drawn.height()).arg(room.width()).arg(room.height())));

  // One font across the row, whatever each caption needs on its own: it
  // shrinks only when some caption of the row cannot stand in the control's
  // font as it is (judged where no tab of the row is selected, since the
  // font is chosen for the rooms of tabs that are not).
  const int first = tab / tabs->TabsPerRow() * tabs->TabsPerRow();
  const int last = qMin(first + tabs->TabsPerRow(), tabs->Tabs()) - 1;
  bool row_whole = true;
  for (int neighbour = first; neighbour <= last; ++neighbour) {
    const kestrum::FittedCaption other = tabs->CaptionLayout(neighbour);
    QVERIFY2(QFontInfo(other.font).pixelSize() == QFontInfo(fitted.font).pixelSize(),
             qPrintable(QStringLiteral("%1: %2 px, %3: %4 px").arg(caption)
                            .arg(QFontInfo(fitted.font).pixelSize()).arg(tabs->TabCaption(neighbour))
                            .arg(QFontInfo(other.font).pixelSize())));
    const QRect its_room = tabs->CaptionRect(neighbour);
    const QSize whole = QFontMetrics(tabs->font())
                            .boundingRect(its_room, Qt::AlignCenter, tabs->TabCaption(neighbour))
                            .size();
    row_whole = row_whole && whole.width() <= its_room.width() && whole.height() <= its_room.height();
  }
  const int selected_tab = selected ? tab : (tab + 1) % 14;
  if (row_whole && (selected_tab < first || selected_tab > last)) {
    QCOMPARE(fitted.lines.size(), 1);
    QCOMPARE(QFontInfo(fitted.font).pixelSize(), QFontInfo(tabs->font()).pixelSize());
  }
  // Never below half the size of the control's font.
  QVERIFY(QFontInfo(fitted.font).pixelSize() * 2 >= QFontInfo(tabs->font()).pixelSize());
}

QTEST_MAIN(CaptionsTest)
#include "captions_test.moc"

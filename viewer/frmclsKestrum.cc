/*
 * Builds a fixed-size window of tabs and fills its one text pane from two stores that hold the
 * documentation. Load must run once before the window is shown: it writes both stores, takes tab
 * captions from StoreCatalogue and draws the selected tab. Later a tab click goes through Guarded
 * to RenderTab, which picks an entry with Choose and has AppendPropertyLines read it into the
 * pane, while the slider moves just the right margin. Each store's current object is shared state,
 * so code must choose an entry before reading it. Centring may run twice, since the frame's size
 * can arrive after the window is mapped.
 */
#include "frmclsKestrum.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "catalogue.h"
#include "find_bar.h"
#include "kestrum_icon.h"
#include "pane_font.h"
#include "rich_text_box.h"
#include "slider.h"
#include "sstab.h"
#include "startup_errors.h"
#include "store_browser.h"
#include "twips.h"

namespace kestrum {

namespace {

// Geometry in twips: the client area and the three controls (left, top,
// width, height). The tab control is wider than the client area on purpose.
constexpr int kClientWidth = 10920;
constexpr int kClientHeight = 6015;
struct TwipsBox {
  int left, top, width, height;
};
// Its bottom, 120 + 5895 = 6015, meets the client area's; its right edge runs 135 twips beyond and
// is clipped by the window.
constexpr TwipsBox kSSTab1 = {0, 120, 11055, 5895};
constexpr TwipsBox kRichTextBox1 = {120, 1440, 10695, 4455};
// Ends at 1200 + 255 = 1455, 15 twips below the pane's top; the pane is created later and so
// covers the overlap.
constexpr TwipsBox kSlider1 = {120, 1200, 10695, 255};

constexpr int kTabs = 14;
constexpr int kTabsPerRow = 7;
constexpr int kTabHeight = 500;
// Must stay equal to kPropertyTabs + kMethodTabs, 7 + 6 = 13, as RenderTab treats every tab from
// here on as the about page.
constexpr int kAboutTab = 13;
// Tabs 0 to 6 show the documented properties, 7 to 12 the methods.
constexpr int kPropertyTabs = 7;
constexpr int kMethodTabs = 6;
// The object catalogue has two types: properties and methods.
constexpr int kObjectCatalogueTypes = 2;

constexpr int kSliderMin = 0;
constexpr int kSliderMax = 100;
// The same margin that Slider1_Scroll computes for slider value 0, so text does not jump when the
// slider is first moved and returned.
constexpr float kInitialRightMargin = 10000;

const QString kCrLf = QStringLiteral("\r\n");
const QString kColon = QStringLiteral("：");

}  // namespace

const QString frmclsKestrum::kCaption = QStringLiteral("通用对象集合类clsKestrum数据结构演示程序");
const QString frmclsKestrum::kAboutCaption = QStringLiteral("程序说明");
// RenderTab compares captions with this string, and the captions come from the catalogue's rows:
// if the two texts differ, the clsObject section is not shown.
const QString frmclsKestrum::kObjectTabCaption = QStringLiteral("clsObject属性");
const QString frmclsKestrum::kSliderTooltip = QStringLiteral("显示文本的页面展宽");

frmclsKestrum::frmclsKestrum(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmclsKestrum"));
  setWindowTitle(kCaption);
  setWindowIcon(KestrumIcon());

  // Created in this order, the slider and the pane lie in front of the tab
  // control's page.
  SSTab1 = new SSTab(kTabs, kTabsPerRow, kTabHeight, this);
  SSTab1->setObjectName(QStringLiteral("SSTab1"));
  Slider1 = new Slider(kSliderMin, kSliderMax, kSliderTooltip, this);
  Slider1->setObjectName(QStringLiteral("Slider1"));
  RichTextBox1 = new RichTextBox(this);
  RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
  RichTextBox1->SetRightMargin(kInitialRightMargin);
  RichTextBox1->setFont(PaneFont(font(), *this));
  Find = new FindBar(RichTextBox1);

  // Set explicitly because creation order, which stacking depends on, would put the slider before
  // the pane.
  setTabOrder(SSTab1, RichTextBox1);
  setTabOrder(RichTextBox1, Slider1);
  PlaceControls();
  AddShortcuts();

  connect(SSTab1, &SSTab::Click, this, [this] { Guarded([this] { SSTab1_Click(); }); });
  connect(Slider1, &Slider::Scroll, this, [this] { Guarded([this] { Slider1_Scroll(); }); });
}

// The two stores, being members, are released first; the child widgets go afterwards, in QWidget's
// destructor.
frmclsKestrum::~frmclsKestrum() = default;

void frmclsKestrum::PlaceControls() {
  setFixedSize(TwipsToPixelsX(kClientWidth, *this), TwipsToPixelsY(kClientHeight, *this));
  auto place = [this](QWidget* control, const TwipsBox& box) {
    control->setGeometry(TwipsRect(*this, box.left, box.top, box.width, box.height));
  };
  place(SSTab1, kSSTab1);
  place(RichTextBox1, kRichTextBox1);
  place(Slider1, kSlider1);
}

void frmclsKestrum::AddShortcuts() {
  // Window-wide, so that they work whichever control has the focus.
  auto add = [this](std::initializer_list<QKeySequence> keys, auto action) {
    // One QShortcut per key, each with its own copy of the action and owned by the window.
    for (const QKeySequence& key : keys) new QShortcut(key, this, action, Qt::WindowShortcut);
  };
  add({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
      [this] { SSTab1->StepTab(1); });
  // Shift+Tab comes as Backtab; X11 matches shortcuts by the unshifted key.
  add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
      [this] { SSTab1->StepTab(-1); });
  add({QKeySequence(QKeySequence::Find)}, [this] { Find->Open(); });
  add({QKeySequence(QKeySequence::FindNext)}, [this] { Find->FindNext(); });
  add({QKeySequence(QKeySequence::FindPrevious)}, [this] { Find->FindNext(true); });
  add({QKeySequence(QKeySequence::Open)}, [this] { OpenStore(); });
}

void frmclsKestrum::OpenStore() {
  const QString path = QFileDialog::getOpenFileName(
      this, tr("Open a store"), QString(), tr("Stores (*.tvs);;All files (*)"));
  // A cancelled dialog returns an empty path, and then nothing is opened.
  if (!path.isEmpty()) OpenStoreOrReport(path, this, PlatformShowsDialogs());
}

void frmclsKestrum::Centre() {
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  // Set before move(), which can deliver a Move event at once: with a known frame the flag is
  // already false, so event() does not call Centre again. With all margins zero it stays true and
  // event() retries later.
  centre_when_framed_ = frame.isNull();
  QRect outer(QPoint(), size().grownBy(frame));
  outer.moveCenter(screen->availableGeometry().center());
  // A window's position is that of its frame.
  move(outer.topLeft());
}

void frmclsKestrum::ShowCentred() {
  Centre();
  show();
}

bool frmclsKestrum::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The window manager frames the window after it is mapped and then moves
  // it; the frame's size is known from then on.
  if (centre_when_framed_ && isVisible() && windowHandle() != nullptr &&
      !windowHandle()->frameMargins().isNull() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
       event->type() == QEvent::Show || event->type() == QEvent::Expose ||
       event->type() == QEvent::UpdateRequest))
    Centre();
  return handled;
}

// Wraps the handlers of the tab and slider signals. Load is not wrapped: its exceptions reach its
// caller.
template <class Handler>
void frmclsKestrum::Guarded(Handler handler) {
  // No exception may cross Qt's event dispatch; a failed call ends the viewer.
  try {
    handler();
  } catch (const std::exception& error) {
    emit RunTimeError(QString::fromUtf8(error.what()));
  }
}

// FillCatalogue needs empty stores, so a second call would break its precondition. Captions are
// read after both stores are filled, and RenderTab comes last because it compares captions.
void frmclsKestrum::Load() {
  FillCatalogue(Catalogue::kStore, StoreCatalogue.get());
  FillCatalogue(Catalogue::kObject, ObjectCatalogue.get());

  const automation::UniqueVariant missing = automation::UniqueVariant::Missing();
  VARIANT_BOOL ignored = VARIANT_FALSE;
  // An entry's caption is the value of its first property. Choose must have made the entry current
  // beforehand.
  auto caption_of_current = [this] {
    automation::UniqueVariant value;
    Check(CurrentObject(StoreCatalogue.get())->GetPropertyValue(1, value.put()),
          "clsObject.GetPropertyValue");
    return ValueText(value.get());
  };
  for (int i = 1; i <= kPropertyTabs; ++i) {
    Check(StoreCatalogue->Choose(1, static_cast<SHORT>(i), missing.get(), &ignored),
          "clsKestrum.Choose");
    SSTab1->SetTabCaption(i - 1, caption_of_current());
  }
  for (int i = 1; i <= kMethodTabs; ++i) {
    Check(StoreCatalogue->Choose(2, static_cast<SHORT>(i), missing.get(), &ignored),
          "clsKestrum.Choose");
    // Methods follow the seven property tabs: method 1 labels tab 7 and method 6 labels tab 12.
    SSTab1->SetTabCaption(i + 6, caption_of_current());
  }
  SSTab1->SetTabCaption(kAboutTab, kAboutCaption);

  RenderTab();
}

void frmclsKestrum::SSTab1_Click() { RenderTab(); }

void frmclsKestrum::Slider1_Scroll() {
  // Each slider step adds 300 twips: 0 gives 10000, 100 gives 40000. From value 3, 10900, the
  // margin lies beyond the pane's width of 10695 and long lines scroll sideways.
  const int32_t margin = static_cast<int32_t>(Slider1->Value()) * 300 + 10000;
  RichTextBox1->SetRightMargin(static_cast<float>(margin));
}

// Rewrites the whole text on each call, so the cost grows with what is already there. Text()
// returns the string as written, so CR LF pairs survive the round trip.
void frmclsKestrum::AppendText(const QString& text) {
  RichTextBox1->SetText(RichTextBox1->Text() + text);
}

void frmclsKestrum::AppendPropertyLines(_clsKestrum* store) {
  SHORT count = 0;
  Check(CurrentObject(store)->get_CurrentObjectPropertyCount(&count),
        "clsObject.CurrentObjectPropertyCount");
  // With a count of 32767 the increment wraps i to a negative number; i > 0 then ends the loop,
  // which i <= count alone would not.
  for (SHORT i = 1; i <= count && i > 0; ++i) {
    automation::UniqueBstr name;
    Check(CurrentObject(store)->GetPropertyName(i, name.put()), "clsObject.GetPropertyName");
    automation::UniqueVariant value;
    Check(CurrentObject(store)->GetPropertyValue(i, value.put()),
          "clsObject.GetPropertyValue");
    AppendText(ToQString(name.view()) + kColon + ValueText(value.get()) + kCrLf);
  }
}

// Clears the pane and rebuilds it from the selected tab. If a call throws midway, the lines
// appended so far stay in the pane.
void frmclsKestrum::RenderTab() {
  RichTextBox1->SetText(QString());
  const int t = SSTab1->Tab();
  if (t >= kAboutTab) {
    AppendText(AboutText());
    return;
  }

  const automation::UniqueVariant missing = automation::UniqueVariant::Missing();
  VARIANT_BOOL ignored = VARIANT_FALSE;
  // Reverses the numbering used in Load: tab 7 is method 7 - 6 = 1, while tab 0 is property 0 + 1
  // = 1.
  if (t >= kPropertyTabs)
    Check(StoreCatalogue->Choose(2, static_cast<SHORT>(t - 6), missing.get(), &ignored),
          "clsKestrum.Choose");
  else
    Check(StoreCatalogue->Choose(1, static_cast<SHORT>(t + 1), missing.get(), &ignored),
          "clsKestrum.Choose");
  AppendPropertyLines(StoreCatalogue.get());

  // One tab, recognised by its caption, goes on with every entry of ObjectCatalogue, properties
  // before methods, a blank line after each.
  if (SSTab1->TabCaption(t) != kObjectTabCaption) return;
  AppendText(kCrLf + QStringLiteral("以下为clsObject类说明：") + kCrLf + kCrLf);
  for (SHORT j = 1; j <= kObjectCatalogueTypes; ++j) {
    // Object 0 points at the type's last object and so reports the type's size.
    Check(ObjectCatalogue->Choose(j, 0, missing.get(), &ignored), "clsKestrum.Choose");
    SHORT m = 0;
    Check(ObjectCatalogue->get_CurrentTypeObjectsCount(&m), "clsKestrum.CurrentTypeObjectsCount");
    for (SHORT k = 1; k <= m && k > 0; ++k) {
      Check(ObjectCatalogue->Choose(j, k, missing.get(), &ignored), "clsKestrum.Choose");
      AppendPropertyLines(ObjectCatalogue.get());
      AppendText(kCrLf);
    }
  }
}

QString frmclsKestrum::AboutText() {
  const QString spaces80(80, QLatin1Char(' '));
  return QStringLiteral(
             "        本程序通过使用通用对象集合类clsKestrum本身，描述了通用对象集合类clsKestrum的"
             "数据结构，演示了它的基本使用方法。该程序本身没做任何优化设计，仅为说明通用对象集合类"
             "clsKestrum的数据结构和基本使用而做的演示设计！") +
         kCrLf + QStringLiteral("    本程序可自由使用、复制和分发，仅供学习和演示之用，不附带任何担保。") +
         kCrLf + QStringLiteral("    ") + kCrLf +
         QStringLiteral("    如有问题或建议，请查阅随本程序一同发布的说明文档。") +
         QString(10, QLatin1Char('\r')) + spaces80 + QStringLiteral("版本：Ver1.0.0") + kCrLf +
         spaces80 + QStringLiteral("版权所有（C）2026 Tavelind项目");
}

}  // namespace kestrum

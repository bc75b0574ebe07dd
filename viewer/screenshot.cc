// Renders the Kestrum window offscreen, as the viewer shows it after start,
// into a PNG: kestrum_screenshot OUTPUT.png [TAB [end]]. With "end" the pane
// is scrolled to the end of the tab's text. kestrum_screenshot OUTPUT.png
// store [FILE] renders the window of a small saved store instead, after a
// search; the store is saved to FILE when one is given.
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "frmclsKestrum.h"
#include "message_box_presenter.h"
#include "rich_text_box.h"
#include "sstab.h"
#include "startup_errors.h"
#include "store_browser.h"
#include "translations.h"

namespace {

using kestrum::Check;

// Sets the type tag first, then lets the callback fill the matching union member. The callback
// must write the member that belongs to kind; VT_NULL needs none.
automation::UniqueVariant Value(VARTYPE kind, const std::function<void(VARIANT&)>& set) {
  automation::UniqueVariant value;
  VARIANT* raw = value.put();
  raw->vt = kind;
  set(*raw);
  return value;
}

// A small bookshop: books, orders that refer to them, an empty type; the
// cursor on the first order.
void SaveBookshop(const QString& path) {
  // Held through the second interface because Save is called on it at the end.
  automation::ComPtr<_clsKestrum2> store;
  Check(CoCreateInstance(tavelind::CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER,
                         tavelind::IID__clsKestrum2, store.put_void()),
        "CoCreateInstance");
  VARIANT_BOOL ok = VARIANT_FALSE;
  const automation::UniqueVariant missing = automation::UniqueVariant::Missing();
  // Adds an object to the current type and makes it current, then sizes it. The count comes before
  // the set() calls, which fill positions 1 to count.
  auto object = [&](SHORT count) {
    Check(store->AddNew(0, -1, &ok), "clsKestrum.AddNew");
    Check(kestrum::CurrentObject(store.get())->put_CurrentObjectPropertyCount(count),
          "clsObject.CurrentObjectPropertyCount");
  };
  // Works on whichever object is current, so it must follow object() with no Choose between. An
  // empty value is skipped: the first order's note gets a name and no value.
  auto set = [&](SHORT position, const char16_t* name, const automation::UniqueVariant& value) {
    const automation::ComPtr<_clsObject> current = kestrum::CurrentObject(store.get());
    const automation::UniqueBstr text(name);
    Check(current->SetPropertyName(text.get(), position), "clsObject.SetPropertyName");
    if (value.get().vt != VT_EMPTY)
      Check(current->SetPropertyValue(value.get(), position), "clsObject.SetPropertyValue");
  };
  // Moves the store's cursor as well as returning the object; the last call, before Save, is made
  // for the move alone.
  auto at = [&](SHORT type, SHORT index) {
    Check(store->Choose(type, index, missing.get(), &ok), "clsKestrum.Choose");
    return kestrum::CurrentObject(store.get());
  };
  // AddRef gives the variant a reference of its own, separate from the one the caller's ComPtr
  // holds.
  auto reference = [](_clsObject* target) {
    target->AddRef();
    return Value(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = target; });
  };
  // VT_CY counts ten-thousandths, so 125000 is a price of 12.5 and 80000 is 8.
  auto currency = [](int64_t units) { return Value(VT_CY, [&](VARIANT& v) { v.cyVal.int64 = units; }); };
  auto integer = [](int16_t n) { return Value(VT_I2, [&](VARIANT& v) { v.iVal = n; }); };
  auto whole = [](int32_t n) { return Value(VT_I4, [&](VARIANT& v) { v.lVal = n; }); };
  // VARIANT_TRUE is -1, not 1, so the bool is mapped rather than copied.
  auto boolean = [](bool b) {
    return Value(VT_BOOL, [&](VARIANT& v) { v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; });
  };
  // VT_DATE counts days with the time of day in the fraction; the whole numbers passed here mean
  // midnight.
  auto date = [](double day) { return Value(VT_DATE, [&](VARIANT& v) { v.date = day; }); };
  auto real = [](double x) { return Value(VT_R8, [&](VARIANT& v) { v.dblVal = x; }); };

  // Object 0 asks for a new type, where -1 in object() asks for a new object in the current one.
  Check(store->AddNew(0, 0, &ok), "clsKestrum.AddNew");
  object(6);
  set(1, u"title", automation::UniqueVariant::String(u"Two Levels of Objects"));
  set(2, u"price", currency(125000));
  set(3, u"pages", integer(240));
  set(4, u"in stock", boolean(true));
  set(5, u"published", date(46023));
  set(6, u"rating", real(4.5));
  object(6);
  set(1, u"title", automation::UniqueVariant::String(u"对象集合"));
  set(2, u"price", currency(80000));
  set(3, u"pages", integer(180));
  set(4, u"in stock", boolean(false));
  set(5, u"published", date(45292));
  set(6, u"rating", Value(VT_NULL, [](VARIANT&) {}));
  // Both books are fetched before the next type is added, since the orders refer to them after the
  // cursor has moved on. The first order takes the second book, the second order the first.
  const automation::ComPtr<_clsObject> first = at(1, 1), second = at(1, 2);
  Check(store->AddNew(0, 0, &ok), "clsKestrum.AddNew");
  object(3);
  set(1, u"book", reference(second.get()));
  set(2, u"quantity", whole(3));
  set(3, u"note", automation::UniqueVariant());
  object(5);
  set(1, u"book", reference(first.get()));
  set(2, u"quantity", whole(1));
  set(3, u"note", automation::UniqueVariant::String(
                      u"gift\nwrapped in blue paper\ndeliver after 18:00"));
  set(4, u"sizes", Value(VT_ARRAY | VT_I4, [](VARIANT& v) {
        // The lower bound is 1, so the loop's indices run from 1 to 3. The elements become 38, 40
        // and 42.
        v.parray = SafeArrayCreateVector(VT_I4, 1, 3);
        for (LONG i = 1; i <= 3; ++i) {
          LONG size = 36 + 2 * i;
          SafeArrayPutElement(v.parray, &i, &size);
        }
      }));
  set(5, u"check", Value(VT_ERROR, [](VARIANT& v) { v.scode = static_cast<SCODE>(0x800A000D); }));
  Check(store->AddNew(0, 0, &ok), "clsKestrum.AddNew");
  // Adding the empty third type moved the cursor there; this brings it back to the first order
  // before saving.
  at(2, 1);
  // Built from pointer and length, counted in UTF-16 units, so the path is taken whole without
  // looking for a terminator.
  const automation::UniqueBstr file({reinterpret_cast<const char16_t*>(path.utf16()),
                            static_cast<size_t>(path.size())});
  Check(store->Save(file.get()), "clsKestrum2.Save");
}

// Writes PNG whatever the file's extension and returns the process's exit status. The name is
// decoded as local 8-bit text because it comes straight from argv.
int SaveGrab(QWidget& window, const char* output) {
  const QPixmap picture = window.grab();
  if (!picture.save(QString::fromLocal8Bit(output), "PNG")) {
    std::fprintf(stderr, "kestrum_screenshot: cannot write %s\n", output);
    return EXIT_FAILURE;
  }
  std::printf("%s: %dx%d\n", output, picture.width(), picture.height());
  return EXIT_SUCCESS;
}

int StoreScreenshot(const char* output, const char* saved) {
  // Deleted with its contents on return. Declared before the browser's owner, it outlives the
  // browser, which may be showing a file inside it.
  QTemporaryDir folder;
  const QString path = saved != nullptr ? QString::fromLocal8Bit(saved)
                                        : folder.filePath(QStringLiteral("bookshop.tvs"));
  try {
    SaveBookshop(path);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrum_screenshot: cannot save the store: %s\n", error.what());
    return EXIT_FAILURE;
  }
  kestrum::StoreBrowser* browser = kestrum::OpenStoreOrReport(path, nullptr, false);
  if (browser == nullptr) return EXIT_FAILURE;
  // The browser was opened without a parent, so nothing else would delete it here.
  const std::unique_ptr<kestrum::StoreBrowser> owned(browser);
  // The second book's title as SaveBookshop writes it; the two must be changed together.
  browser->SearchValue->setText(QStringLiteral("对象集合"));
  browser->FindNext();
  // The second order opened: its array's elements, an error value, and its
  // multi-line note whole in the detail pane.
  if (QTreeWidgetItem* order = browser->ObjectItem(2, 2)) order->setExpanded(true);
  // Indices are type, object, property: the sizes array is property 4 of order 2 in type 2. An
  // item that is not found is skipped, and the picture is still taken.
  if (QTreeWidgetItem* sizes = browser->PropertyItem(2, 2, 4)) sizes->setExpanded(true);
  if (QTreeWidgetItem* note = browser->PropertyItem(2, 2, 3)) browser->Tree->setCurrentItem(note);
  browser->resize(browser->width(), browser->height() + 160);
  // Lets the resize and the expanded rows be laid out before the window is grabbed.
  QApplication::processEvents();
  return SaveGrab(*browser, output);
}

}  // namespace

int main(int argc, char** argv) {
  const bool store = argc >= 3 && std::strcmp(argv[2], "store") == 0;
  // A fourth argument is a file name after "store" and otherwise must be "end": "out.png 3 end"
  // passes, "out.png 3 last" prints the usage and returns 2. This runs before QApplication exists,
  // so wrong arguments need no display.
  if (argc < 2 || argc > 4 || (!store && argc == 4 && std::strcmp(argv[3], "end") != 0)) {
    std::fputs("usage: kestrum_screenshot OUTPUT.png [TAB [end]]\n"
               "       kestrum_screenshot OUTPUT.png store [FILE]\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  // The style is pinned, so that the picture does not depend on a desktop's
  // theme; the fonts are the viewer's own choice, as every user gets them.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // The viewer's own texts and Qt's follow the locale, as in the viewer.
  kestrum::InstallTranslations(application, QLocale::system());
  // Lives until main returns, so it covers both kinds of picture.
  kestrum::QtMessageBoxPresenter presenter;
  if (store) return StoreScreenshot(argv[1], argc == 4 ? argv[3] : nullptr);

  kestrum::frmclsKestrum window;
  if (!kestrum::LoadOrReport(window, "kestrum_screenshot", false)) return EXIT_FAILURE;
  // Comes after Load, which fills the stores a tab is drawn from. Text that is not a number
  // becomes tab 0 through atoi.
  if (argc >= 3) window.SSTab1->SetTab(std::atoi(argv[2]));
  window.show();
  QApplication::processEvents();
  // Four arguments can only mean "end" by now. The scroll bar's maximum is read after the events
  // above have run, since it depends on the laid-out text.
  if (argc == 4) {
    QScrollBar* bar = window.RichTextBox1->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
  }
  return SaveGrab(window, argv[1]);
}

// The window that shows a saved store, over stores this test saves through
// the library: the tree and its kinds, the counts, the cursor, the store's
// own Search continued hit after hit, and what a file that cannot be loaded
// shows.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "frmclsKestrum.h"
#include "persist/persistence_status.h"
#include "registered_library.h"
#include "store_browser.h"
#include "store_file.h"
#include "store_snapshot.h"

using kestrum::StoreBrowser;

namespace {

// The result points into the buffer of text and copies nothing, so the string must outlive the
// view and stay unmodified while it is in use. The length comes from size(), not from a
// terminator, so a NUL inside the text stays part of the view.
std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// Writes the type tag first, then lets the callback fill the matching member of the union. The two
// must agree: a VT_I2 tag over a value written to lVal would be read back through the wrong
// member. With VT_NULL the tag alone is the value, so Null() passes an empty callback.
automation::UniqueVariant Value(VARTYPE kind, const std::function<void(VARIANT&)>& set) {
  automation::UniqueVariant value;
  VARIANT* raw = value.put();
  raw->vt = kind;
  set(*raw);
  return value;
}
automation::UniqueVariant Str(const char16_t* text) { return automation::UniqueVariant::String(text); }
automation::UniqueVariant Long(int32_t v) { return Value(VT_I4, [&](VARIANT& x) { x.lVal = v; }); }
automation::UniqueVariant Integer(int16_t v) { return Value(VT_I2, [&](VARIANT& x) { x.iVal = v; }); }
automation::UniqueVariant Double(double v) { return Value(VT_R8, [&](VARIANT& x) { x.dblVal = v; }); }
// A currency is a whole number of ten-thousandths, so 35000 stands for 3.5, the text the tree test
// expects for the shop's price.
automation::UniqueVariant Currency(int64_t ten_thousandths) {
  return Value(VT_CY, [&](VARIANT& x) { x.cyVal.int64 = ten_thousandths; });
}
// VARIANT_TRUE is -1 and not 1, which is why a search for the number -1 is expected to find the
// shop's "organic" property.
automation::UniqueVariant Boolean(bool v) { return Value(VT_BOOL, [&](VARIANT& x) { x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }); }
automation::UniqueVariant Single(float v) { return Value(VT_R4, [&](VARIANT& x) { x.fltVal = v; }); }
// A date is a count of days held in a double. That lets a number search for 45000 find the shop's
// "added" property.
automation::UniqueVariant Date(double day) { return Value(VT_DATE, [&](VARIANT& x) { x.date = day; }); }
automation::UniqueVariant Byte(uint8_t v) { return Value(VT_UI1, [&](VARIANT& x) { x.bVal = v; }); }
automation::UniqueVariant Null() { return Value(VT_NULL, [](VARIANT&) {}); }
automation::UniqueVariant ErrorValue(SCODE code) { return Value(VT_ERROR, [&](VARIANT& x) { x.scode = code; }); }
// The variant takes over one reference, so one is added here and the caller keeps its own. A null
// object is allowed and gives VT_DISPATCH with a null pointer, which the tree shows as "Nothing".
automation::UniqueVariant Reference(IDispatch* object) {
  if (object != nullptr) object->AddRef();
  return Value(VT_DISPATCH, [&](VARIANT& x) { x.pdispVal = object; });
}

// Builds a store through the library's automation interface, as any caller.
class StoreBuilder {
 public:
  // The class must already be registered, so initTestCase registers the library before it builds
  // the first store. A constructor cannot use QVERIFY to leave the test, so a failure here ends
  // the whole program through qFatal.
  StoreBuilder() {
    const HRESULT status =
        CoCreateInstance(tavelind::CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER,
                         tavelind::IID__clsKestrum2, store_.put_void());
    if (FAILED(status) || !store_) qFatal("the store class cannot be created");
  }
  // The pointer is borrowed. Code that wraps it in a ComPtr of its own calls AddRef first, because
  // that ComPtr outlives or stands beside the builder's reference.
  _clsKestrum2* get() const { return store_.get(); }

  // Afterwards the current object is one that stands in no type until Object() adds one. SaveLinks
  // relies on this when it calls Type().Count(2) and then fills in two properties.
  StoreBuilder& Type() {
    VARIANT_BOOL ok = VARIANT_FALSE;
    Expect(store_->AddNew(0, 0, &ok));
    return *this;
  }
  // An object at the end of the last type, with `count` properties.
  StoreBuilder& Object(int16_t count) {
    // The new object becomes the current one, so the Count() and Set() calls chained after it act
    // on it. It goes to the end of the last type wherever the cursor stood before. With a count of
    // 0 the property count is never written.
    VARIANT_BOOL ok = VARIANT_FALSE;
    Expect(store_->AddNew(0, -1, &ok));
    return count == 0 ? *this : Count(count);
  }
  // Works on whatever object is current and passes the count on unchecked. A negative one such as
  // -2 reaches the object as it is, which is how SaveLinks makes its object without readable
  // properties.
  StoreBuilder& Count(int16_t count) {
    Expect(kestrum::CurrentObject(store_.get())->put_CurrentObjectPropertyCount(count));
    return *this;
  }
  // Property `position` of the current object; an empty name stays unset.
  StoreBuilder& Set(int16_t position, const char16_t* name, const automation::UniqueVariant& value) {
    // The current object is fetched anew on each call, because Type(), Object(), Choose() and At()
    // all move the cursor between calls. Positions count from 1.
    const automation::ComPtr<_clsObject> object = kestrum::CurrentObject(store_.get());
    if (*name != u'\0') {
      const automation::UniqueBstr text(name);
      Expect(object->SetPropertyName(text.get(), position));
    }
    // An empty variant makes no call, so the value stays as the property count left it. Together
    // with an empty name this gives the shop's untouched property (3,1,2), which must read as
    // "Empty".
    if (value.get().vt != VT_EMPTY) Expect(object->SetPropertyValue(value.get(), position));
    return *this;
  }
  StoreBuilder& Choose(int16_t type, int16_t object) {
    // The third argument of Choose is optional in the automation interface. The missing marker
    // stands for an argument that was left out, which is not the same as passing an empty value.
    const automation::UniqueVariant missing = automation::UniqueVariant::Missing();
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Only the HRESULT is checked and the VARIANT_BOOL result is dropped. A choice past the end,
    // such as Choose(1, 9) on a type of two objects, can therefore be set up without ending the
    // test.
    Expect(store_->Choose(type, object, missing.get(), &ok));
    return *this;
  }
  // The object at (type, object), as a value can refer to it.
  automation::ComPtr<_clsObject> At(int16_t type, int16_t object) {
    // Moves the cursor as a side effect and leaves it there. A later Set() works on this object,
    // while a later Object() still adds to the end of the last type.
    Choose(type, object);
    return kestrum::CurrentObject(store_.get());
  }
  void Save(const QString& path) {
    const automation::UniqueBstr file(View(path));
    Expect(store_->Save(file.get()));
  }

 private:
  // The chained calls return the builder and so have no way to report a failure. A failing status
  // ends the test program at once and prints the code, rather than letting later checks run over a
  // half-built store.
  static void Expect(HRESULT status) {
    if (FAILED(status)) qFatal("a call on the store failed with 0x%08X", static_cast<unsigned>(status));
  }
  automation::ComPtr<_clsKestrum2> store_;
};

// Three types, the middle one empty; every value of a kind Search compares.
// "blue" stands at (1,1,2), (1,1,4), (1,2,1) and (3,1,5). The cursor is on
// object 2 of type 1.
void SaveShop(const QString& path, const char16_t* first_name = u"Tea") {
  StoreBuilder shop;
  shop.Type()
      .Object(5)
      .Set(1, u"name", Str(first_name))
      .Set(2, u"colour", Str(u"blue"))
      .Set(3, u"stock", Long(120))
      .Set(4, u"shade", Str(u"blue"))
      .Set(5, u"organic", Boolean(true))
      .Object(4)
      .Set(1, u"colour", Str(u"blue"))
      .Set(2, u"price", Currency(35000))
      .Set(3, u"stock", Integer(-7))
      .Set(4, u"weight", Double(0.25));
  // No Object() follows, so type 2 stays empty. The counts of "0 objects, 0 properties" and the
  // check in cleanup() that no box was shown both depend on this type.
  shop.Type();
  shop.Type()
      .Object(6)
      .Set(1, u"note", Null())
      .Set(2, u"", automation::UniqueVariant())
      .Set(3, u"added", Date(45000))
      .Set(4, u"colour", Str(u"red"))
      .Set(5, u"colour", Str(u"blue"))
      .Set(6, u"level", Byte(200))
      .Object(0);
  // Building leaves the cursor on the last object, (3,2). The choice has to come after all the
  // additions and before Save, since the cursor is stored in the file and the tests expect it at
  // type 1, object 2.
  shop.Choose(1, 2);
  shop.Save(path);
}

// References between objects, an error value, Nothing, a negative count, and
// a current object that stands in no type, added after a third type.
void SaveLinks(const QString& path) {
  StoreBuilder links;
  links.Type().Object(1).Set(1, u"name", Str(u"first")).Object(2).Set(1, u"name", Str(u"second"));
  // The order of the two At() calls matters. The second leaves the cursor on object 2, so the
  // "next" property set below lands there and points back at object 1.
  const automation::ComPtr<_clsObject> first = links.At(1, 1);
  const automation::ComPtr<_clsObject> second = links.At(1, 2);
  links.Set(2, u"next", Reference(first.get()));
  links.Type()
      .Object(3)
      .Set(1, u"target", Reference(second.get()))
      .Set(2, u"failure", ErrorValue(static_cast<SCODE>(0x80004005)))
      .Set(3, u"nothing", Reference(nullptr))
      .Object(-2);
  // Taken before the third type is added. The Type() call that follows moves the cursor off this
  // object, so Count(2) and the two properties go to the object in no type and not to (2,1).
  const automation::ComPtr<_clsObject> linked = links.At(2, 1);
  links.Type().Count(2).Set(1, u"draft", Str(u"yes")).Set(2, u"link", Reference(linked.get()));
  links.Save(path);
}

// An array of `kind` with `bounds` (first dimension first), element i of
// the flat order (last index fastest) set by `element(i)`.
automation::UniqueVariant ArrayOf(VARTYPE kind, std::vector<SAFEARRAYBOUND> bounds,
                                  const std::function<automation::UniqueVariant(int)>& element) {
  // Each bound is written as count, then lower bound: {3, 0} is the dimension (0 To 2) and {2, 5}
  // is (5 To 6). Each dimension must hold at least one element, because the loop below writes one
  // before it tests for the end.
  SAFEARRAY* array = SafeArrayCreate(kind, static_cast<UINT>(bounds.size()), bounds.data());
  if (array == nullptr) qFatal("no array");
  std::vector<LONG> at(bounds.size());
  for (size_t d = 0; d < bounds.size(); ++d) at[d] = bounds[d].lLbound;
  // The loop has no condition of its own. It ends when stepping the index carries out of the first
  // dimension, which leaves d at 0.
  for (int i = 0;; ++i) {
    automation::UniqueVariant value = element(i);
    VARIANT* raw = const_cast<VARIANT*>(&value.get());
    // SafeArrayPutElement expects a pointer to the VARIANT for an array of variants, the BSTR
    // itself for strings, and a pointer to the value for plain numbers. The members of the union
    // share one address, so &llVal also serves the 16-bit and 32-bit kinds. The element is copied,
    // so value may end with this pass.
    void* cell = kind == VT_VARIANT ? static_cast<void*>(raw)
                 : kind == VT_BSTR  ? static_cast<void*>(raw->bstrVal)
                                    : static_cast<void*>(&raw->llVal);
    if (FAILED(SafeArrayPutElement(array, at.data(), cell))) qFatal("cannot put an element");
    size_t d = bounds.size();
    // Steps the index like an odometer, last dimension fastest. With bounds {2, 1} and {3, 0} it
    // goes (1,0), (1,1), (1,2); there the last index is at 0 + 3 - 1 = 2, so it returns to 0 and
    // the first moves on to (2,0). After (2,2) both roll over, d reaches 0, and six elements have
    // been written.
    while (d > 0 && at[d - 1] == bounds[d - 1].lLbound + LONG(bounds[d - 1].cElements) - 1) {
      at[d - 1] = bounds[d - 1].lLbound;
      --d;
    }
    if (d == 0) break;
    ++at[d - 1];
  }
  // The array passes to the variant, so it is not destroyed here. The element kind is combined
  // with VT_ARRAY in the tag.
  return Value(VT_ARRAY | kind, [&](VARIANT& x) { x.parray = array; });
}

// A row's elements, depth first: "(0)=10", a nested one "(1)/(5)=7".
QStringList ElementTexts(const QTreeWidgetItem* row, const QString& prefix = QString()) {
  // A nested array gives its own entry first and then its elements, with its name as their prefix.
  // An array (5 To 6) at index 1 gives "(1)=(5 To 6)", "(1)/(5)=7" and "(1)/(6)=8". A row without
  // children gives an empty list.
  QStringList texts;
  for (int i = 0; i < row->childCount(); ++i) {
    const QTreeWidgetItem* child = row->child(i);
    const QString name = prefix + child->text(StoreBrowser::kName);
    texts << name + QLatin1Char('=') + child->text(StoreBrowser::kValue);
    texts << ElementTexts(child, name + QLatin1Char('/'));
  }
  return texts;
}

QStringList RowTexts(const QTreeWidgetItem* row) {
  QStringList texts;
  for (int c = 0; c < row->columnCount(); ++c) texts << row->text(c);
  return texts;
}

// Turns the selection into "type,object,property", counted from 1 as in the search results. No
// selection gives an empty string, and a selected type or object row gives a text that equals no
// expected position. The loops end at the first index for which the window returns no item.
QString Located(const StoreBrowser& browser) {
  const QList<QTreeWidgetItem*> selected = browser.Tree->selectedItems();
  if (selected.isEmpty()) return QString();
  for (int t = 1; t <= browser.Tree->topLevelItemCount(); ++t)
    for (int o = 1; browser.ObjectItem(t, o) != nullptr; ++o)
      for (int p = 1; browser.PropertyItem(t, o, p) != nullptr; ++p)
        if (browser.PropertyItem(t, o, p) == selected.first())
          return QStringLiteral("%1,%2,%3").arg(t).arg(o).arg(p);
  return QStringLiteral("a row that is no property");
}

// Standard error of `call`, written to a file meanwhile.
QString StandardErrorOf(const std::function<void()>& call) {
  // The redirection works on file descriptor 2 and not on the stderr stream, so it also catches
  // writers that bypass stdio. If the file cannot be opened, the call is not run and the text
  // returned says so, which then fails the caller's comparison.
  QTemporaryFile written;
  if (!written.open()) return QStringLiteral("no temporary file");
  // Text still buffered from before must leave while descriptor 2 points at its old target, or it
  // would end up in the file. The second flush, after the call, does the same for the text that
  // belongs in the file.
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(written.handle(), 2);
  call();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // Opened again by name, so reading starts at the beginning. The handle in written shares its
  // position with the redirected descriptor, which stands at the end of what was written.
  QFile reread(written.fileName());
  if (!reread.open(QIODevice::ReadOnly)) return QStringLiteral("unreadable");
  return QString::fromUtf8(reread.readAll());
}

// Runs `answer` on the first modal widget that comes up while `call` runs.
void WithModal(const std::function<void()>& call, const std::function<void(QWidget*)>& answer) {
  // The call is expected to block in the modal widget's own event loop, and the timer fires inside
  // that loop. The answer has to close the widget, or the call never returns. If no modal widget
  // appears, the answer is never run and the timer ends with this function.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // Stopped before the answer runs, so that an answer which processes events cannot be entered a
    // second time.
    poll.stop();
    answer(modal);
  });
  poll.start();
  call();
}

// What reading a store must leave as it was: the cursor and the ErrorCode.
struct CursorAndCode {
  BYTE error_code = 0;
  SHORT type_index = 0, object_index = 0, type_objects_count = 0;
  // Holding a reference keeps the object alive between two states. Without it a freed object's
  // address could be given to a new one, and the two would compare as equal.
  automation::ComPtr<IUnknown> current;  // identity of the current object

  // The ErrorCode is read first, so the value recorded is the one that stood before the other
  // calls made here. Failures end the program, because a state read in part would make the
  // comparison meaningless.
  static CursorAndCode Of(_clsKestrum* store) {
    CursorAndCode state;
    if (FAILED(store->get_ErrorCode(&state.error_code)) ||
        FAILED(store->get_CurrentTypeIndex(&state.type_index)) ||
        FAILED(store->get_CurrentObjectIndex(&state.object_index)) ||
        FAILED(store->get_CurrentTypeObjectsCount(&state.type_objects_count)))
      qFatal("the cursor cannot be read");
    automation::ComPtr<_clsObject> object;
    if (FAILED(store->get_clsObject(object.put()))) qFatal("the current object cannot be read");
    // COM guarantees one pointer per object only for IUnknown, so the identity is taken through
    // QueryInterface and not from the _clsObject pointer. A store without a current object is
    // allowed and leaves the identity null.
    if (object && FAILED(object->QueryInterface(IID_IUnknown, state.current.put_void())))
      qFatal("the current object has no identity");
    return state;
  }
  // Meant for failure messages. It tells whether there is a current object but not which one, so
  // two states that differ in identity alone print the same text while operator== still tells them
  // apart.
  QString Text() const {
    return QStringLiteral("ErrorCode %1, type %2, object %3 of %4, %5")
        .arg(error_code)
        .arg(type_index)
        .arg(object_index)
        .arg(type_objects_count)
        .arg(current ? QStringLiteral("an object") : QStringLiteral("no object"));
  }
  bool operator==(const CursorAndCode& other) const {
    return error_code == other.error_code && type_index == other.type_index &&
           object_index == other.object_index && type_objects_count == other.type_objects_count &&
           current.get() == other.current.get();
  }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, and calls init() and cleanup()
// around each test and each of its data rows. The tests share the registration and the folder with
// the two saved stores. A test that needs to change a file must therefore write one under a name
// of its own.
class StoreBrowserTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void TreeShowsEachPropertyWithItsKind();
  void TypesShowTheirCountsAndTheCursorIsMarked();
  void ReferencesErrorsAndACursorInNoType();
  void ArraysAreNamedByTheirElements();
  void ReadingLeavesTheCursorAndErrorCode();
  void SearchFindsHitAfterHit_data();
  void SearchFindsHitAfterHit();
  void SearchStartsAfterTheSelectedProperty();
  void SearchThatCannotCompareSaysWhy();
  void SearchValueNotOfItsKind_data();
  void SearchValueNotOfItsKind();
  void BrowsingLeavesTheFileAsItWas();
  void UnloadableFileShowsTheLoadersError_data();
  void UnloadableFileShowsTheLoadersError();
  void FileErrorsGiveTheStatusTheLibrarysTableGivesTheirKind_data();
  void FileErrorsGiveTheStatusTheLibrarysTableGivesTheirKind();
  void EveryFileErrorStatusHasTheViewersOwnWords();
  void CommandLineWithAnUnloadableFileEndsOffscreen();
  void CtrlOOpensTheChosenStore();
  void ValuesAreReadableWhole_data();
  void ValuesAreReadableWhole();
  void ColumnsFitTheRowsOnceExpanded();
  void ValueTakesTheExtraWidth();
  void CursorRowIsSelectedAndInView_data();
  void CursorRowIsSelectedAndInView();
  void SearchStopsAtAValueItCannotCompare_data();
  void SearchStopsAtAValueItCannotCompare();
  void NumberFindsTheSingleItShows_data();
  void NumberFindsTheSingleItShows();
  void FollowsTheFileSavedAgain_data();
  void FollowsTheFileSavedAgain();
  void StoreWindowsCascadeOnTheScreen_data();
  void StoreWindowsCascadeOnTheScreen();

 private:
  // Only forms the path; nothing is created. Several tests depend on that, using the name
  // "absent.tvs" for a file that must not exist.
  QString Fixture(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  std::unique_ptr<StoreBrowser> Open(const QString& path);

  kestrum::testing::PrivateRegistry registry_;
  QTemporaryDir dir_;
  // Made new by init() for each test and data row, and checked by cleanup(). A test that causes
  // warnings on purpose has to catch them with a recorder of its own in an inner scope.
  std::unique_ptr<kestrum::testing::BoxRecorder> boxes_;
};

// The order is fixed: the library must be registered before SaveShop, because StoreBuilder creates
// the store class and ends the program if it cannot. A failed check here makes Qt Test skip the
// test functions.
void StoreBrowserTest::initTestCase() {
  QVERIFY(registry_.valid());
  QVERIFY(dir_.isValid());
  const QString error = kestrum::testing::RegisterLibraryFile(QStringLiteral(TAVELIND_LIBRARY_PATH));
  QVERIFY2(error.isEmpty(), qPrintable(error));
  SaveShop(Fixture("shop.tvs"));
  // The object warns of the negative count it is given, and keeps it.
  const kestrum::testing::BoxRecorder warned;
  SaveLinks(Fixture("links.tvs"));
}

void StoreBrowserTest::init() { boxes_ = std::make_unique<kestrum::testing::BoxRecorder>(); }

void StoreBrowserTest::cleanup() {
  // Reading a store with an empty type shows the user no warning.
  QCOMPARE(boxes_->texts(), QStringList());
  boxes_.reset();
}

// OpenStoreFile reports an unreadable file by throwing StoreOpenError, so this helper suits only
// files that are expected to load. The window is not shown yet; tests that depend on layout, focus
// or visibility call show() themselves.
std::unique_ptr<StoreBrowser> StoreBrowserTest::Open(const QString& path) {
  return std::make_unique<StoreBrowser>(kestrum::OpenStoreFile(path), path);
}

void StoreBrowserTest::TreeShowsEachPropertyWithItsKind() {
  const auto browser = Open(Fixture("shop.tvs"));
  struct Row {
    int type, object;
    QStringList texts;  // position, name, value, kind
  };
  // The expected text comes from the viewer's own ValueText, so the date row checks that the cell
  // shows that text, not how a date is worded. The check that it is not empty keeps two empty
  // strings from passing as a match.
  const QString date = kestrum::ValueText(Date(45000).get());
  QVERIFY(!date.isEmpty());
  const QList<Row> expected = {
      {1, 1, {"1", "name", "Tea", "String"}},
      {1, 1, {"2", "colour", "blue", "String"}},
      {1, 1, {"3", "stock", "120", "Long"}},
      {1, 1, {"4", "shade", "blue", "String"}},
      {1, 1, {"5", "organic", "True", "Boolean"}},
      {1, 2, {"1", "colour", "blue", "String"}},
      {1, 2, {"2", "price", "3.5", "Currency"}},
      {1, 2, {"3", "stock", "-7", "Integer"}},
      {1, 2, {"4", "weight", "0.25", "Double"}},
      {3, 1, {"1", "note", "", "Null"}},
      {3, 1, {"2", "", "", "Empty"}},
      {3, 1, {"3", "added", date, "Date"}},
      {3, 1, {"4", "colour", "red", "String"}},
      {3, 1, {"5", "colour", "blue", "String"}},
      {3, 1, {"6", "level", "200", "Byte"}},
  };
  // Counts the property rows before looking at any of them: 5 + 4 in type 1, none in type 2 and 6
  // + 0 in type 3 make 15. The loop further down looks up expected rows only and would not notice
  // an extra one.
  int shown = 0;
  for (int t = 1; t <= 3; ++t)
    for (int o = 1; browser->ObjectItem(t, o) != nullptr; ++o) shown += browser->ObjectItem(t, o)->childCount();
  QCOMPARE(shown, int(expected.size()));
  for (const Row& row : expected) {
    const QTreeWidgetItem* item = browser->PropertyItem(row.type, row.object, row.texts[0].toInt());
    QVERIFY2(item != nullptr, qPrintable(row.texts.join(QLatin1Char('|'))));
    QCOMPARE(RowTexts(item), row.texts);
  }
}

void StoreBrowserTest::TypesShowTheirCountsAndTheCursorIsMarked() {
  const auto browser = Open(Fixture("shop.tvs"));
  QCOMPARE(browser->Tree->topLevelItemCount(), 3);
  // The property count of a type is the sum over its objects, here 5 + 4. Type 3 counts its object
  // without properties as an object, which gives 2 objects and 6 properties.
  QCOMPARE(browser->TypeItem(1)->text(StoreBrowser::kValue), QStringLiteral("2 objects, 9 properties"));
  QCOMPARE(browser->TypeItem(2)->text(StoreBrowser::kValue), QStringLiteral("0 objects, 0 properties"));
  QCOMPARE(browser->TypeItem(3)->text(StoreBrowser::kValue), QStringLiteral("2 objects, 6 properties"));
  QCOMPARE(browser->ObjectItem(1, 1)->text(StoreBrowser::kValue), QStringLiteral("5 properties"));
  QCOMPARE(browser->ObjectItem(3, 2)->text(StoreBrowser::kValue), QStringLiteral("0 properties"));
  QCOMPARE(browser->Summary->text(),
           QStringLiteral("3 types, 4 objects, 15 properties. Cursor: type 1, object 2."));
  // The mark stands on the current object's row and on no other.
  QStringList marked;
  // Collects the marks over all type and object rows instead of checking one row, so that a second
  // mark, or one on a type, fails the comparison as well.
  for (int t = 1; t <= 3; ++t) {
    if (browser->TypeItem(t)->text(StoreBrowser::kKind) == StoreBrowser::CursorMark())
      marked << QStringLiteral("type %1").arg(t);
    for (int o = 1; browser->ObjectItem(t, o) != nullptr; ++o)
      if (browser->ObjectItem(t, o)->text(StoreBrowser::kKind) == StoreBrowser::CursorMark())
        marked << QStringLiteral("%1,%2").arg(t).arg(o);
  }
  QCOMPARE(marked, QStringList{QStringLiteral("1,2")});
  QVERIFY(browser->ObjectItem(1, 2)->font(StoreBrowser::kName).bold());
  // The cursor stands on an object inside a type, so there must be no separate row for a current
  // object outside the types.
  QCOMPARE(browser->DetachedItem(), nullptr);
}

void StoreBrowserTest::ReferencesErrorsAndACursorInNoType() {
  const auto browser = Open(Fixture("links.tvs"));
  QCOMPARE(RowTexts(browser->PropertyItem(1, 2, 2)),
           (QStringList{"2", "next", "", "object (type 1, object 1)"}));
  QCOMPARE(RowTexts(browser->PropertyItem(2, 1, 1)),
           (QStringList{"1", "target", "", "object (type 1, object 2)"}));
  QCOMPARE(browser->PropertyItem(2, 1, 2)->text(StoreBrowser::kKind), QStringLiteral("Error"));
  QCOMPARE(RowTexts(browser->PropertyItem(2, 1, 3)), (QStringList{"3", "nothing", "", "Nothing"}));
  // The negative count is shown as it was stored, but it makes no property rows and takes nothing
  // away from the totals below.
  QCOMPARE(browser->ObjectItem(2, 2)->text(StoreBrowser::kValue), QStringLiteral("no properties (count -2)"));
  QCOMPARE(browser->ObjectItem(2, 2)->childCount(), 0);
  QCOMPARE(browser->TypeItem(3)->text(StoreBrowser::kValue), QStringLiteral("0 objects, 0 properties"));

  // The current object stands in no type: its own row, marked, with its properties.
  QTreeWidgetItem* detached = browser->DetachedItem();
  QVERIFY(detached != nullptr);
  // Three types and the row of the detached object. The number of top-level rows is therefore not
  // the number of types when the current object stands in no type.
  QCOMPARE(browser->Tree->topLevelItemCount(), 4);
  QCOMPARE(detached->text(StoreBrowser::kKind), StoreBrowser::CursorMark());
  QCOMPARE(detached->childCount(), 2);
  QCOMPARE(RowTexts(detached->child(0)), (QStringList{"1", "draft", "yes", "String"}));
  QCOMPARE(RowTexts(detached->child(1)), (QStringList{"2", "link", "", "object (type 2, object 1)"}));
  // The six properties are 1 + 2 in type 1 and 3 in type 2. The object with count -2 adds 0, and
  // the two properties of the detached object are not counted; neither is the object itself among
  // the four.
  QCOMPARE(browser->Summary->text(),
           QStringLiteral("3 types, 4 objects, 6 properties. Cursor: an object in no type (type 3)."));
}

void StoreBrowserTest::ArraysAreNamedByTheirElements() {
  // No file holds an array, but a store in memory may.
  StoreBuilder store;
  store.Type().Object(1);
  // Lower bound 1 and three elements, which is why the expected text is "(1 To 3)" and not a range
  // starting at 0.
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 1, 3);
  QVERIFY(array != nullptr);
  automation::UniqueVariant value = Value(VT_ARRAY | VT_I4, [&](VARIANT& x) { x.parray = array; });
  store.Set(1, u"sizes", value);
  const kestrum::StoreSnapshot read = kestrum::ReadStore(store.get());
  QCOMPARE(read.types.size(), size_t{1});
  const kestrum::PropertyRow& row = read.types[0].objects.at(0).properties.at(0);
  QCOMPARE(row.kind, QStringLiteral("Array of Long"));
  QCOMPARE(row.value, QStringLiteral("(1 To 3)"));
}

void StoreBrowserTest::ReadingLeavesTheCursorAndErrorCode() {
  // Stores whose cursor stands where reading by choosing each object would
  // move it, show a box or change the ErrorCode.
  struct Case {
    const char* name;
    std::function<automation::ComPtr<_clsKestrum2>()> make;
  };
  // Returns a function that builds the store when called. The inner lambda copies build, since the
  // parameter is only a reference and its argument is gone by the time the case runs. The inner
  // recorder takes the warnings of the setup, so the one checked by cleanup() sees only what
  // reading the store causes.
  const auto built = [](const std::function<void(StoreBuilder&)>& build) {
    return [build] {
      StoreBuilder store;
      {
        const kestrum::testing::BoxRecorder setting_up;  // the setup's own warnings
        build(store);
      }
      store.get()->AddRef();  // for the pointer handed back
      return automation::ComPtr<_clsKestrum2>(store.get());
    };
  };
  const QList<Case> cases = {
      {"on an object of the first type", [this] { return kestrum::OpenStoreFile(Fixture("shop.tvs")); }},
      {"on an object in no type", [this] { return kestrum::OpenStoreFile(Fixture("links.tvs")); }},
      {"on an empty type", built([](StoreBuilder& s) { s.Type().Object(2).Type().Type().Object(1).Choose(2, 0); })},
      {"after a choice past the end",
       built([](StoreBuilder& s) { s.Type().Object(1).Object(3).Type().Choose(1, 9); })},
      {"with no type", built([](StoreBuilder&) {})},
  };
  // The state is taken on both sides of ReadStore and compared as a whole, including the identity
  // of the current object. The snapshot is then compared with the state from before, so that it
  // reports the cursor as found and not one the reading moved.
  for (const Case& c : cases) {
    const automation::ComPtr<_clsKestrum2> store = c.make();
    QVERIFY2(store, c.name);
    const CursorAndCode before = CursorAndCode::Of(store.get());
    const kestrum::StoreSnapshot read = kestrum::ReadStore(store.get());
    const CursorAndCode after = CursorAndCode::Of(store.get());
    QVERIFY2(after == before, qPrintable(QStringLiteral("%1: before %2, after %3")
                                             .arg(QString::fromUtf8(c.name), before.Text(), after.Text())));
    QCOMPARE(read.error_code, int(before.error_code));
    QCOMPARE(read.cursor.type_index, int(before.type_index));
    QCOMPARE(read.cursor.object_index, int(before.object_index));
  }
  // The recorder of init() saw no box: cleanup() checks it.
}

void StoreBrowserTest::ValuesAreReadableWhole_data() {
  QTest::addColumn<int>("property");
  QTest::addColumn<QString>("cell");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("whole");  // the detail pane and the clipboard
  QTest::addColumn<QStringList>("elements");
  QTest::addColumn<bool>("marker");   // greyed: no text of the value's own
  QTest::addColumn<bool>("tooltip");  // a cut value has one
  // The cell of this row must stop at the first line break and show "first …", while the detail
  // pane and the clipboard keep all three lines.
  const QString lines = QStringLiteral("first\nsecond\nthird");
  const QString long_text(100000, QLatin1Char('x'));
  QTest::newRow("one dimension") << 1 << "(0 To 2)" << "Array of Long" << "(0 To 2)"
                                 << QStringList{"(0)=10", "(1)=20", "(2)=30"} << false << false;
  QTest::newRow("two dimensions")
      << 2 << "(1 To 2, 0 To 2)" << "Array of Integer" << "(1 To 2, 0 To 2)"
      << QStringList{"(1, 0)=0", "(1, 1)=1", "(1, 2)=2", "(2, 0)=3", "(2, 1)=4", "(2, 2)=5"} << false
      << false;
  QTest::newRow("nested") << 3 << "(0 To 1)" << "Array of Variant" << "(0 To 1)"
                          << QStringList{"(0)=a", "(1)=(5 To 6)", "(1)/(5)=7", "(1)/(6)=8"} << false
                          << false;
  QTest::newRow("error code") << 4 << "Error 0x800A000D" << "Error" << "Error 0x800A000D"
                              << QStringList{} << false << false;
  // A null string and an empty one have the same whole text, the empty string. Only the marker in
  // the cell tells them apart, and it must not end up in the detail text or on the clipboard.
  QTest::newRow("null string") << 5 << "(null string)" << "String" << "" << QStringList{} << true
                               << false;
  QTest::newRow("empty string") << 6 << "\"\"" << "String" << "" << QStringList{} << true << false;
  // The cell holds the first 200 characters, a space and an ellipsis, while the whole value has
  // 100000. Because the cell is cut, the row must have a tooltip.
  QTest::newRow("long") << 7 << QString(200, QLatin1Char('x')) + " …" << "String" << long_text
                        << QStringList{} << false << true;
  QTest::newRow("lines") << 8 << "first …" << "String" << lines << QStringList{} << false << true;
  // A string of two quote characters shows the same cell text as the marker for an empty string.
  // The marker column, checked through the italic font, is what separates them, and here the
  // quotes must be copied as text.
  QTest::newRow("quotes are text") << 9 << "\"\"" << "String" << "\"\"" << QStringList{} << false
                                   << false;
}

void StoreBrowserTest::ValuesAreReadableWhole() {
  QFETCH(int, property);
  QFETCH(QString, cell);
  QFETCH(QString, kind);
  QFETCH(QString, whole);
  QFETCH(QStringList, elements);
  QFETCH(bool, marker);
  QFETCH(bool, tooltip);
  // Arrays stay in memory: a file holds none.
  StoreBuilder store;
  store.Type().Object(9);
  // The bounds {3, 0} give indexes 0 to 2, and 10 * (i + 1) gives 10, 20 and 30. The grid in
  // property 2 stores the flat index itself, so its expected texts also prove the order of the
  // elements.
  store.Set(1, u"sizes", ArrayOf(VT_I4, {{3, 0}}, [](int i) { return Long(10 * (i + 1)); }));
  store.Set(2, u"grid", ArrayOf(VT_I2, {{2, 1}, {3, 0}}, [](int i) { return Integer(int16_t(i)); }));
  store.Set(3, u"nested", ArrayOf(VT_VARIANT, {{2, 0}}, [](int i) {
              return i == 0 ? Str(u"a")
                            : ArrayOf(VT_I4, {{2, 5}}, [](int j) { return Long(7 + j); });
            }));
  store.Set(4, u"failure", ErrorValue(static_cast<SCODE>(0x800A000D)));
  // A string variant whose pointer is null, which is a different value from the zero-length string
  // in property 6.
  store.Set(5, u"none", Value(VT_BSTR, [](VARIANT& x) { x.bstrVal = nullptr; }));
  store.Set(6, u"blank", Str(u""));
  const QString long_text(100000, QLatin1Char('x'));
  store.Set(7, u"long", automation::UniqueVariant::String(View(long_text)));
  store.Set(8, u"lines", Str(u"first\nsecond\nthird"));
  store.Set(9, u"quotes", Str(u"\"\""));
  // The ComPtr built on the next line takes over a reference without adding one. Without this call
  // the builder and the window would release the same reference. The path given to the window
  // names an existing file, but the rows come from the store in memory.
  store.get()->AddRef();
  StoreBrowser browser(automation::ComPtr<_clsKestrum2>(store.get()), Fixture("shop.tvs"));
  browser.show();
  QVERIFY(QTest::qWaitForWindowExposed(&browser));

  QTreeWidgetItem* row = browser.PropertyItem(1, 1, property);
  QVERIFY(row != nullptr);
  QCOMPARE(row->text(StoreBrowser::kValue), cell);
  QCOMPARE(row->text(StoreBrowser::kKind), kind);
  QCOMPARE(ElementTexts(row), elements);
  QCOMPARE(row->font(StoreBrowser::kValue).italic(), marker);
  QCOMPARE(!row->toolTip(StoreBrowser::kValue).isEmpty(), tooltip);
  browser.Tree->setCurrentItem(row);
  QCOMPARE(browser.Detail->toPlainText(), whole);
  // A marker appears only as the pane's placeholder, which is not part of its text. That is how
  // the detail can stay empty and still say what kind of emptiness it shows.
  QCOMPARE(browser.Detail->placeholderText(), marker ? cell : QString());
  // A known text goes in first. For the rows whose whole value is empty, a copy that did nothing
  // could otherwise pass because the clipboard was already empty.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  browser.Tree->setFocus();
  QTest::keyClick(browser.Tree, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), whole);
}

namespace {

// One type of `objects` objects of four properties each: past the rows the
// window expands at first. The cursor is on `cursor`.
automation::ComPtr<_clsKestrum2> ManyObjects(int objects, int cursor) {
  StoreBuilder store;
  store.Type();
  // Each object adds five rows, its own and four properties, so 1100 objects give 5500 rows. The
  // "size" property holds the object's number. Indexes are 16-bit, so the count has to stay below
  // 32768.
  for (int o = 1; o <= objects; ++o)
    store.Object(4).Set(1, u"name", Str(u"n")).Set(2, u"size", Long(o)).Set(3, u"a", Long(1)).Set(
        4, u"b", Long(2));
  store.Choose(1, static_cast<int16_t>(cursor));
  // The builder releases its reference when this function returns; this one goes with the pointer
  // handed back.
  store.get()->AddRef();
  return automation::ComPtr<_clsKestrum2>(store.get());
}

}  // namespace

void StoreBrowserTest::ColumnsFitTheRowsOnceExpanded() {
  StoreBrowser browser(ManyObjects(1100, 1), Fixture("shop.tvs"));
  browser.show();
  QVERIFY(QTest::qWaitForWindowExposed(&browser));
  QVERIFY(!browser.TypeItem(1)->child(5)->isExpanded());  // too many rows to expand them all
  // The type has to be open before the last object can show. Its row and its properties then hold
  // the widest numbers in the first column, four digits at a depth of two levels.
  browser.TypeItem(1)->setExpanded(true);
  browser.ObjectItem(1, 1100)->setExpanded(true);
  // Gives a lower limit: the width of the text plus, in the first column, one indentation per
  // level. Cell margins are left out, so a column that fails this certainly cuts the text.
  const auto fits = [&](const QTreeWidgetItem* row, int column, int depth) {
    const QFontMetrics metrics(row->font(column));
    const int needed = metrics.horizontalAdvance(row->text(column)) +
                       (column == StoreBrowser::kPosition ? depth * browser.Tree->indentation() : 0);
    return browser.Tree->columnWidth(column) >= needed;
  };
  // Retried because the columns may be resized after the expansion, once events are handled. The
  // two checks that follow need no retry, as this one has already waited for the new widths.
  QTRY_VERIFY2(fits(browser.ObjectItem(1, 1100), StoreBrowser::kPosition, 2),
               qPrintable(QString::number(browser.Tree->columnWidth(StoreBrowser::kPosition))));
  QVERIFY(fits(browser.PropertyItem(1, 1100, 2), StoreBrowser::kPosition, 3));
  QVERIFY(fits(browser.PropertyItem(1, 1100, 2), StoreBrowser::kName, 0));
}

void StoreBrowserTest::ValueTakesTheExtraWidth() {
  const auto browser = Open(Fixture("shop.tvs"));
  browser->show();
  QVERIFY(QTest::qWaitForWindowExposed(browser.get()));
  QTreeWidget* tree = browser->Tree;
  // These widths are taken after the window is exposed, since the layout may still change before
  // that.
  const int value = tree->columnWidth(StoreBrowser::kValue);
  const int kind = tree->columnWidth(StoreBrowser::kKind);
  const int viewport = tree->viewport()->width();
  browser->resize(browser->width() + 300, browser->height());
  QTRY_VERIFY(tree->viewport()->width() > viewport);
  // The growth is measured on the viewport instead of assuming the 300 pixels that were asked for.
  // The value column must take exactly what the view gained.
  const int grown = tree->viewport()->width() - viewport;
  QTRY_COMPARE(tree->columnWidth(StoreBrowser::kValue), value + grown);
  QCOMPARE(tree->columnWidth(StoreBrowser::kKind), kind);
  // The columns fill the view, no more.
  int sum = 0;
  for (int c = 0; c < tree->columnCount(); ++c) sum += tree->columnWidth(c);
  QCOMPARE(sum, tree->viewport()->width());
}

void StoreBrowserTest::CursorRowIsSelectedAndInView_data() {
  QTest::addColumn<int>("objects");  // 0: the shop, whose cursor is on 1,2
  QTest::addColumn<int>("cursor");
  QTest::newRow("small store") << 0 << 2;
  QTest::newRow("big store, far down") << 1100 << 1050;
}

void StoreBrowserTest::CursorRowIsSelectedAndInView() {
  QFETCH(int, objects);
  QFETCH(int, cursor);
  std::unique_ptr<StoreBrowser> browser =
      objects == 0 ? Open(Fixture("shop.tvs"))
                   : std::make_unique<StoreBrowser>(ManyObjects(objects, cursor), Fixture("shop.tvs"));
  browser->show();
  QVERIFY(QTest::qWaitForWindowExposed(browser.get()));
  QTreeWidgetItem* row = browser->ObjectItem(1, cursor);
  QCOMPARE(browser->Tree->currentItem(), row);
  QCOMPARE(browser->Tree->selectedItems(), QList<QTreeWidgetItem*>{row});
  // Being selected is not enough: object 1050 lies far below the first screen, so the view must
  // also scroll to it. Retried because scrolling may follow only after the window is laid out.
  QTRY_VERIFY(browser->Tree->viewport()->rect().contains(browser->Tree->visualItemRect(row)));
}

void StoreBrowserTest::SearchStopsAtAValueItCannotCompare_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("direction");
  QTest::addColumn<QStringList>("steps");  // after a stop the search continues past it
  // The search value is compared with (1,1,1) "a" without a match, cannot be compared with the
  // error value at (1,1,2) or the reference at (1,2,1), and matches at (1,3,1). Each stop must be
  // passed explicitly before the search goes on.
  QTest::newRow("string") << 0 << "target" << "" << "Down"
                          << QStringList{"stop 1,1,2", "stop 1,2,1", "hit 1,3,1", "miss"};
  // Strings do not stop a number search; they simply do not match. It stops at the same error
  // value and reference as the string search and then finds the Long 5 at (1,3,2).
  QTest::newRow("number") << 1 << "5" << "" << "Down"
                          << QStringList{"stop 1,1,2", "stop 1,2,1", "hit 1,3,2", "miss"};
  QTest::newRow("up") << 0 << "a" << "" << "Up" << QStringList{"stop 1,2,1", "stop 1,1,2", "miss"};
  // With the name "name" only (1,1,1), (1,2,2) and (1,3,1) are compared, and all three are
  // strings. The error value is named "code" and the reference "link", so neither causes a stop.
  QTest::newRow("other names are not compared") << 0 << "target" << "name" << "Down"
                                                << QStringList{"hit 1,3,1", "miss"};
  QTest::newRow("the name compared") << 0 << "x" << "code" << "Down"
                                     << QStringList{"stop 1,1,2", "miss"};
}

void StoreBrowserTest::SearchStopsAtAValueItCannotCompare() {
  QFETCH(int, kind);
  QFETCH(QString, value);
  QFETCH(QString, name);
  QFETCH(QString, direction);
  QFETCH(QStringList, steps);
  const QString path = Fixture("mismatch.tvs");
  {
    StoreBuilder store;
    store.Type().Object(2).Set(1, u"name", Str(u"a")).Set(2, u"code", ErrorValue(static_cast<SCODE>(0x800A000D)));
    // Moves the cursor back to the first object, which does no harm: the next Object() call still
    // adds at the end of the type, giving object 2.
    const automation::ComPtr<_clsObject> first = store.At(1, 1);
    store.Object(2).Set(1, u"link", Reference(first.get())).Set(2, u"name", Str(u"b"));
    store.Object(2).Set(1, u"name", Str(u"target")).Set(2, u"count", Long(5));
    store.Save(path);
  }
  const auto browser = Open(path);
  // Opening selects the cursor's row. Clearing it lets the search begin from the end of the store
  // that the direction calls for.
  browser->Tree->clearSelection();
  browser->SearchKind->setCurrentIndex(kind);
  browser->SearchValue->setText(value);
  browser->SearchName->setText(name);
  browser->SearchDirection->setCurrentText(direction);
  bool stopped = false;
  for (const QString& step : steps) {
    // The result of the previous step picks the call: after a stop ContinuePastStop() goes on
    // beyond the value, and otherwise FindNext() goes on from the last hit.
    const bool found = stopped ? browser->ContinuePastStop() : browser->FindNext();
    const QString status = browser->SearchStatus->text();
    // Skips the five characters of "stop " to leave the position. The list is used for stops only;
    // a hit has a prefix of four characters and takes its position with mid(4).
    const QStringList at = step.mid(5).split(QLatin1Char(','));
    stopped = step.startsWith(QStringLiteral("stop"));
    if (step == QStringLiteral("miss")) {
      QVERIFY2(!found && (status.startsWith(QStringLiteral("No match")) ||
                          status == QStringLiteral("Not found.")),
               qPrintable(status));
    } else if (stopped) {
      QVERIFY2(!found, qPrintable(status));
      QCOMPARE(Located(*browser), step.mid(5));
      QVERIFY2(status.contains(QStringLiteral("type %1, object %2, property %3").arg(at[0], at[1], at[2])),
               qPrintable(status));
      QVERIFY2(status.contains(QStringLiteral("type mismatch")), qPrintable(status));
      // The window is never shown here, so isVisible() would be false in any case. isVisibleTo()
      // tells whether the button would show if the window did.
      QVERIFY(browser->ContinueButton->isVisibleTo(browser.get()));
    } else {
      QVERIFY2(found, qPrintable(step + QStringLiteral(": ") + status));
      QCOMPARE(Located(*browser), step.mid(4));
      QVERIFY(!browser->ContinueButton->isVisibleTo(browser.get()));
    }
  }
}

void StoreBrowserTest::NumberFindsTheSingleItShows_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QStringList>("hits");
  // A Single cannot hold 3.14 exactly; widened to a Double it is about 3.1400001049. The search
  // must still find it by the text it shows, along with the Double 3.14 at position 2, but not the
  // widened Double at position 4.
  QTest::newRow("as shown") << "3.14" << QStringList{"1,1,1", "1,1,2"};
  QTest::newRow("exact in a Single") << "2.5" << QStringList{"1,1,3"};
  QTest::newRow("the Single's own value") << "3.140000104904175" << QStringList{"1,1,1", "1,1,4"};
  // Rounded to a Single, 3.1400001 gives the same value as 3.14f. A search that merely rounded the
  // wanted number would therefore report a false match, and the empty list rules that out.
  QTest::newRow("near is not equal") << "3.1400001" << QStringList{};
}

void StoreBrowserTest::NumberFindsTheSingleItShows() {
  QFETCH(QString, value);
  QFETCH(QStringList, hits);
  const QString path = Fixture("single.tvs");
  {
    StoreBuilder store;
    store.Type().Object(4).Set(1, u"s", Single(3.14f)).Set(2, u"d", Double(3.14)).Set(3, u"e", Single(2.5f));
    // Widening keeps the Single's exact value, so this Double differs from 3.14 and equals the
    // longer number in the third row.
    store.Set(4, u"f", Double(static_cast<double>(3.14f)));
    store.Save(path);
  }
  const auto browser = Open(path);
  QCOMPARE(browser->PropertyItem(1, 1, 1)->text(StoreBrowser::kValue), QStringLiteral("3.14"));
  browser->Tree->clearSelection();
  browser->SearchKind->setCurrentIndex(1);
  browser->SearchValue->setText(value);
  for (const QString& hit : hits) {
    QVERIFY2(browser->FindNext(), qPrintable(hit + QStringLiteral(": ") + browser->SearchStatus->text()));
    QCOMPARE(Located(*browser), hit);
  }
  // One more search after the expected hits must miss. The list is thus complete, and a surplus
  // hit is named in the failure message.
  QVERIFY2(!browser->FindNext(), qPrintable(Located(*browser)));
}

void StoreBrowserTest::FollowsTheFileSavedAgain_data() {
  QTest::addColumn<bool>("rename");
  QTest::newRow("renamed over it") << true;
  QTest::newRow("written in place") << false;
}

void StoreBrowserTest::FollowsTheFileSavedAgain() {
  QFETCH(bool, rename);
  // Each row has a file of its own, so the shared shop.tvs stays untouched and one row's changes
  // cannot reach the other's window.
  const QString path = Fixture(rename ? "follow-rename.tvs" : "follow-in-place.tvs");
  SaveShop(path);
  const auto browser = Open(path);
  // Connected before the file changes, so that no reload can go uncounted.
  QSignalSpy reloaded(browser.get(), &StoreBrowser::Reloaded);
  // This property exists at the same position in the new store. After the reload the selection is
  // expected there again, although the store behind the tree was replaced.
  browser->Tree->setCurrentItem(browser->PropertyItem(1, 2, 3));

  const QString side = path + QStringLiteral(".new");
  SaveShop(side, u"Coffee");
  if (rename) {
    // std::rename replaces an existing target in one step on this platform, while QFile::rename
    // refuses to overwrite one. Afterwards the path names a different file from the one the window
    // opened.
    QCOMPARE(std::rename(qPrintable(side), qPrintable(path)), 0);
  } else {
    QFile fresh(side);
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    const QByteArray bytes = fresh.readAll();
    // Truncating and rewriting keeps the same file behind the path, the other way a program may
    // save. The data reaches the disk at the latest when file closes at the end of this block,
    // before the wait for the reload begins.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
  }
  QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 10000);
  QCOMPARE(browser->PropertyItem(1, 1, 1)->text(StoreBrowser::kValue), QStringLiteral("Coffee"));
  QCOMPARE(Located(*browser), QStringLiteral("1,2,3"));
  QCOMPARE(browser->FileStatus->text(), QStringLiteral("Reloaded: the file changed."));
  // The searches run on the new store.
  browser->Tree->clearSelection();
  browser->SearchValue->setText(QStringLiteral("Coffee"));
  QVERIFY2(browser->FindNext(), qPrintable(browser->SearchStatus->text()));
  QCOMPARE(Located(*browser), QStringLiteral("1,1,1"));

  // It goes on following the file after a rename.
  SaveShop(side, u"Milk");
  QCOMPARE(std::rename(qPrintable(side), qPrintable(path)), 0);
  QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 2, 10000);
  QCOMPARE(browser->PropertyItem(1, 1, 1)->text(StoreBrowser::kValue), QStringLiteral("Milk"));
}

void StoreBrowserTest::StoreWindowsCascadeOnTheScreen_data() {
  QTest::addColumn<bool>("in_corner");  // the main window at the bottom right of the screen
  QTest::newRow("main window centred") << false;
  QTest::newRow("main window in the corner") << true;
}

void StoreBrowserTest::StoreWindowsCascadeOnTheScreen() {
  QFETCH(bool, in_corner);
  kestrum::frmclsKestrum window;
  window.Load();
  window.ShowCentred();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(!window.CentringPending());
  const QRect screen = window.screen()->availableGeometry();
  if (in_corner) {
    // Puts the window so that half its width and half its height lie beyond the corner of the
    // screen. A plain offset from its position would then push the store windows off the screen.
    const QPoint corner = screen.bottomRight() - QPoint(window.frameGeometry().width() / 2,
                                                        window.frameGeometry().height() / 2);
    window.move(corner);
    QTRY_COMPARE(window.pos(), corner);
  }
  // Read after the move has taken effect, because the expected positions are offsets from this
  // point.
  const QPoint main = window.frameGeometry().topLeft();
  StoreBrowser* first = kestrum::OpenStoreOrReport(Fixture("shop.tvs"), &window, false);
  QVERIFY(first != nullptr);
  QVERIFY(QTest::qWaitForWindowExposed(first));
  StoreBrowser* second = kestrum::OpenStoreOrReport(Fixture("links.tvs"), &window, false);
  QVERIFY(second != nullptr);
  QVERIFY(QTest::qWaitForWindowExposed(second));
  for (StoreBrowser* browser : {first, second})
    QTRY_VERIFY2(screen.contains(browser->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5,%6 %7x%8")
                                .arg(browser->frameGeometry().x()).arg(browser->frameGeometry().y())
                                .arg(browser->frameGeometry().width()).arg(browser->frameGeometry().height())
                                .arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height())));
  // Where the cascade fits on the screen, it steps from the main window.
  if (!in_corner && screen.contains(QRect(main + QPoint(64, 64), second->frameGeometry().size()))) {
    // Each store window steps 32 pixels right and down from the one before: the first stands at
    // +32 and the second at +64 from the main window's corner. The condition above tests only the
    // second place, the one further out.
    QTRY_COMPARE(first->frameGeometry().topLeft(), main + QPoint(32, 32));
    QTRY_COMPARE(second->frameGeometry().topLeft(), main + QPoint(64, 64));
  } else {
    QVERIFY2(in_corner || window.screen()->size().width() < 1000,
             "the test's screen leaves no room for the cascade: it would prove nothing");
  }
  // Each window stands apart from the one before.
  QVERIFY(first->frameGeometry().topLeft() != second->frameGeometry().topLeft());
  first->close();
  second->close();
}

void StoreBrowserTest::SearchFindsHitAfterHit_data() {
  QTest::addColumn<int>("kind");  // the search box's kinds: String, Number, Boolean
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("direction");
  QTest::addColumn<QStringList>("hits");  // in order, then a miss
  const QStringList blue_down = {"1,1,2", "1,1,4", "1,2,1", "3,1,5"};
  // The same hits in reverse order: an upward search must visit exactly what a downward one does,
  // starting from the end of the store.
  QStringList blue_up = blue_down;
  std::reverse(blue_up.begin(), blue_up.end());
  QTest::newRow("string down") << 0 << "blue" << "" << "Down" << blue_down;
  QTest::newRow("string up") << 0 << "blue" << "" << "Up" << blue_up;
  // The property at (1,1,4) is also "blue" but is named "shade", so a search limited to "colour"
  // passes over it.
  QTest::newRow("named down") << 0 << "blue" << "colour" << "Down" << QStringList{"1,1,2", "1,2,1", "3,1,5"};
  QTest::newRow("named up") << 0 << "blue" << "colour" << "Up" << QStringList{"3,1,5", "1,2,1", "1,1,2"};
  QTest::newRow("name is exact") << 0 << "blue" << "Colour" << "Down" << QStringList{};
  QTest::newRow("long as a number") << 1 << "120" << "" << "Down" << QStringList{"1,1,3"};
  QTest::newRow("currency as a number") << 1 << "3.5" << "" << "Down" << QStringList{"1,2,2"};
  QTest::newRow("date by its day") << 1 << "45000" << "" << "Up" << QStringList{"3,1,3"};
  QTest::newRow("True is -1") << 1 << "-1" << "" << "Down" << QStringList{"1,1,5"};
  QTest::newRow("Boolean") << 2 << "true" << "organic" << "Down" << QStringList{"1,1,5"};
  QTest::newRow("a digit is no number") << 0 << "120" << "" << "Down" << QStringList{};
  // An Empty value equals the empty string, so the untouched property (3,1,2) matches. The Null at
  // (3,1,1) stands just before it and must not match.
  QTest::newRow("empty string matches Empty") << 0 << "" << "" << "Down" << QStringList{"3,1,2"};
}

void StoreBrowserTest::SearchFindsHitAfterHit() {
  QFETCH(int, kind);
  QFETCH(QString, value);
  QFETCH(QString, name);
  QFETCH(QString, direction);
  QFETCH(QStringList, hits);
  const auto browser = Open(Fixture("shop.tvs"));
  browser->SearchKind->setCurrentIndex(kind);
  browser->SearchValue->setText(value);
  browser->SearchName->setText(name);
  browser->SearchDirection->setCurrentText(direction);
  QCOMPARE(browser->SearchDirection->currentText(), direction);
  // Nothing is cleared first. The row selected on opening is that of object (1,2), which is no
  // property, so the search starts from the beginning and still reports (1,1,2) first.
  for (const QString& hit : hits) {
    QVERIFY2(browser->FindNext(), qPrintable(hit + QStringLiteral(": ") + browser->SearchStatus->text()));
    QCOMPARE(Located(*browser), hit);
    const QStringList at = hit.split(QLatin1Char(','));
    QCOMPARE(browser->SearchStatus->text(),
             QStringLiteral("Found in type %1, object %2, property %3.").arg(at[0], at[1], at[2]));
  }
  // A miss also clears the selection. With no property selected, the next search has no starting
  // point and covers the whole store, which the last check of this test confirms.
  QVERIFY(!browser->FindNext());
  QCOMPARE(Located(*browser), QString());
  // A search that failed would also return false. This tells a real miss from one that stopped at
  // a value it could not compare.
  QVERIFY2(!browser->SearchStatus->text().startsWith(QStringLiteral("The store's Search failed")),
           qPrintable(browser->SearchStatus->text()));
  // After the miss the search covers the whole store again.
  if (!hits.isEmpty()) {
    QVERIFY(browser->FindNext());
    QCOMPARE(Located(*browser), hits.first());
  }
}

void StoreBrowserTest::SearchStartsAfterTheSelectedProperty() {
  const auto browser = Open(Fixture("shop.tvs"));
  browser->SearchValue->setText(QStringLiteral("blue"));
  // Property 2 of object 2 lies past that object's only "blue".
  browser->Tree->setCurrentItem(browser->PropertyItem(1, 2, 2));
  QVERIFY(browser->FindNext());
  QCOMPARE(Located(*browser), QStringLiteral("3,1,5"));
  browser->SearchDirection->setCurrentText(QStringLiteral("Up"));
  // Between two hits, at (1,1,2) and (1,1,4). Searching up must take the one before the selection.
  browser->Tree->setCurrentItem(browser->PropertyItem(1, 1, 3));
  QVERIFY(browser->FindNext());
  QCOMPARE(Located(*browser), QStringLiteral("1,1,2"));
  // A type's row is no property: the search covers the whole store.
  browser->Tree->setCurrentItem(browser->TypeItem(1));
  QVERIFY(browser->FindNext());
  QCOMPARE(Located(*browser), QStringLiteral("3,1,5"));
}

void StoreBrowserTest::SearchThatCannotCompareSaysWhy() {
  const auto browser = Open(Fixture("links.tvs"));
  browser->SearchValue->setText(QStringLiteral("second"));
  // The first object holds only the string "first", which is compared without a match, so the hit
  // at (1,2,1) comes before any value that cannot be compared.
  QVERIFY(browser->FindNext());
  QCOMPARE(Located(*browser), QStringLiteral("1,2,1"));
  // Next comes a reference, which a string cannot be compared with.
  QVERIFY(!browser->FindNext());
  QVERIFY2(browser->SearchStatus->text().startsWith(QStringLiteral("The store's Search failed: ")),
           qPrintable(browser->SearchStatus->text()));
  QVERIFY2(browser->SearchStatus->text().contains(QStringLiteral("type mismatch")),
           qPrintable(browser->SearchStatus->text()));
  // The value it stopped at is selected and named.
  QCOMPARE(Located(*browser), QStringLiteral("1,2,2"));
  QVERIFY2(browser->SearchStatus->text().contains(QStringLiteral("type 1, object 2, property 2")),
           qPrintable(browser->SearchStatus->text()));
}

void StoreBrowserTest::SearchValueNotOfItsKind_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("status");
  QTest::newRow("number") << 1 << "blue" << "\"blue\" is not a number.";
  QTest::newRow("empty number") << 1 << "" << "\"\" is not a number.";
  QTest::newRow("Boolean") << 2 << "yes" << "A Boolean is True or False.";
}

void StoreBrowserTest::SearchValueNotOfItsKind() {
  QFETCH(int, kind);
  QFETCH(QString, value);
  QFETCH(QString, status);
  const auto browser = Open(Fixture("shop.tvs"));
  // A property is selected beforehand to show that a rejected value leaves the selection where it
  // was: the input is refused before a search could move or clear it.
  browser->Tree->setCurrentItem(browser->PropertyItem(1, 1, 1));
  browser->SearchKind->setCurrentIndex(kind);
  browser->SearchValue->setText(value);
  QVERIFY(!browser->FindNext());
  QCOMPARE(browser->SearchStatus->text(), status);
  QCOMPARE(Located(*browser), QStringLiteral("1,1,1"));
}

void StoreBrowserTest::BrowsingLeavesTheFileAsItWas() {
  QFile file(Fixture("shop.tvs"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  // Closed before the window opens the same path, and opened again only after the window is
  // destroyed. A write made while closing the window would thus be noticed too.
  file.close();
  {
    const auto browser = Open(Fixture("shop.tvs"));
    browser->SearchValue->setText(QStringLiteral("blue"));
    QVERIFY(browser->FindNext());
  }
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), before);
}

void StoreBrowserTest::UnloadableFileShowsTheLoadersError_data() {
  QFile good(Fixture("shop.tvs"));
  QVERIFY(good.open(QIODevice::ReadOnly));
  const QByteArray saved = good.readAll();
  // Makes sure the file is long enough for the changes below, so that half of it is still more
  // than a few bytes and the middle byte lies well inside it.
  QVERIFY(saved.size() > 64);

  auto write = [this](const char* name, const QByteArray& bytes) {
    QFile file(Fixture(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write");
    return file.fileName();
  };
  QByteArray flipped = saved;
  // Changes one bit in the middle and leaves the length and the start of the file alone. The file
  // still looks like a store, so the checksum is what has to reveal the damage.
  flipped[saved.size() / 2] = static_cast<char>(flipped[saved.size() / 2] ^ 0x20);

  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("reason");
  QTest::newRow("no such file") << Fixture("absent.tvs") << "No such file or directory";
  QTest::newRow("not a store") << write("notes.txt", "colour: blue\n") << "no store magic number";
  QTest::newRow("damaged") << write("flipped.tvs", flipped) << "the checksum does not match";
  QTest::newRow("cut short") << write("short.tvs", saved.left(saved.size() / 2)) << "the data ends after";
  // Refused at once: a viewer that waited on it for a writer would never end.
  if (mkfifo(qPrintable(Fixture("pipe.tvs")), 0600) != 0) qFatal("cannot make a FIFO");
  QTest::newRow("a FIFO") << Fixture("pipe.tvs") << "not a regular file but a FIFO";
}

void StoreBrowserTest::UnloadableFileShowsTheLoadersError() {
  QFETCH(QString, path);
  QFETCH(QString, reason);
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  StoreBrowser* opened = nullptr;
  const QString standard_error = StandardErrorOf([&] {
    WithModal([&] { opened = kestrum::OpenStoreOrReport(path, nullptr, true); },
              [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                // A modal widget of another kind is closed so that the blocked call can return.
                // The captured texts then stay empty and the comparisons below fail, instead of
                // the test hanging. The comma expression merely gives the lambda a return of type
                // void.
                if (box == nullptr) return modal->close(), void();
                // Title, text and icon are copied while the box is up. The click on Ok ends it,
                // and the pointer must not be used after that.
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                box->button(QMessageBox::Ok)->click();
              });
  });
  QCOMPARE(opened, nullptr);
  QCOMPARE(title, kestrum::kOpenFailureTitle);
  QCOMPARE(icon, QMessageBox::Critical);
  QVERIFY2(text.startsWith(QStringLiteral("cannot open the store ") + path + QStringLiteral(": ")),
           qPrintable(text));
  QVERIFY2(text.contains(reason), qPrintable(text));
  // Standard error says the same, on one line.
  QCOMPARE(standard_error, QStringLiteral("kestrum: ") + text + QLatin1Char('\n'));
}

void StoreBrowserTest::FileErrorsGiveTheStatusTheLibrarysTableGivesTheirKind_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("kind");
  using tavelind::FileErrorKind;
  // The kind travels as an int, since the data table takes only types known to Qt's meta-type
  // system. The test casts it back.
  auto row = [](const char* name, const QString& path, FileErrorKind kind) {
    QTest::newRow(name) << path << static_cast<int>(kind);
  };
  QDir(dir_.path()).mkpath(QStringLiteral("a folder"));
  // Two links that point at each other, each given by a relative name and so resolved inside the
  // test's folder. Neither ever leads to a file.
  QFile::link(QStringLiteral("loop-b"), Fixture("loop-a"));
  QFile::link(QStringLiteral("loop-a"), Fixture("loop-b"));
  row("no such file", Fixture("absent.tvs"), FileErrorKind::kNotFound);
  // Here shop.tvs exists but is a file, so the path fails at a folder and not at its last part.
  // That must give a different kind from a missing file.
  row("a file as a folder", Fixture("shop.tvs") + QStringLiteral("/x.tvs"),
      FileErrorKind::kFolderNotFound);
  row("a name too long", Fixture("") + QString(300, QLatin1Char('n')), FileErrorKind::kNameTooLong);
  row("a loop of links", Fixture("loop-a"), FileErrorKind::kLoop);
  row("a folder", Fixture("a folder"), FileErrorKind::kIsFolder);
  // Up to the NUL the name is that of an existing store. Passed on as a C string it would be cut
  // there and open shop.tvs, so the name has to be refused as a whole.
  row("a name holding a NUL", Fixture("shop.tvs") + QChar(0) + QStringLiteral(".png"),
      FileErrorKind::kNameInvalid);
  // One half of a surrogate pair is no character and has no valid UTF-8 form, so it cannot be
  // turned into a file name.
  row("a lone surrogate", Fixture("") + QChar(0xD800), FileErrorKind::kNameInvalid);
  if (mkfifo(qPrintable(Fixture("kind.fifo")), 0600) != 0) qFatal("cannot make a FIFO");
  row("a FIFO", Fixture("kind.fifo"), FileErrorKind::kNotRegular);
}

// The viewer sees the status the automation face gives the error's kind,
// with the loader's description.
void StoreBrowserTest::FileErrorsGiveTheStatusTheLibrarysTableGivesTheirKind() {
  QFETCH(QString, path);
  QFETCH(int, kind);
  // The expected status is looked up in the library's table and not written out here, so the test
  // checks that both sides agree. A file is being opened, hence the column for reading.
  const HRESULT expected =
      tavelind::automation::FileErrorRowOf(static_cast<tavelind::FileErrorKind>(kind)).reading;
  try {
    kestrum::OpenStoreFile(path);
    QFAIL("opened");
  } catch (const kestrum::StoreOpenError& e) {
    QCOMPARE(static_cast<uint32_t>(e.status()), static_cast<uint32_t>(expected));
    // The reason must say more than the general words for the status: it has to be the loader's
    // own description, which starts with "cannot ".
    QVERIFY2(e.reason() != kestrum::StatusText(expected), qPrintable(e.reason()));
    QVERIFY2(e.reason().startsWith(QStringLiteral("cannot ")), qPrintable(e.reason()));
  }
}

// A status the table gives a file error is said in the viewer's words, not
// as a bare number.
void StoreBrowserTest::EveryFileErrorStatusHasTheViewersOwnWords() {
  // Pins down how a status without words of its own reads. If that form changed, the loop below
  // would look for a prefix that no longer occurs and pass without testing anything.
  const QString bare = kestrum::StatusText(static_cast<HRESULT>(0x8000FFFF));
  QVERIFY(bare.startsWith(QStringLiteral("error ")));
  for (const tavelind::automation::FileErrorRow& row : tavelind::automation::kFileErrorRows) {
    for (const HRESULT status : {row.reading, row.writing}) {
      const QString text = kestrum::StatusText(status);
      QVERIFY2(!text.startsWith(QStringLiteral("error ")), qPrintable(text));
    }
  }
}

void StoreBrowserTest::CommandLineWithAnUnloadableFileEndsOffscreen() {
  QProcess viewer;
  viewer.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  viewer.start(QStringLiteral(KESTRUM_PATH), {Fixture("absent.tvs")});
  QVERIFY(viewer.waitForStarted());
  // Without a screen nobody could dismiss a dialog, so a viewer that opened one would wait
  // forever. The limit of two minutes turns that into a failure, and the process is killed and
  // waited for first.
  if (!viewer.waitForFinished(120000)) {
    viewer.kill();
    viewer.waitForFinished();
    QFAIL("the viewer did not end by itself");
  }
  QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
  QCOMPARE(viewer.exitCode(), 1);
  const QString message = QString::fromUtf8(viewer.readAllStandardError());
  const QString prefix = QStringLiteral("kestrum: cannot open the store ") + Fixture("absent.tvs") + QStringLiteral(": ");
  const QStringList lines = message.split(QLatin1Char('\n'));
  // Looks through all the lines, because standard error may also carry messages from the platform
  // or from Qt before the viewer's own.
  QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(prefix); }),
           qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("No such file or directory")), qPrintable(message));
}

void StoreBrowserTest::CtrlOOpensTheChosenStore() {
  kestrum::frmclsKestrum window;
  window.Load();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QRect geometry = window.geometry();
  const QString path = Fixture("shop.tvs");
  QString asked;
  // The key press does not return until the file dialog has closed, since the dialog runs its own
  // event loop inside the shortcut's handler. The window to check therefore exists as soon as this
  // call is over.
  WithModal([&] { QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier); },
            [&](QWidget* modal) {
              auto* dialog = qobject_cast<QFileDialog*>(modal);
              if (dialog == nullptr) return modal->close(), void();
              asked = dialog->windowTitle();
              dialog->selectFile(path);
              static_cast<QDialog*>(dialog)->accept();  // public in QDialog
            });
  QCOMPARE(asked, QStringLiteral("Open a store"));
  // The store's window is found as a child of the main window, yet the checks below require it to
  // be a visible top-level window and not a part inside its parent.
  const QList<StoreBrowser*> browsers = window.findChildren<StoreBrowser*>();
  QCOMPARE(browsers.size(), 1);
  QCOMPARE(browsers[0]->path(), path);
  QVERIFY(browsers[0]->isVisible());
  QVERIFY(browsers[0]->isWindow());
  QCOMPARE(browsers[0]->windowTitle(), QStringLiteral("shop.tvs - Kestrum"));
  QCOMPARE(browsers[0]->Summary->text(),
           QStringLiteral("3 types, 4 objects, 15 properties. Cursor: type 1, object 2."));
  // The documentation window is as it was.
  QCOMPARE(window.geometry(), geometry);
  QCOMPARE(window.windowTitle(), kestrum::frmclsKestrum::kCaption);
  browsers[0]->close();
}

// Creates the application object before any test runs, which the widgets need. The class is
// declared in a source file and not in a header, so its generated meta-object code is included
// after it.
QTEST_MAIN(StoreBrowserTest)
#include "store_browser_test.moc"

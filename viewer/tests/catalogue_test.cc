// The documentation catalogue: its table, the order in which the fill
// procedure writes it, and what the viewer's two real stores hold after the
// window's Load.
#include <QCryptographicHash>
#include <QTest>
#include <vector>

#include "catalogue.h"
#include "frmclsKestrum.h"
#include "registered_library.h"

using kestrum::Catalogue;
using kestrum::CatalogueRow;

namespace {

// Property counts of the entries, type by type, as documented.
const std::vector<std::vector<int>> kStoreCounts = {{4, 4, 4, 4, 18, 4, 4}, {12, 12, 14, 15, 23, 23}};
// The outer index is the type less one, the inner the object less one, so this is 2 objects in
// type 1 and 5 in type 2. The two lists add up to 141 and 40 properties.
const std::vector<std::vector<int>> kObjectCounts = {{4, 4}, {7, 7, 6, 6, 6}};

// Scans the whole table and keeps its order. The pointers go into the table itself, so
// CatalogueRows must give a view of storage that outlives the call. An entry that does not exist
// gives an empty list.
std::vector<const CatalogueRow*> RowsOf(Catalogue which, int type, int object) {
  std::vector<const CatalogueRow*> rows;
  for (const CatalogueRow& row : kestrum::CatalogueRows())
    if (row.catalogue == which && row.type == type && row.object == object) rows.push_back(&row);
  return rows;
}

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

// A store and objects that only record what is called on them.
class FakeObject final : public _clsObject {
 public:
  // The log is borrowed and shared with the store, so calls on the store and on its objects land
  // in one sequence. The id, such as "2.3", tells the objects apart there.
  FakeObject(QStringList* log, QString id) : log_(log), id_(std::move(id)) {}
  // Indexed from 0, while the interface counts properties from 1.
  QStringList names, values;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs_; }
  // The count is copied first because the object, refs_ included, is gone after the delete.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // Sizes both lists with empty strings and drops what they held. It has to come before any name
  // or value, since the setters refuse an index beyond the size set here.
  HRESULT put_CurrentObjectPropertyCount(SHORT count) override {
    log_->append(QStringLiteral("%1 count %2").arg(id_).arg(count));
    names = values = QStringList(count, QString());
    return S_OK;
  }
  HRESULT get_CurrentObjectPropertyCount(SHORT* count) override {
    *count = static_cast<SHORT>(names.size());
    return S_OK;
  }
  // Logs before it checks, so a refused call shows in the log too. Only strings are taken, at
  // positions 1 to the count; position 1 goes to values[0].
  HRESULT SetPropertyValue(VARIANT value, SHORT index) override {
    log_->append(QStringLiteral("%1 value %2").arg(id_).arg(index));
    if (value.vt != VT_BSTR || index < 1 || index > values.size()) return E_INVALIDARG;
    values[index - 1] = QString::fromUtf16(value.bstrVal, SysStringLen(value.bstrVal));
    return S_OK;
  }
  HRESULT GetPropertyValue(SHORT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetPropertyName(BSTR name, SHORT index) override {
    log_->append(QStringLiteral("%1 name %2").arg(id_).arg(index));
    if (index < 1 || index > names.size()) return E_INVALIDARG;
    names[index - 1] = QString::fromUtf16(name, SysStringLen(name));
    return S_OK;
  }
  HRESULT GetPropertyName(SHORT, BSTR*) override { return E_NOTIMPL; }

 private:
  QStringList* log_;
  QString id_;
  // The first reference belongs to FakeStore::objects and is released in the store's destructor.
  ULONG refs_ = 1;
};

// AddNew makes an object and get_clsObject hands it out, the two store calls the expected log is
// built from. The other store calls return E_NOTIMPL and leave no trace in the log.
class FakeStore final : public _clsKestrum {
 public:
  explicit FakeStore(QStringList* log) : log_(log) {}
  ~FakeStore() {
    for (FakeObject* object : objects) object->Release();
  }
  std::vector<FakeObject*> objects;  // in the order created
  // Holds no reference of its own; the list above keeps the object alive. Null until the first
  // AddNew with an object position other than 0.
  FakeObject* current = nullptr;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Constant counts, because the store is a local variable of the test and must not delete itself
  // when a caller releases it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT get_ErrorCode(BYTE*) override { return E_NOTIMPL; }
  HRESULT get_TypeCount(SHORT*) override { return E_NOTIMPL; }
  HRESULT get_CurrentTypeObjectsCount(SHORT*) override { return E_NOTIMPL; }
  HRESULT get_CurrentTypeIndex(SHORT*) override { return E_NOTIMPL; }
  HRESULT get_CurrentObjectIndex(SHORT*) override { return E_NOTIMPL; }
  // Each fetch is logged, which makes visible whether the fill asks for the object again before
  // every name and value. The caller gets a reference of its own to release.
  HRESULT get_clsObject(_clsObject** object) override {
    log_->append(QStringLiteral("clsObject"));
    if (current == nullptr) return E_FAIL;
    current->AddRef();
    *object = current;
    return S_OK;
  }
  HRESULT putref_clsObject(_clsObject**) override { return E_NOTIMPL; }
  HRESULT AddNew(SHORT type, SHORT object, VARIANT_BOOL* ok) override {
    log_->append(QStringLiteral("AddNew %1 %2").arg(type).arg(object));
    // Position 0 adds only a type, so no object is made and the current one stays as it was.
    if (object != 0) {
      current = new FakeObject(log_, QStringLiteral("%1.%2").arg(type).arg(object));
      objects.push_back(current);
    }
    *ok = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT Choose(SHORT, SHORT, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete(SHORT, SHORT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Search(VARIANT, BSTR, SHORT, SHORT, SHORT, BSTR, VARIANT, BSTR, VARIANT, BSTR,
                 SHORT*) override {
    return E_NOTIMPL;
  }
  HRESULT Copy(SHORT, SHORT, SHORT, SHORT, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Move(SHORT, SHORT, SHORT, SHORT, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  QStringList* log_;
};

// Reads one entry back through the store's slots, after choosing it.
QStringList ReadEntry(_clsKestrum* store, int type, int object) {
  // An entry that cannot be chosen gives an empty list. The entries compared with the table have
  // at least four rows each, so that cannot pass for a match.
  VARIANT_BOOL ok = VARIANT_FALSE;
  VARIANT missing;
  VariantInit(&missing);
  // Automation's mark for an optional argument left out.
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  if (FAILED(store->Choose(type, object, missing, &ok)) || ok != VARIANT_TRUE) return {};
  automation::ComPtr<_clsObject> current = kestrum::CurrentObject(store);
  SHORT count = 0;
  kestrum::Check(current->get_CurrentObjectPropertyCount(&count), "count");
  QStringList pairs;
  for (SHORT i = 1; i <= count; ++i) {
    automation::UniqueBstr name;
    kestrum::Check(current->GetPropertyName(i, name.put()), "name");
    automation::UniqueVariant value;
    kestrum::Check(current->GetPropertyValue(i, value.put()), "value");
    // The extra item makes the list longer than the table's, so a value of another kind fails the
    // comparison even when its text is right.
    if (value.get().vt != VT_BSTR) pairs.append(QStringLiteral("not a string"));
    pairs.append(kestrum::ToQString(name.view()) + QChar(0x1F) + kestrum::ValueText(value.get()));
  }
  return pairs;
}

// Pairs have the same form as in ReadEntry, with a separator between name and value, so "ab" and
// "c" cannot equal "a" and "bc".
QStringList TableEntry(Catalogue which, int type, int object) {
  QStringList pairs;
  for (const CatalogueRow* row : RowsOf(which, type, object))
    pairs.append(Q(row->name) + QChar(0x1F) + Q(row->value));
  return pairs;
}

}  // namespace

class CatalogueTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void TableHoldsTheDocumentedEntries();
  void TextsAreExactToTheCodeUnit();
  void FillWritesTypesObjectsNamesAndValuesInOrder();
  void BothStoresReadBackAsTheTable_data();
  void BothStoresReadBackAsTheTable();
  void LastObjectOfTypeOne();
  void ValueTextOfEachKind_data();
  void ValueTextOfEachKind();

 private:
  // A member, so the private folders are in the environment before the first test function runs
  // and last until the final one ends.
  kestrum::testing::PrivateRegistry registry_;
};

// Qt Test runs this once before the other functions and skips them if it fails, so no window looks
// for a class that was not registered.
void CatalogueTest::initTestCase() {
  QVERIFY(registry_.valid());
  const QString error = kestrum::testing::RegisterLibraryFile(QStringLiteral(TAVELIND_LIBRARY_PATH));
  QVERIFY2(error.isEmpty(), qPrintable(error));
}

void CatalogueTest::TableHoldsTheDocumentedEntries() {
  const auto rows = kestrum::CatalogueRows();
  // 141 rows for the store catalogue and 40 for the object catalogue.
  QCOMPARE(rows.size(), std::size_t{181});
  for (auto [which, counts] : {std::pair{Catalogue::kStore, kStoreCounts},
                               std::pair{Catalogue::kObject, kObjectCounts}}) {
    for (int t = 1; t <= 2; ++t) {
      const auto& expected = counts[t - 1];
      for (int k = 1; k <= int(expected.size()); ++k) {
        const auto entry = RowsOf(which, t, k);
        QCOMPARE(int(entry.size()), expected[k - 1]);
        for (int i = 0; i < int(entry.size()); ++i) QCOMPARE(int(entry[i]->property), i + 1);
        // The entry's offset in the table, found by subtracting pointers; this holds only while
        // rows and RowsOf look at the same array.
        const std::size_t first = std::size_t(entry.front() - rows.data());
        QCOMPARE(int(kestrum::EntryPropertyCount(rows, first)), expected[k - 1]);
        // Property entries begin with their name, method entries likewise.
        QCOMPARE(Q(entry.front()->name), t == 1 ? QStringLiteral("属性名称") : QStringLiteral("方法名称"));
      }
      // One position past the last object must be empty, or the table would hold more entries than
      // the counts list.
      QVERIFY(RowsOf(which, t, int(expected.size()) + 1).empty());
    }
  }
}

void CatalogueTest::TextsAreExactToTheCodeUnit() {
  // A digest of every name and value, in order, taken from the documentation
  // itself: a changed space or a half-width comma anywhere changes it.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const CatalogueRow& row : kestrum::CatalogueRows()) {
    // Both separators are hashed, so text moved from a name to its value, or into the next row,
    // also changes the digest.
    const QString item = Q(row.name) + QChar(0x1F) + Q(row.value) + QChar(0x1E);
    // Two bytes for each UTF-16 unit, in the machine's own byte order, on which the digest
    // therefore depends.
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(item.utf16()), item.size() * 2));
  }
  QCOMPARE(hash.result().toHex(),
           QByteArray("1291bb1320ae14a95e8175c219833b45e79020283dac32f843f7378ce3a12cc8"));

  const auto add_new = RowsOf(Catalogue::kStore, 2, 1);
  QCOMPARE(Q(add_new[8]->value), QStringLiteral("AddNew 0，0        在最后添加对象类型"));
  // "AddNew 0，0" takes ten units, so the run of eight spaces starts at index 10.
  QCOMPARE(Q(add_new[8]->value).mid(10, 8), QString(8, QLatin1Char(' ')));
  QCOMPARE(Q(RowsOf(Catalogue::kStore, 1, 5)[17]->name), QStringLiteral("错误ID（0x0E）"));
  QCOMPARE(Q(RowsOf(Catalogue::kStore, 2, 5)[10]->value).count(QChar(0xFF0B)), 2);  // ＋
}

void CatalogueTest::FillWritesTypesObjectsNamesAndValuesInOrder() {
  for (auto [which, counts] : {std::pair{Catalogue::kStore, kStoreCounts},
                               std::pair{Catalogue::kObject, kObjectCounts}}) {
    QStringList log;
    FakeStore store(&log);
    kestrum::FillCatalogue(which, &store);

    // For the store catalogue this begins AddNew 1 0, AddNew 1 1, clsObject, 1.1 count 4,
    // clsObject, 1.1 name 1, clsObject, 1.1 value 1.
    QStringList expected;
    for (int t = 1; t <= 2; ++t) {
      expected << QStringLiteral("AddNew %1 0").arg(t);
      for (int k = 1; k <= int(counts[t - 1].size()); ++k) {
        const QString id = QStringLiteral("%1.%2").arg(t).arg(k);
        expected << QStringLiteral("AddNew %1 %2").arg(t).arg(k) << QStringLiteral("clsObject")
                 << id + QStringLiteral(" count %1").arg(counts[t - 1][k - 1]);
        for (int i = 1; i <= counts[t - 1][k - 1]; ++i)
          expected << QStringLiteral("clsObject") << id + QStringLiteral(" name %1").arg(i)
                   << QStringLiteral("clsObject") << id + QStringLiteral(" value %1").arg(i);
      }
    }
    // Compared before the contents: a mismatch ends the test here, so the loop below can rely on
    // one object for each entry.
    QCOMPARE(log, expected);

    // Runs on across both types, in order of creation: in the store catalogue, object 1 of type 2
    // is at index 7.
    int index = 0;
    for (int t = 1; t <= 2; ++t)
      for (int k = 1; k <= int(counts[t - 1].size()); ++k, ++index) {
        QStringList pairs;
        for (int i = 0; i < store.objects[index]->names.size(); ++i)
          pairs << store.objects[index]->names[i] + QChar(0x1F) + store.objects[index]->values[i];
        QCOMPARE(pairs, TableEntry(which, t, k));
      }
  }
}

void CatalogueTest::BothStoresReadBackAsTheTable_data() {
  QTest::addColumn<int>("which");
  QTest::newRow("StoreCatalogue") << int(Catalogue::kStore);
  QTest::newRow("ObjectCatalogue") << int(Catalogue::kObject);
}

void CatalogueTest::BothStoresReadBackAsTheTable() {
  QFETCH(int, which);
  // Made before the window, so it also catches a message box shown while the window is built or
  // loaded.
  kestrum::testing::BoxRecorder boxes;
  kestrum::frmclsKestrum window;
  // Neither store exists before Load, so what is read back below was put there by Load.
  QVERIFY(!window.StoreCatalogue.created() && !window.ObjectCatalogue.created());
  window.Load();
  _clsKestrum* store = Catalogue(which) == Catalogue::kStore ? window.StoreCatalogue.get()
                                                              : window.ObjectCatalogue.get();
  const auto& counts = Catalogue(which) == Catalogue::kStore ? kStoreCounts : kObjectCounts;

  SHORT types = 0;
  QCOMPARE(store->get_TypeCount(&types), S_OK);
  QCOMPARE(int(types), 2);
  int objects = 0;
  for (int t = 1; t <= 2; ++t)
    for (int k = 1; k <= int(counts[t - 1].size()); ++k, ++objects)
      QCOMPARE(ReadEntry(store, t, k), TableEntry(Catalogue(which), t, k));
  QCOMPARE(objects, Catalogue(which) == Catalogue::kStore ? 13 : 7);

  // Starts at a value other than 0, so a call that succeeds without writing the code fails the
  // check.
  BYTE code = 0xFF;
  QCOMPARE(store->get_ErrorCode(&code), S_OK);
  QCOMPARE(int(code), 0);
  QCOMPARE(boxes.texts(), QStringList());
}

void CatalogueTest::LastObjectOfTypeOne() {
  kestrum::frmclsKestrum window;
  window.Load();
  // Asks for object 0 where the entries count from 1. Using value(0) turns an empty list into an
  // empty string, so a failed choice shows as a mismatch.
  QCOMPARE(ReadEntry(window.StoreCatalogue.get(), 1, 0).value(0),
           QStringLiteral("属性名称") + QChar(0x1F) + QStringLiteral("ObjectsTypeCollection属性"));
  QCOMPARE(ReadEntry(window.ObjectCatalogue.get(), 1, 0).value(0),
           QStringLiteral("属性名称") + QChar(0x1F) + QStringLiteral("CurrentObjectProperty属性"));
}

void CatalogueTest::ValueTextOfEachKind_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("text");
  QTest::newRow("Empty") << int(VT_EMPTY) << QString();
  QTest::newRow("Null") << int(VT_NULL) << QString();
  QTest::newRow("string, spaces kept") << int(VT_BSTR) << QStringLiteral("  名 ：x  ");
  QTest::newRow("Integer") << int(VT_I2) << QStringLiteral("-7");
  QTest::newRow("Boolean") << int(VT_BOOL) << QStringLiteral("True");
  QTest::newRow("Double") << int(VT_R8) << QStringLiteral("1.5");
}

void CatalogueTest::ValueTextOfEachKind() {
  QFETCH(int, kind);
  QFETCH(QString, text);
  automation::UniqueVariant value;
  VARIANT* raw = value.put();
  // The text column serves as both input and expected result for a string, which shows that outer
  // spaces survive. SysAllocString copies it, so the variant does not point into the QString.
  if (kind == VT_BSTR) {
    raw->vt = VT_BSTR;
    raw->bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(text.utf16()));
  } else {
    // Empty and Null carry no data, so the tag alone is enough. For the others the tag must match
    // the member written below.
    raw->vt = VARTYPE(kind);
    if (kind == VT_I2) raw->iVal = -7;
    if (kind == VT_BOOL) raw->boolVal = VARIANT_TRUE;
    if (kind == VT_R8) raw->dblVal = 1.5;
  }
  QCOMPARE(kestrum::ValueText(value.get()), text);
}

// With Qt Widgets in use this main creates a QApplication before the test object, which the
// windows built in the tests need.
QTEST_MAIN(CatalogueTest)
#include "catalogue_test.moc"

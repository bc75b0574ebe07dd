/*
 * Shows a saved store as a tree of types, objects and properties, and steps through it with the
 * store's own Search. The constructor builds the widgets, reads the store into a snapshot and has
 * Fill turn that into rows. Searches then run on the live store, and a hit's positions are turned
 * back into a row by child index. The selected row is the search's only memory of where it stands:
 * FindNext continues from it, and clearing it starts over. OpenStoreOrReport opens the file and
 * reports a failure to do so.
 */
#include "store_browser.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "store_file.h"

namespace kestrum {

namespace {

// Where each row stands, kept in the row: type, object, property (0 where
// the row is not one).
constexpr int kTypeRole = Qt::UserRole;
constexpr int kObjectRole = Qt::UserRole + 1;
constexpr int kPropertyRole = Qt::UserRole + 2;

// Past this many rows only the types are expanded at first.
constexpr int kExpandedRows = 5000;
// The largest SHORT, the type in which Search passes positions to the store; one more would not
// fit.
constexpr int kLargestPosition = 32767;
// In pixels.
constexpr int kWidestValue = 320;

// The values are indexes into SearchKind, so their order must match the items added to that box.
enum SearchKindIndex { kString, kNumber, kBoolean };

QString Counted(int count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}

// A negative count is shown as it is, apart from the plain "0 properties" of an object that has
// none.
QString PropertyCountText(int count) {
  if (count < 0) return QStringLiteral("no properties (count %1)").arg(count);
  return Counted(count, "property", "properties");
}

// The three positions are kept in the first column's data, whatever text the row shows;
// SelectedProperty reads them back from there.
QTreeWidgetItem* NewRow(const QStringList& texts, int type, int object, int property) {
  auto* row = new QTreeWidgetItem(texts);
  row->setData(StoreBrowser::kPosition, kTypeRole, type);
  row->setData(StoreBrowser::kPosition, kObjectRole, object);
  row->setData(StoreBrowser::kPosition, kPropertyRole, property);
  return row;
}

// Rows are added in list order, and PropertyItem later takes child number position - 1, so the
// list has to run from position 1 without gaps.
void AddProperties(QTreeWidgetItem* parent, const ObjectRow& object, int type) {
  for (const PropertyRow& p : object.properties)
    parent->addChild(NewRow({QString::number(p.position), p.name, p.value, p.kind}, type,
                            object.position, p.position));
}

// The mark goes in the Kind column, which Fill leaves empty on object rows.
void MarkCursor(QTreeWidgetItem* row) {
  row->setText(StoreBrowser::kKind, StoreBrowser::kCursorMark);
  for (int column = 0; column < row->columnCount(); ++column) {
    QFont bold = row->font(column);
    bold.setBold(true);
    row->setFont(column, bold);
  }
}

// The search box's value as the kind chosen; none when the text is not one.
std::optional<automation::UniqueVariant> SearchItem(int kind, const QString& text) {
  automation::UniqueVariant item;
  VARIANT* raw = nullptr;
  switch (kind) {
    case kNumber: {
      bool ok = false;
      // The C locale comes first, so that 1.5 reads the same on any desktop; the user's own number
      // format is tried only when that fails.
      double number = QLocale::c().toDouble(text.trimmed(), &ok);
      if (!ok) number = QLocale::system().toDouble(text.trimmed(), &ok);
      if (!ok) return std::nullopt;
      raw = item.put();
      raw->vt = VT_R8;
      raw->dblVal = number;
      return item;
    }
    case kBoolean: {
      const QString word = text.trimmed();
      const bool is_true = word.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
      // Case and surrounding blanks do not matter, but other words, such as yes or 1, are refused
      // rather than taken as False.
      if (!is_true && word.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
      raw = item.put();
      raw->vt = VT_BOOL;
      raw->boolVal = is_true ? VARIANT_TRUE : VARIANT_FALSE;
      return item;
    }
    // A string is searched for exactly as typed: its blanks are kept, and it can never be refused.
    default:
      return automation::UniqueVariant::String({reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size())});
  }
}

// The length is passed along with the characters, so the text is not cut at an embedded zero.
automation::UniqueBstr BstrOf(const QString& text) {
  return automation::UniqueBstr({reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())});
}

// Two status codes mean a type mismatch, and both get an explanation, since a value unlike the
// item anywhere on the walk can stop a search; other codes get the general text.
QString SearchFailureText(HRESULT status) {
  if (status == CTL_E_TYPEMISMATCH || status == DISP_E_TYPEMISMATCH)
    return QStringLiteral(
               "a property on the way holds a value that cannot be compared with the item "
               "(type mismatch, %1)")
        .arg(QString::asprintf("0x%08X", static_cast<unsigned>(status)));
  return StatusText(status);
}

}  // namespace

const QString StoreBrowser::kCursorMark = QStringLiteral("◀ cursor");
const QString kOpenFailureTitle = QStringLiteral("Kestrum");

StoreBrowser::StoreBrowser(automation::ComPtr<_clsKestrum2> store, const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(std::move(store)), path_(path) {
  setObjectName(QStringLiteral("StoreBrowser"));
  // Closing the window deletes it, so a browser has to be made with new, and a pointer to it must
  // not be used after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  // The documentation window alone keeps the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("%1 - Kestrum").arg(QFileInfo(path).fileName()));

  Summary = new QLabel(this);
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

  Tree = new QTreeWidget(this);
  Tree->setObjectName(QStringLiteral("Tree"));
  Tree->setColumnCount(4);
  Tree->setHeaderLabels({QStringLiteral("Position"), QStringLiteral("Name"),
                         QStringLiteral("Value"), QStringLiteral("Kind")});
  Tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // Lets the tree measure one row instead of all of them, which matters with thousands.
  Tree->setUniformRowHeights(true);
  Tree->setAlternatingRowColors(true);

  SearchValue = new QLineEdit(this);
  SearchValue->setObjectName(QStringLiteral("SearchValue"));
  SearchValue->setPlaceholderText(QStringLiteral("value"));
  SearchKind = new QComboBox(this);
  SearchKind->setObjectName(QStringLiteral("SearchKind"));
  SearchKind->addItems({QStringLiteral("String"), QStringLiteral("Number"), QStringLiteral("Boolean")});
  SearchName = new QLineEdit(this);
  SearchName->setObjectName(QStringLiteral("SearchName"));
  SearchName->setPlaceholderText(QStringLiteral("any property name"));
  SearchDirection = new QComboBox(this);
  SearchDirection->setObjectName(QStringLiteral("SearchDirection"));
  SearchDirection->addItems({QStringLiteral("Down"), QStringLiteral("Up")});
  FindButton = new QPushButton(QStringLiteral("Find Next"), this);
  FindButton->setObjectName(QStringLiteral("FindButton"));
  SearchStatus = new QLabel(this);
  SearchStatus->setObjectName(QStringLiteral("SearchStatus"));

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("Find"), this));
  search->addWidget(SearchValue, 2);
  search->addWidget(SearchKind);
  search->addWidget(new QLabel(QStringLiteral("in"), this));
  search->addWidget(SearchName, 1);
  search->addWidget(SearchDirection);
  search->addWidget(FindButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Summary);
  layout->addWidget(Tree, 1);
  layout->addLayout(search);
  layout->addWidget(SearchStatus);

  connect(FindButton, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(SearchValue, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  connect(SearchName, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  // Owned by the window as its child, like the widgets above, so nothing has to delete it.
  new QShortcut(QKeySequence::FindNext, this, [this] { FindNext(); });
  new QShortcut(QKeySequence::Find, this, [this] {
    SearchValue->setFocus();
    SearchValue->selectAll();
  });

  // Read once, before Fill, which works only from the snapshot. Later searches move the store's
  // cursor but do not refill the tree, so the cursor mark and the summary keep telling where the
  // cursor was when the store was opened.
  snapshot_ = ReadStore(store_.get());
  Fill();
  resize(760, 520);
}

StoreBrowser::~StoreBrowser() = default;

void StoreBrowser::Fill() {
  const CursorState& cursor = snapshot_.cursor;
  // Counts objects and their properties but not the type rows: an object with six properties adds
  // seven.
  int rows = 0;
  for (const TypeRow& type : snapshot_.types) {
    QTreeWidgetItem* type_row = NewRow(
        {QStringLiteral("Type %1").arg(type.position), QString(),
         Counted(static_cast<int>(type.objects.size()), "object", "objects") +
             QStringLiteral(", ") + PropertyCountText(type.PropertyCount()),
         QString()},
        type.position, 0, 0);
    for (const ObjectRow& object : type.objects) {
      QTreeWidgetItem* object_row =
          NewRow({QStringLiteral("Object %1").arg(object.position), QString(),
                  PropertyCountText(object.property_count), QString()},
                 type.position, object.position, 0);
      // Positions are compared only when the cursor is in a type; otherwise at_type and at_object
      // say nothing about a row.
      if (cursor.where == CursorState::Where::kInType && cursor.at_type == type.position &&
          cursor.at_object == object.position)
        MarkCursor(object_row);
      AddProperties(object_row, object, type.position);
      rows += 1 + static_cast<int>(object.properties.size());
      type_row->addChild(object_row);
    }
    Tree->addTopLevelItem(type_row);
  }
  // The detached object comes after all the types, so that type n stays top-level item n - 1 for
  // TypeItem. Its rows carry type 0, which SelectedProperty refuses: a search cannot continue from
  // an object outside the types.
  if (cursor.detached) {
    detached_item_ = NewRow({QStringLiteral("Current object"), QStringLiteral("(in no type)"),
                             PropertyCountText(cursor.detached->property_count), QString()},
                            0, 0, 0);
    MarkCursor(detached_item_);
    AddProperties(detached_item_, *cursor.detached, 0);
    Tree->addTopLevelItem(detached_item_);
  }
  if (rows <= kExpandedRows) Tree->expandAll();
  // Opened even in a large store, where the objects stay folded, because nothing else in the tree
  // shows the current object.
  if (detached_item_ != nullptr) detached_item_->setExpanded(true);
  for (int column : {kPosition, kName, kValue, kKind}) Tree->resizeColumnToContents(column);
  // A long value is cut rather than pushing the kinds out of sight.
  Tree->setColumnWidth(kValue, std::min(Tree->columnWidth(kValue), kWidestValue));

  QString where;
  switch (cursor.where) {
    case CursorState::Where::kInType:
      where = QStringLiteral("type %1, object %2").arg(cursor.at_type).arg(cursor.at_object);
      break;
    case CursorState::Where::kInNoType:
      where = QStringLiteral("an object in no type");
      // An object in no type may still come with a type index; 0 or less adds nothing to the text.
      if (cursor.type_index > 0) where += QStringLiteral(" (type %1)").arg(cursor.type_index);
      break;
    case CursorState::Where::kNone: where = QStringLiteral("none"); break;
  }
  Summary->setText(
      QStringLiteral("%1, %2, %3. Cursor: %4.")
          .arg(Counted(static_cast<int>(snapshot_.types.size()), "type", "types"),
               Counted(snapshot_.ObjectCount(), "object", "objects"),
               Counted(snapshot_.PropertyCount(), "property", "properties"), where));
}

QTreeWidgetItem* StoreBrowser::TypeItem(int type) const {
  // Checked against the snapshot and not the tree's row count, which would let the detached
  // object's row pass as one more type.
  if (type < 1 || type > static_cast<int>(snapshot_.types.size())) return nullptr;
  return Tree->topLevelItem(type - 1);
}

// A type out of range comes back as null from TypeItem and is passed on, as PropertyItem does in
// turn, so callers need only one check at the end.
QTreeWidgetItem* StoreBrowser::ObjectItem(int type, int object) const {
  QTreeWidgetItem* row = TypeItem(type);
  return row == nullptr || object < 1 || object > row->childCount() ? nullptr
                                                                    : row->child(object - 1);
}

QTreeWidgetItem* StoreBrowser::PropertyItem(int type, int object, int property) const {
  QTreeWidgetItem* row = ObjectItem(type, object);
  return row == nullptr || property < 1 || property > row->childCount() ? nullptr
                                                                        : row->child(property - 1);
}

std::optional<StoreBrowser::Position> StoreBrowser::SelectedProperty() const {
  const QList<QTreeWidgetItem*> selected = Tree->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  const QTreeWidgetItem* row = selected.first();
  const Position at{row->data(kPosition, kTypeRole).toInt(),
                    row->data(kPosition, kObjectRole).toInt(),
                    row->data(kPosition, kPropertyRole).toInt()};
  // Type and object rows hold 0 for what they are not, so selecting one gives no position and the
  // next search starts from the far end, just as with no selection.
  if (at.type < 1 || at.object < 1 || at.property < 1) return std::nullopt;
  return at;
}

// Makes one call to the store's Search and returns where it hit, or nothing; a failing status is
// thrown by Check. The positions must fit a SHORT, which FindNext sees to before it adds 1.
std::optional<StoreBrowser::Position> StoreBrowser::Search(const VARIANT& item, BSTR name,
                                                           BSTR direction, int type, int object,
                                                           int property) {
  const automation::UniqueVariant missing = automation::UniqueVariant::Missing();
  const automation::UniqueBstr none(u"");
  SHORT found = 0;
  Check(store_->Search(item, name, static_cast<SHORT>(type), static_cast<SHORT>(object),
                       static_cast<SHORT>(property), direction, missing.get(), none.get(),
                       missing.get(), none.get(), &found),
        "clsKestrum.Search");
  // The result is the property's position alone.
  if (found <= 0) return std::nullopt;
  SHORT at_type = 0, at_object = 0;
  // A hit leaves the store's cursor on the object found, so its type and object are read from
  // there, before another call can move it.
  Check(store_->get_CurrentTypeIndex(&at_type), "clsKestrum.CurrentTypeIndex");
  Check(store_->get_CurrentObjectIndex(&at_object), "clsKestrum.CurrentObjectIndex");
  return Position{at_type, at_object, found};
}

// Moves the selection to the next match in the chosen direction and returns true only when a row
// was selected. Bad input and a failing store leave the selection alone, so the user can correct
// the search and go on from the same place; running out of matches clears it.
bool StoreBrowser::FindNext() {
  const std::optional<automation::UniqueVariant> item = SearchItem(SearchKind->currentIndex(), SearchValue->text());
  if (!item) {
    // Only the number and Boolean kinds can be refused, so anything other than Boolean here is a
    // number.
    SearchStatus->setText(SearchKind->currentIndex() == kBoolean
                              ? QStringLiteral("A Boolean is True or False.")
                              : QStringLiteral("\"%1\" is not a number.").arg(SearchValue->text()));
    return false;
  }
  const bool up = SearchDirection->currentIndex() == 1;
  const automation::UniqueBstr name = BstrOf(SearchName->text());
  const automation::UniqueBstr direction(up ? u"Up" : u"Down");

  // The store's Search applies its starting positions to every type and
  // object it walks, so continuing after a hit takes up to three walks: the
  // rest of the object, the rest of its type, the types beyond. A walk that
  // hits beyond its part is passed over: the next walk covers that part.
  enum class Within { kObject, kType, kStore };
  // Where a walk starts, and the part of the store in which its hit counts.
  struct Walk {
    int type, object, property;
    Within within;
  };
  std::vector<Walk> walks;
  const std::optional<Position> from = SelectedProperty();
  if (!from) {
    // With nothing selected one walk covers the whole store: down from the first property of the
    // first object, or up from the last, which 0 stands for.
    walks.push_back(up ? Walk{0, 0, 0, Within::kStore} : Walk{1, 1, 1, Within::kStore});
  } else if (!up) {
    // Down from type 2, object 3, property 1, the walks start at 2,3,2, then 2,4,1, then 3,1,1. A
    // part is left out when its start would pass the largest position.
    if (from->property < kLargestPosition)
      walks.push_back({from->type, from->object, from->property + 1, Within::kObject});
    if (from->object < kLargestPosition)
      walks.push_back({from->type, from->object + 1, 1, Within::kType});
    if (from->type < kLargestPosition) walks.push_back({from->type + 1, 1, 1, Within::kStore});
  } else {
    // Upward, a start of 0 means the last one: each walk starts at 1 or more.
    if (from->property > 1)
      walks.push_back({from->type, from->object, from->property - 1, Within::kObject});
    // Up from type 2, object 3, property 1, nothing is left in the object, so the walks start at
    // 2,2,0 and then 1,0,0. Starting the first part at property 0 would go back to the object's
    // end and find the selection again.
    if (from->object > 1) walks.push_back({from->type, from->object - 1, 0, Within::kType});
    if (from->type > 1) walks.push_back({from->type - 1, 0, 0, Within::kStore});
  }

  try {
    for (const Walk& walk : walks) {
      // The walks run from the nearest part to the farthest, so the first hit accepted is the next
      // match.
      const std::optional<Position> hit =
          Search(item->get(), name.get(), direction.get(), walk.type, walk.object, walk.property);
      if (!hit) continue;
      // Take the walk from 2,3,2 hitting 2,4,2: it began at property 2 in object 4 as well, so it
      // may have missed a match at 2,4,1. The hit is outside the object and is dropped, and the
      // walk from 2,4,1 searches that object in full.
      const bool inside = walk.within == Within::kStore ||
                          (hit->type == walk.type &&
                           (walk.within == Within::kType || hit->object == walk.object));
      if (!inside) continue;
      QTreeWidgetItem* row = PropertyItem(hit->type, hit->object, hit->property);
      // The store hit something the snapshot has no row for. It cannot be selected, so the search
      // ends as if nothing was found.
      if (row == nullptr) break;
      // Selecting the row is what makes the next FindNext go on from this hit.
      Tree->setCurrentItem(row);
      Tree->scrollToItem(row);
      SearchStatus->setText(QStringLiteral("Found in type %1, object %2, property %3.")
                                .arg(hit->type)
                                .arg(hit->object)
                                .arg(hit->property));
      return true;
    }
  } catch (const AutomationError& error) {
    SearchStatus->setText(QStringLiteral("The store's Search failed: ") +
                          SearchFailureText(error.status()) + QLatin1Char('.'));
    return false;
  }
  // With the selection gone, the next search starts from the far end, so pressing the button again
  // goes round the store.
  Tree->clearSelection();
  SearchStatus->setText(
      !from ? QStringLiteral("Not found.")
            : up ? QStringLiteral("No match above the selection; the next search starts at the end.")
                 : QStringLiteral("No match below the selection; the next search starts at the "
                                  "beginning."));
  return false;
}

// Returns the shown browser, or null once the failure has been reported. The browser deletes
// itself when closed, so the caller need not keep the pointer; a caller that never closes it may
// own it instead.
StoreBrowser* OpenStoreOrReport(const QString& path, QWidget* parent, bool dialog) {
  QString message;
  try {
    // Opening the file, reading the store and filling the tree all happen in this expression, so a
    // failure in any of them reaches the handlers before a window is shown.
    auto* browser = new StoreBrowser(OpenStoreFile(path), path, parent);
    browser->show();
    return browser;
  } catch (const StoreOpenError& error) {
    message = QString::fromUtf8(error.what());
  } catch (const std::exception& error) {
    // A general exception does not say which store it concerns, so the path is added here; a
    // StoreOpenError's text is used as it comes.
    message = QStringLiteral("cannot show the store %1: %2").arg(path, QString::fromUtf8(error.what()));
  }
  std::fprintf(stderr, "kestrum: %s\n", message.toUtf8().constData());
  if (dialog) {
    QMessageBox box(QMessageBox::Critical, kOpenFailureTitle, message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("StoreOpenErrorBox"));
    // Without this Qt guesses the format, and a path that looks like markup could be rendered
    // instead of shown.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  return nullptr;
}

}  // namespace kestrum

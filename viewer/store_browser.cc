/*
 * Shows a store file as a tree of types, objects and properties, searches it and reloads it when
 * the file changes. Fill builds the tree from a snapshot in position order, which is how TypeItem,
 * ObjectItem and PropertyItem find rows by index. FindNext and ContinuePastStop plan walks,
 * RunWalks passes them to the store's own Search, and a hit becomes the selected row, where the
 * next search starts. File signals pass through a settling timer to Reload, which replaces store,
 * snapshot and tree together. OpenStoreOrReport creates and places the window.
 */
#include "store_browser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

#include <sys/stat.h>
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
// A value row's text, whole, and whether it is a marker rather than text.
constexpr int kTextRole = Qt::UserRole + 3;
constexpr int kMarkerRole = Qt::UserRole + 4;

// Past this many rows only the types are expanded at first.
constexpr int kExpandedRows = 5000;
// The store takes positions as SHORT, so a search may not start past this. FindNext and
// ContinuePastStop check against it before they add 1.
constexpr int kLargestPosition = 32767;
// A cell shows a value's first line up to this many characters; a tooltip
// up to the second figure, the detail pane all of it.
constexpr int kCellCharacters = 200;
constexpr int kTooltipCharacters = 2000;
// Each store window opens this much below and right of the one before.
constexpr int kCascadeStep = 32;

// The context of the window's texts in the catalogues.
class Text {
  Q_DECLARE_TR_FUNCTIONS(StoreBrowser)
};

// The order matches the entries of the SearchKind box, whose current index is compared with these
// values.
enum SearchKindIndex { kString, kNumber, kBoolean };

// `count` by `text`, one marked with QT_TRANSLATE_N_NOOP: its plural form
// from the catalogue, or the English singular or plural where none has it.
QString Counted(const char* text, int count, const char* one, const char* many) {
  QString translated = Text::tr(text, nullptr, count);
  // Without a translation, tr returns the source text with just the number put in. Equality with
  // that means no plural form exists: for a count of 1, "1 type(s)" comes back and "1 type" is
  // built instead.
  if (translated != QString::fromUtf8(text).replace(QStringLiteral("%n"), QString::number(count)))
    return translated;
  return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}

QString TypeCountText(int count) {
  return Counted(QT_TRANSLATE_N_NOOP("StoreBrowser", "%n type(s)"), count, "type", "types");
}

QString ObjectCountText(int count) {
  return Counted(QT_TRANSLATE_N_NOOP("StoreBrowser", "%n object(s)"), count, "object", "objects");
}

QString PropertyCountText(int count) {
  // A negative count is shown as it stands, because a plural form would make no sense for it.
  if (count < 0) return Text::tr("no properties (count %1)").arg(count);
  return Counted(QT_TRANSLATE_N_NOOP("StoreBrowser", "%n property(s)"), count, "property",
                 "properties");
}

// The new row belongs to no tree yet; the caller adds it to a parent or to the tree, which then
// owns it. The three positions are what SelectedProperty reads back.
QTreeWidgetItem* NewRow(const QStringList& texts, int type, int object, int property) {
  auto* row = new QTreeWidgetItem(texts);
  row->setData(StoreBrowser::kPosition, kTypeRole, type);
  row->setData(StoreBrowser::kPosition, kObjectRole, object);
  row->setData(StoreBrowser::kPosition, kPropertyRole, property);
  return row;
}

// A value as a cell shows it: its first line, cut to a width a row can show.
QString CellText(const QString& value, bool* cut) {
  const qsizetype line_end = value.indexOf(QLatin1Char('\n'));
  QString shown = line_end < 0 ? value : value.left(line_end);
  if (shown.endsWith(QLatin1Char('\r'))) shown.chop(1);
  // The first line is taken before the limit is applied, so a short first line of a long text
  // still counts as cut. Even "a" followed by a line break does: one character is shown out of
  // two, so the ellipsis tells that more follows.
  if (shown.size() > kCellCharacters) shown.truncate(kCellCharacters);
  *cut = shown.size() != value.size();
  return *cut ? shown + QStringLiteral(" …") : shown;
}

// Builds the row for a property and, by calling itself, the rows for its array elements. Elements
// carry the type, object and property of the array they belong to, so a search started from a
// selected element goes on from its property.
QTreeWidgetItem* ValueRow(const PropertyRow& p, int type, int object, int property) {
  bool cut = false;
  const QString cell = p.marker ? p.value : CellText(p.value, &cut);
  QTreeWidgetItem* row = NewRow({QString::number(p.position), p.name, cell, p.kind}, type, object,
                                property);
  // The whole text is kept beside the shortened cell, so that ValueOf can give the detail pane and
  // the clipboard the full value.
  row->setData(StoreBrowser::kValue, kTextRole, p.Text());
  row->setData(StoreBrowser::kValue, kMarkerRole, p.marker);
  if (p.marker) {
    // Greyed, so that no text a value holds is mistaken for it.
    row->setForeground(StoreBrowser::kValue, QPalette().brush(QPalette::Disabled, QPalette::Text));
    QFont italic = row->font(StoreBrowser::kValue);
    italic.setItalic(true);
    row->setFont(StoreBrowser::kValue, italic);
  }
  if (cut) {
    QString tip = p.value.left(kTooltipCharacters);
    if (p.value.size() > kTooltipCharacters)
      tip += Text::tr("\n… (%1 characters: the pane below shows them all)").arg(p.value.size());
    row->setToolTip(StoreBrowser::kValue, tip);
  }
  for (const PropertyRow& element : p.elements)
    row->addChild(ValueRow(element, type, object, property));
  // This row gets no kTextRole, so ValueOf falls back to the text it shows.
  if (p.elements_left_out > 0)
    row->addChild(
        NewRow({QString(), QString(),
                Text::tr("… %n more element(s) not shown", nullptr, p.elements_left_out), QString()},
               type, object, property));
  return row;
}

void AddProperties(QTreeWidgetItem* parent, const ObjectRow& object, int type) {
  for (const PropertyRow& p : object.properties)
    parent->addChild(ValueRow(p, type, object.position, p.position));
}

// The file's identity and content stamp: a save that renames over it
// changes the inode, one in place the size or the time.
QString FileStamp(const QString& path) {
  struct stat status {};
  // An empty stamp means the file cannot be examined at the moment, for instance between its
  // removal and the rename that replaces it. FileMayHaveChanged waits in that case.
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return QString();
  return QStringLiteral("%1:%2:%3.%4:%5")
      .arg(status.st_ino)
      .arg(status.st_size)
      .arg(status.st_mtim.tv_sec)
      .arg(status.st_mtim.tv_nsec)
      .arg(status.st_ctim.tv_nsec);
}

// The path from the top of the tree to `row`, as child indices.
std::vector<int> PathOf(const QTreeWidgetItem* row) {
  std::vector<int> path;
  // Climbs from the row to the top and puts each index in front, so the path reads from the top:
  // the third property of the second object of type 1 is {0, 1, 2}.
  for (; row != nullptr; row = row->parent())
    path.insert(path.begin(), row->parent() != nullptr
                                  ? row->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(row))
                                  : row->treeWidget()->indexOfTopLevelItem(
                                        const_cast<QTreeWidgetItem*>(row)));
  return path;
}

// The row at `path`, or the deepest one of it that still exists; null
// then when `exact`.
QTreeWidgetItem* RowAt(QTreeWidget* tree, const std::vector<int>& path, bool exact = false) {
  QTreeWidgetItem* row = nullptr;
  for (int index : path) {
    QTreeWidgetItem* next = row == nullptr ? tree->topLevelItem(index) : row->child(index);
    // Take the path {0, 4, 2} when the type has three objects left: the result is the type's row,
    // or null when exact. An empty path gives null either way.
    if (next == nullptr) return exact ? nullptr : row;
    row = next;
  }
  return row;
}

bool IsNumberKind(VARTYPE kind) {
  switch (kind) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT:
    case VT_UINT: case VT_I8: case VT_UI8: case VT_BOOL: case VT_R4: case VT_R8: case VT_DATE:
    case VT_CY: case VT_DECIMAL:
      return true;
    default: return false;
  }
}

// Whether the store's equality can compare an item of kind `item` (a
// string or a number) with a stored value of kind `stored`: Null and Empty
// always, strings and numbers with each other, anything else never.
bool Comparable(VARTYPE item, VARTYPE stored) {
  // These rules must match what the store's Search accepts. FirstIncomparable uses them to find
  // the value that made Search fail, so a difference would put the stop at the wrong row.
  if (stored == VT_NULL || stored == VT_EMPTY) return true;
  if ((stored & (VT_ARRAY | VT_BYREF)) != 0) return false;
  if (stored == VT_BSTR) return item == VT_BSTR || IsNumberKind(item);
  return IsNumberKind(stored) && (item == VT_BSTR || IsNumberKind(item));
}

// The Single that shows as `number` when that is a number no Double
// comparison can find in a Single: 3.14 typed finds the Single 3.14, which
// holds 3.1400001049... and so equals no Double 3.14.
std::optional<float> SingleShownAs(double number) {
  // Converting a Double beyond the range of a float is undefined, so such numbers, infinities and
  // NaN leave before the cast.
  if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
    return std::nullopt;
  const float single = static_cast<float>(number);
  if (static_cast<double>(single) == number) return std::nullopt;  // the Double finds it
  char text[64];
  // to_chars writes the shortest text that reads back as the same float. For 3.14 that is "3.14",
  // which equals the number typed, so the Single is returned. For 3.14159265 it is "3.1415927",
  // another number, so nothing is.
  const auto written = std::to_chars(text, text + sizeof text, single);
  if (written.ec != std::errc()) return std::nullopt;
  double shown = 0;
  const auto read = std::from_chars(text, written.ptr, shown);
  if (read.ec != std::errc() || shown != number) return std::nullopt;
  return single;
}

void MarkCursor(QTreeWidgetItem* row) {
  // The mark goes in the Kind column, which Fill leaves empty for object rows.
  row->setText(StoreBrowser::kKind, StoreBrowser::CursorMark());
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
      // The C locale comes first, so 3.14 means the same on every system. The user's own format is
      // tried when that fails, which lets a decimal comma through where the locale uses one.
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
      // The words are the English ones in any language of the window, in upper or lower case;
      // other text gives no item and RunWalks asks for True or False.
      if (!is_true && word.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
      raw = item.put();
      raw->vt = VT_BOOL;
      raw->boolVal = is_true ? VARIANT_TRUE : VARIANT_FALSE;
      return item;
    }
    default:
      // Strings are taken as typed, without trimming, so spaces count and an empty box searches
      // for the empty string.
      return automation::UniqueVariant::String({reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size())});
  }
}

automation::UniqueBstr BstrOf(const QString& text) {
  return automation::UniqueBstr({reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())});
}

bool IsTypeMismatch(HRESULT status) {
  return status == CTL_E_TYPEMISMATCH || status == DISP_E_TYPEMISMATCH;
}

QString SearchFailureText(HRESULT status) {
  if (IsTypeMismatch(status))
    return Text::tr("a property on the way holds a value that cannot be compared with the item "
              "(type mismatch, %1)")
        .arg(QString::asprintf("0x%08X", static_cast<unsigned>(status)));
  return StatusText(status);
}

// Whether `a` comes before `b` in the walk's order.
template <typename Position>
bool Before(const Position& a, const Position& b, bool up) {
  // Compares type first, then object, then property: {1, 9, 9} comes before {2, 1, 1} going down
  // and after it going up. Equal positions come before each other in neither direction.
  const auto key = [](const Position& p) { return std::tie(p.type, p.object, p.property); };
  return up ? key(b) < key(a) : key(a) < key(b);
}

}  // namespace

QString StoreBrowser::CursorMark() { return Text::tr("◀ cursor"); }
const QString kOpenFailureTitle = QStringLiteral("Kestrum");

// Builds the widgets and connections first, then reads the store and fills the tree. An exception
// from the reading leaves the constructor, and OpenStoreOrReport reports it.
StoreBrowser::StoreBrowser(automation::ComPtr<_clsKestrum2> store, const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(std::move(store)), path_(path) {
  setObjectName(QStringLiteral("StoreBrowser"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The documentation window alone keeps the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(Text::tr("%1 - Kestrum").arg(QFileInfo(path).fileName()));

  Summary = new QLabel(this);
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

  Tree = new QTreeWidget(this);
  Tree->setObjectName(QStringLiteral("Tree"));
  Tree->setColumnCount(4);
  Tree->setHeaderLabels(
      {Text::tr("Position"), Text::tr("Name"), Text::tr("Value"), Text::tr("Kind")});
  Tree->setSelectionMode(QAbstractItemView::SingleSelection);
  Tree->setUniformRowHeights(true);
  Tree->setAlternatingRowColors(true);
  // The value takes what the other columns leave; they are sized to their
  // rows, all of them, not only the first thousand.
  Tree->header()->setStretchLastSection(false);
  Tree->header()->setSectionResizeMode(kValue, QHeaderView::Stretch);
  Tree->header()->setResizeContentsPrecision(-1);

  Detail = new QPlainTextEdit(this);
  Detail->setObjectName(QStringLiteral("Detail"));
  Detail->setReadOnly(true);
  Detail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(Tree);
  split->addWidget(Detail);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);

  auto* copy = new QAction(Text::tr("Copy Value"), Tree);
  copy->setObjectName(QStringLiteral("CopyValue"));
  copy->setShortcut(QKeySequence::Copy);
  // Limited to the tree having the focus, so the copy shortcut still copies selected text in the
  // detail pane and the search boxes.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &StoreBrowser::CopySelectedValue);
  Tree->addAction(copy);
  Tree->setContextMenuPolicy(Qt::ActionsContextMenu);

  SearchValue = new QLineEdit(this);
  SearchValue->setObjectName(QStringLiteral("SearchValue"));
  SearchValue->setPlaceholderText(Text::tr("value"));
  SearchKind = new QComboBox(this);
  SearchKind->setObjectName(QStringLiteral("SearchKind"));
  SearchKind->addItems({Text::tr("String"), Text::tr("Number"), Text::tr("Boolean")});
  SearchName = new QLineEdit(this);
  SearchName->setObjectName(QStringLiteral("SearchName"));
  SearchName->setPlaceholderText(Text::tr("any property name"));
  SearchDirection = new QComboBox(this);
  SearchDirection->setObjectName(QStringLiteral("SearchDirection"));
  // RunWalks is told to go up when index 1 is chosen, so Up must stay second.
  SearchDirection->addItems({Text::tr("Down"), Text::tr("Up")});
  FindButton = new QPushButton(Text::tr("Find Next"), this);
  FindButton->setObjectName(QStringLiteral("FindButton"));
  ContinueButton = new QPushButton(Text::tr("Continue"), this);
  ContinueButton->setObjectName(QStringLiteral("ContinueButton"));
  ContinueButton->setToolTip(Text::tr("Search on from the object after the value that stopped it"));
  ContinueButton->hide();
  SearchStatus = new QLabel(this);
  SearchStatus->setObjectName(QStringLiteral("SearchStatus"));
  SearchStatus->setWordWrap(true);
  FileStatus = new QLabel(this);
  FileStatus->setObjectName(QStringLiteral("FileStatus"));

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(Text::tr("Find"), this));
  search->addWidget(SearchValue, 2);
  search->addWidget(SearchKind);
  search->addWidget(new QLabel(Text::tr("in"), this));
  search->addWidget(SearchName, 1);
  search->addWidget(SearchDirection);
  search->addWidget(FindButton);
  search->addWidget(ContinueButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Summary);
  layout->addWidget(split, 1);
  layout->addLayout(search);
  layout->addWidget(SearchStatus);
  layout->addWidget(FileStatus);

  connect(FindButton, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(ContinueButton, &QPushButton::clicked, this, [this] { ContinuePastStop(); });
  connect(SearchValue, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  connect(SearchName, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  new QShortcut(QKeySequence::FindNext, this, [this] { FindNext(); });
  new QShortcut(QKeySequence::Find, this, [this] {
    SearchValue->setFocus();
    SearchValue->selectAll();
  });
  connect(Tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* row) { ShowDetail(row); });
  // Sized again once the expanded rows are laid out, once for many expansions.
  auto* sizing = new QTimer(this);
  sizing->setSingleShot(true);
  sizing->setInterval(0);
  connect(sizing, &QTimer::timeout, this, &StoreBrowser::ResizeColumns);
  connect(Tree, &QTreeWidget::itemExpanded, sizing, qOverload<>(&QTimer::start));
  connect(Tree, &QTreeWidget::itemCollapsed, sizing, qOverload<>(&QTimer::start));

  loaded_stamp_ = FileStamp(path_);
  snapshot_ = ReadStore(store_.get());
  Fill();
  // Comes after the connection to ShowDetail, so selecting the row also fills the detail pane.
  SelectCursorRow();
  resize(760, 560);

  // A save that renames over the file leaves the file's watch on the old
  // one: the folder's tells of the new one.
  watcher_ = new QFileSystemWatcher(this);
  watcher_->addPath(path_);
  const QString folder = QFileInfo(path_).absolutePath();
  if (!folder.isEmpty()) watcher_->addPath(folder);
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  // Every signal starts the timer again, so a save that causes a burst of file and folder signals
  // leads to one check, 150 ms after the last of them.
  settle_->setInterval(150);
  connect(settle_, &QTimer::timeout, this, &StoreBrowser::FileMayHaveChanged);
  connect(watcher_, &QFileSystemWatcher::fileChanged, settle_, qOverload<>(&QTimer::start));
  connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
}

StoreBrowser::~StoreBrowser() = default;

void StoreBrowser::Fill() {
  // Clearing deletes the rows, the detached one included, so the pointer to it is reset at once
  // and callers must not keep row pointers across Fill.
  Tree->clear();
  detached_item_ = nullptr;
  const CursorState& cursor = snapshot_.cursor;
  int rows = 0;
  for (const TypeRow& type : snapshot_.types) {
    QTreeWidgetItem* type_row = NewRow(
        {Text::tr("Type %1").arg(type.position), QString(),
         ObjectCountText(static_cast<int>(type.objects.size())) + QStringLiteral(", ") +
             PropertyCountText(type.PropertyCount()),
         QString()},
        type.position, 0, 0);
    for (const ObjectRow& object : type.objects) {
      QTreeWidgetItem* object_row =
          NewRow({Text::tr("Object %1").arg(object.position), QString(),
                  PropertyCountText(object.property_count), QString()},
                 type.position, object.position, 0);
      if (cursor.where == CursorState::Where::kInType && cursor.at_type == type.position &&
          cursor.at_object == object.position)
        MarkCursor(object_row);
      AddProperties(object_row, object, type.position);
      // Counts objects and properties but not array elements, which stay folded and so do not add
      // to what is expanded.
      rows += 1 + static_cast<int>(object.properties.size());
      type_row->addChild(object_row);
    }
    Tree->addTopLevelItem(type_row);
  }
  // Added after the types, so that type n stays at top-level index n - 1. Its type is 0, which
  // makes SelectedProperty ignore the rows under it: a search has no position in the store to
  // start from there.
  if (cursor.detached) {
    detached_item_ = NewRow({Text::tr("Current object"), Text::tr("(in no type)"),
                             PropertyCountText(cursor.detached->property_count), QString()},
                            0, 0, 0);
    MarkCursor(detached_item_);
    AddProperties(detached_item_, *cursor.detached, 0);
    Tree->addTopLevelItem(detached_item_);
  }
  // An array's elements stay folded: the property row says what it is.
  if (rows <= kExpandedRows) Tree->expandToDepth(1);
  // Opened whatever the number of rows, since it is a single object and holds the cursor.
  if (detached_item_ != nullptr) detached_item_->setExpanded(true);
  ResizeColumns();

  QString where;
  switch (cursor.where) {
    case CursorState::Where::kInType:
      where = Text::tr("type %1, object %2").arg(cursor.at_type).arg(cursor.at_object);
      break;
    case CursorState::Where::kInNoType:
      where = Text::tr("an object in no type");
      if (cursor.type_index > 0) where += Text::tr(" (type %1)").arg(cursor.type_index);
      break;
    case CursorState::Where::kNone: where = Text::tr("none"); break;
  }
  Summary->setText(
      Text::tr("%1, %2, %3. Cursor: %4.")
          .arg(TypeCountText(static_cast<int>(snapshot_.types.size())),
               ObjectCountText(snapshot_.ObjectCount()),
               PropertyCountText(snapshot_.PropertyCount()), where));
}

void StoreBrowser::ResizeColumns() {
  for (int column : {kPosition, kName, kKind}) Tree->resizeColumnToContents(column);
}

void StoreBrowser::SelectCursorRow() {
  // Starts from the detached row, which is null when there is none; a cursor inside a type takes
  // its object's row instead. With neither, the selection is left as it is.
  QTreeWidgetItem* row = detached_item_;
  if (snapshot_.cursor.where == CursorState::Where::kInType)
    row = ObjectItem(snapshot_.cursor.at_type, snapshot_.cursor.at_object);
  if (row == nullptr) return;
  for (QTreeWidgetItem* up = row->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
  Tree->setCurrentItem(row);
  Tree->scrollToItem(row);
}

QString StoreBrowser::ValueOf(const QTreeWidgetItem* row) {
  if (row == nullptr) return QString();
  const QVariant text = row->data(kValue, kTextRole);
  // Rows for types, objects and left-out elements hold no separate text, so what they show is
  // returned. No row at all gives an empty string.
  return text.isValid() ? text.toString() : row->text(kValue);
}

void StoreBrowser::ShowDetail(QTreeWidgetItem* row) {
  // The placeholder set below appears only while the pane has no text of its own.
  Detail->setPlainText(ValueOf(row));
  // A marker is no text: the pane shows it only as its placeholder.
  Detail->setPlaceholderText(row != nullptr && row->data(kValue, kMarkerRole).toBool()
                                 ? row->text(kValue)
                                 : QString());
}

void StoreBrowser::CopySelectedValue() {
  const QList<QTreeWidgetItem*> selected = Tree->selectedItems();
  if (selected.isEmpty()) return;
  QApplication::clipboard()->setText(ValueOf(selected.first()));
}

bool StoreBrowser::Reload() {
  // Taken before the file is opened: if another save lands during the reading, the stored stamp is
  // the older one, and the next check sees a difference and reloads again.
  const QString stamp = FileStamp(path_);
  automation::ComPtr<_clsKestrum2> store;
  StoreSnapshot snapshot;
  try {
    // Both steps work on locals, so a file that cannot be read, perhaps half written, leaves the
    // old store, tree and selection in use. The stamp stays old too, and a later signal tries
    // again.
    store = OpenStoreFile(path_);
    snapshot = ReadStore(store.get());
  } catch (const std::exception& error) {
    FileStatus->setText(
        Text::tr("The file changed but cannot be read: %1").arg(QString::fromUtf8(error.what())));
    return false;
  }
  const QList<QTreeWidgetItem*> selected = Tree->selectedItems();
  // Paths are kept rather than row pointers, because Fill deletes the rows.
  const std::vector<int> path = selected.isEmpty() ? std::vector<int>() : PathOf(selected.first());
  std::vector<std::vector<int>> expanded;
  std::vector<int> at;
  // Depth first, with the path carried along: no row is looked up among its siblings.
  const std::function<void(QTreeWidgetItem*)> gather = [&](QTreeWidgetItem* row) {
    // A folded row ends the descent, so rows open beneath a folded one are not remembered.
    if (!row->isExpanded()) return;
    expanded.push_back(at);
    for (int i = 0; i < row->childCount(); ++i) {
      at.push_back(i);
      gather(row->child(i));
      at.pop_back();
    }
  };
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
    at = {i};
    gather(Tree->topLevelItem(i));
  }
  // Store and snapshot change together: searches run in the store while their hits are shown in
  // rows built from the snapshot, and the two must describe the same content.
  store_ = std::move(store);
  snapshot_ = std::move(snapshot);
  loaded_stamp_ = stamp;
  // The stop is a position in the old content and may name another value in the new one, so
  // Continue is withdrawn.
  stopped_at_.reset();
  ContinueButton->hide();
  Fill();
  // With exact, a row that is gone is skipped; otherwise the nearest surviving ancestor would be
  // unfolded in its place.
  for (const std::vector<int>& open : expanded)
    if (QTreeWidgetItem* row = RowAt(Tree, open, /*exact=*/true)) row->setExpanded(true);
  // Here the nearest ancestor is welcome: if the selected property is gone, its object is
  // selected. With nothing selected before, the path is empty and the cursor's row is used.
  if (QTreeWidgetItem* row = RowAt(Tree, path); row != nullptr) {
    Tree->setCurrentItem(row);
    Tree->scrollToItem(row);
  } else {
    SelectCursorRow();
  }
  ResizeColumns();
  FileStatus->setText(Text::tr("Reloaded: the file changed."));
  emit Reloaded();
  return true;
}

void StoreBrowser::FileMayHaveChanged() {
  // A rename over the file drops it from the watch: watch the new one.
  if (QFileInfo::exists(path_) && !watcher_->files().contains(path_)) watcher_->addPath(path_);
  const QString stamp = FileStamp(path_);
  // The folder's watch also reports changes to other files, and those leave this file's stamp as
  // it was.
  if (stamp.isEmpty() || stamp == loaded_stamp_) return;
  Reload();
}

QTreeWidgetItem* StoreBrowser::TypeItem(int type) const {
  // Bounded by the snapshot and not by the rows of the tree, because the detached object's row may
  // stand after the last type.
  if (type < 1 || type > static_cast<int>(snapshot_.types.size())) return nullptr;
  return Tree->topLevelItem(type - 1);
}

QTreeWidgetItem* StoreBrowser::ObjectItem(int type, int object) const {
  QTreeWidgetItem* row = TypeItem(type);
  // Positions count from 1 and child indices from 0. A position beyond the rows gives null, which
  // callers test.
  return row == nullptr || object < 1 || object > row->childCount() ? nullptr
                                                                    : row->child(object - 1);
}

QTreeWidgetItem* StoreBrowser::PropertyItem(int type, int object, int property) const {
  QTreeWidgetItem* row = ObjectItem(type, object);
  return row == nullptr || property < 1 || property > row->childCount() ? nullptr
                                                                        : row->child(property - 1);
}

std::optional<StoreBrowser::Position> StoreBrowser::SelectedProperty() const {
  // Reads the selection rather than the current row: RunWalks clears the selection after a search
  // without a match, and the next search then starts afresh even though a row may still be
  // current.
  const QList<QTreeWidgetItem*> selected = Tree->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  const QTreeWidgetItem* row = selected.first();
  const Position at{row->data(kPosition, kTypeRole).toInt(),
                    row->data(kPosition, kObjectRole).toInt(),
                    row->data(kPosition, kPropertyRole).toInt()};
  // Rows for types and objects hold 0 for what they lack, so with one of them selected the search
  // covers the whole store.
  if (at.type < 1 || at.object < 1 || at.property < 1) return std::nullopt;
  return at;
}

std::optional<StoreBrowser::Position> StoreBrowser::Search(const VARIANT& item, BSTR name,
                                                           BSTR direction, int type, int object,
                                                           int property) {
  const automation::UniqueVariant missing = automation::UniqueVariant::Missing();
  const automation::UniqueBstr none(u"");
  SHORT found = 0;
  // A failing status leaves as an exception, and RunWalks tells a type mismatch from other
  // failures.
  Check(store_->Search(item, name, static_cast<SHORT>(type), static_cast<SHORT>(object),
                       static_cast<SHORT>(property), direction, missing.get(), none.get(),
                       missing.get(), none.get(), &found),
        "clsKestrum.Search");
  if (found <= 0) return std::nullopt;
  // Search returns just the property's position. The type and object are read from the store's
  // current indices, so nothing that moves them may come between the call and these two lines.
  SHORT at_type = 0, at_object = 0;
  Check(store_->get_CurrentTypeIndex(&at_type), "clsKestrum.CurrentTypeIndex");
  Check(store_->get_CurrentObjectIndex(&at_object), "clsKestrum.CurrentObjectIndex");
  return Position{at_type, at_object, found};
}

// Repeats the store's walk over the snapshot to learn where a type mismatch happened, since the
// failure itself does not say. Returns the first value on the way that Comparable rejects, or
// nothing when the snapshot holds none.
std::optional<StoreBrowser::Position> StoreBrowser::FirstIncomparable(const Walk& walk, bool up,
                                                                      VARTYPE item,
                                                                      const QString& name) const {
  // The store's own walk (its start positions apply in every type and
  // object), over what the window read of it.
  const int types = static_cast<int>(snapshot_.types.size());
  const auto first = [up](int start, int count) {
    // Going up, 0 or a start past the end means the last one: start 5 among 3 gives 3. Going down,
    // a start below 1 becomes 1, and 5 among 3 stays 5, so that loop does not run.
    return up ? (start >= 1 && start <= count ? start : count) : std::max(start, 1);
  };
  const int step = up ? -1 : 1;
  const auto inside = [up](int at, int count) { return up ? at >= 1 : at <= count; };
  for (int t = first(walk.type, types); inside(t, types) && t >= 1; t += step) {
    const TypeRow& type = snapshot_.types[static_cast<size_t>(t - 1)];
    const int objects = static_cast<int>(type.objects.size());
    for (int o = first(walk.object, objects); inside(o, objects) && o >= 1; o += step) {
      const ObjectRow& object = type.objects[static_cast<size_t>(o - 1)];
      const int count = static_cast<int>(object.properties.size());
      for (int p = first(walk.property, count); inside(p, count) && p >= 1; p += step) {
        const PropertyRow& property = object.properties[static_cast<size_t>(p - 1)];
        // Properties with another name are passed over before their value is looked at, so an odd
        // value under another name is not taken for the stop.
        if (!name.isEmpty() && property.name != name) continue;
        if (!Comparable(item, property.vt)) return Position{t, o, p};
      }
    }
  }
  return std::nullopt;
}

bool StoreBrowser::FindNext() {
  const std::optional<Position> from = SelectedProperty();
  const bool up = SearchDirection->currentIndex() == 1;
  // The store's Search applies its starting positions to every type and
  // object it walks, so continuing after a hit takes up to three walks: the
  // rest of the object, the rest of its type, the types beyond. A walk that
  // hits beyond its part is passed over: the next walk covers that part.
  std::vector<Walk> walks;
  // From type 2, object 3, property 4 the downward walks start at {2, 3, 5}, {2, 4, 1} and {3, 1,
  // 1}; the upward ones at {2, 3, 3}, {2, 2, 0} and {1, 0, 0}. With nothing selected one walk
  // covers the store.
  if (!from) {
    walks.push_back(up ? Walk{0, 0, 0, Within::kStore} : Walk{1, 1, 1, Within::kStore});
  } else if (!up) {
    if (from->property < kLargestPosition)
      walks.push_back({from->type, from->object, from->property + 1, Within::kObject});
    if (from->object < kLargestPosition)
      walks.push_back({from->type, from->object + 1, 1, Within::kType});
    if (from->type < kLargestPosition) walks.push_back({from->type + 1, 1, 1, Within::kStore});
  } else {
    // Upward, a start of 0 means the last one: each walk starts at 1 or more.
    if (from->property > 1)
      walks.push_back({from->type, from->object, from->property - 1, Within::kObject});
    if (from->object > 1) walks.push_back({from->type, from->object - 1, 0, Within::kType});
    if (from->type > 1) walks.push_back({from->type - 1, 0, 0, Within::kStore});
  }
  return RunWalks(walks, up, from);
}

// Goes on from the object after the one that holds the stop, so the rest of that object is not
// searched. After a stop in type 2, object 3, the downward walks start at {2, 4, 1} and {3, 1, 1}.
bool StoreBrowser::ContinuePastStop() {
  if (!stopped_at_) return false;
  // Copied because RunWalks resets stopped_at_ before it uses the position it was given.
  const Position at = *stopped_at_;
  const bool up = SearchDirection->currentIndex() == 1;
  std::vector<Walk> walks;
  if (!up) {
    if (at.object < kLargestPosition) walks.push_back({at.type, at.object + 1, 1, Within::kType});
    if (at.type < kLargestPosition) walks.push_back({at.type + 1, 1, 1, Within::kStore});
  } else {
    if (at.object > 1) walks.push_back({at.type, at.object - 1, 0, Within::kType});
    if (at.type > 1) walks.push_back({at.type - 1, 0, 0, Within::kStore});
  }
  return RunWalks(walks, up, at);
}

bool StoreBrowser::RunWalks(const std::vector<Walk>& walks, bool up,
                            const std::optional<Position>& from) {
  const int kind = SearchKind->currentIndex();
  const std::optional<automation::UniqueVariant> item = SearchItem(kind, SearchValue->text());
  // Cleared before the text is checked, so a search that ends early for a bad number also takes
  // back the offer to continue.
  stopped_at_.reset();
  ContinueButton->hide();
  if (!item) {
    SearchStatus->setText(kind == kBoolean
                              ? Text::tr("A Boolean is True or False.")
                              : Text::tr("\"%1\" is not a number.").arg(SearchValue->text()));
    return false;
  }
  // A Single shows as its shortest text, which as a Double is another
  // number: the Single it shows is searched for too, as a Single.
  std::vector<const VARIANT*> items = {&item->get()};
  automation::UniqueVariant single;
  if (kind == kNumber) {
    if (const std::optional<float> shown = SingleShownAs(item->get().dblVal)) {
      VARIANT* raw = single.put();
      raw->vt = VT_R4;
      raw->fltVal = *shown;
      items.push_back(&single.get());
    }
  }
  const QString name_text = SearchName->text();
  const automation::UniqueBstr name = BstrOf(name_text);
  const automation::UniqueBstr direction(up ? u"Up" : u"Down");
  // Tells whether a position lies in the part its walk is meant for. A walk for the rest of object
  // 3 in type 2 may hit in object 4; that is refused here and left to the next walk, which starts
  // there at property 1.
  const auto in_part = [](const Walk& walk, const Position& at) {
    return walk.within == Within::kStore ||
           (at.type == walk.type && (walk.within == Within::kType || at.object == walk.object));
  };

  for (const Walk& walk : walks) {
    // The first hit of any item, or the first value the store cannot compare.
    std::optional<Position> hit, stop;
    for (size_t i = 0; i < items.size(); ++i) {
      try {
        std::optional<Position> found =
            Search(*items[i], name.get(), direction.get(), walk.type, walk.object, walk.property);
        // The Single item stands for Singles alone.
        if (found && i > 0) {
          const QTreeWidgetItem* row = PropertyItem(found->type, found->object, found->property);
          // A Single can also equal a value of another kind. Such a hit is dropped, because the
          // typed number does not match that value.
          if (row == nullptr || row->text(kKind) != KindName(VT_R4)) found.reset();
        }
        // The earliest hit in the walk's direction wins. Going down, {1, 1, 5} replaces {1, 2, 3},
        // whichever item found it.
        if (found && in_part(walk, *found) && (!hit || Before(*found, *hit, up))) hit = found;
      } catch (const AutomationError& error) {
        if (!IsTypeMismatch(error.status())) {
          SearchStatus->setText(Text::tr("The store's Search failed: ") +
                                SearchFailureText(error.status()) + QLatin1Char('.'));
          return false;
        }
        // The failure is explained by a position when the snapshot shows one. Without it the
        // mismatch is reported as a plain failure and the search ends.
        const std::optional<Position> at =
            FirstIncomparable(walk, up, items[i]->vt, name_text);
        if (!at) {
          SearchStatus->setText(Text::tr("The store's Search failed: ") +
                                SearchFailureText(error.status()) + QLatin1Char('.'));
          return false;
        }
        if (in_part(walk, *at) && (!stop || Before(*at, *stop, up))) stop = at;
      }
    }
    // A hit that comes before the stop is shown as an ordinary result; the stop is reported when
    // nothing was found ahead of it.
    if (stop && (!hit || Before(*stop, *hit, up))) {
      QTreeWidgetItem* row = PropertyItem(stop->type, stop->object, stop->property);
      if (row == nullptr) break;
      Tree->setCurrentItem(row);
      Tree->scrollToItem(row);
      // Remembered for ContinuePastStop. The row is selected too, so Find Next starts just after
      // this value while Continue skips the rest of its object.
      stopped_at_ = stop;
      ContinueButton->show();
      SearchStatus->setText(
          Text::tr("The store's Search failed: it stopped at type %1, object %2, property %3 (%4, "
             "%5), a value it cannot compare with a %6 (type mismatch). Continue searches on "
             "from the next object.")
              .arg(stop->type)
              .arg(stop->object)
              .arg(stop->property)
              .arg(row->text(kName).isEmpty() ? Text::tr("no name")
                                              : QLatin1Char('"') + row->text(kName) + QLatin1Char('"'),
                   row->text(kKind), SearchKind->currentText()));
      return false;
    }
    // Nothing in this part: the next walk takes the one that follows.
    if (!hit) continue;
    QTreeWidgetItem* row = PropertyItem(hit->type, hit->object, hit->property);
    if (row == nullptr) break;
    Tree->setCurrentItem(row);
    Tree->scrollToItem(row);
    SearchStatus->setText(Text::tr("Found in type %1, object %2, property %3.")
                              .arg(hit->type)
                              .arg(hit->object)
                              .arg(hit->property));
    return true;
  }
  // With no selection, the next Find Next searches the store from its start, or from its end going
  // up, as the message says.
  Tree->clearSelection();
  SearchStatus->setText(
      !from ? Text::tr("Not found.")
      : up  ? Text::tr("No match above the selection; the next search starts at the end.")
            : Text::tr("No match below the selection; the next search starts at the beginning."));
  return false;
}

bool StoreBrowser::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The window manager frames the window after it is mapped; only then is
  // its whole size known, and the window kept on the screen.
  if (place_when_framed_ && isVisible() && windowHandle() != nullptr &&
      !windowHandle()->frameMargins().isNull() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Show ||
       event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest)) {
    const QPoint wanted = *place_when_framed_;
    // Reset before the move, which itself brings a Move event back into this function; the
    // placement is thus done once and the user can drag the window afterwards.
    place_when_framed_.reset();
    const QRect screen = this->screen()->availableGeometry();
    const QSize frame = frameGeometry().size();
    // QRect's right edge is left + width - 1, hence the + 1: on a screen from 0 to 1919 a frame
    // 800 wide may start at 1120 at most. The inner max keeps the upper bound from falling below
    // the lower one, which clamp does not allow, so a frame too wide starts at the left.
    const QPoint at(std::clamp(wanted.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - frame.width())),
                    std::clamp(wanted.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    if (frameGeometry().topLeft() != at) move(at);
  }
  return handled;
}

void PlaceCascaded(StoreBrowser* window, QWidget* over) {
  // With no window to step from, the placement is left to the window system.
  if (over == nullptr) return;
  int before = 0;
  // Counts the store windows now visible, so closing one frees a step of the cascade.
  for (const StoreBrowser* other : over->findChildren<StoreBrowser*>(Qt::FindDirectChildrenOnly))
    if (other != window && other->isVisible()) ++before;
  QScreen* screen = over->screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  // Before it is shown the window's frame is not known: the main window's
  // stands in for it until it is.
  const QSize margins = over->frameGeometry().size() - over->size();
  QSize size = window->size();
  // On a small screen the window leaves room for a few steps of the cascade.
  if (area.isValid())
    size = size.boundedTo(area.size() - margins - QSize(4 * kCascadeStep, 4 * kCascadeStep));
  window->resize(size);
  const QSize frame = size + margins;
  // The first window stands 32 pixels in from the main window's corner, the third 96.
  QPoint at = over->frameGeometry().topLeft() + QPoint(kCascadeStep, kCascadeStep) * (before + 1);
  if (area.isValid()) {
    // Past the bottom right, the cascade starts again at the top left.
    if (at.x() + frame.width() > area.right() + 1 || at.y() + frame.height() > area.bottom() + 1) {
      // The number of steps the screen has room for, at least 1 because it divides below. An area
      // of 1920 by 1080 and a frame of 800 by 600 give 35 and 15, so with 16 windows open before
      // it the next takes step 1.
      const int fit_x = std::max(1, (area.width() - frame.width()) / kCascadeStep);
      const int fit_y = std::max(1, (area.height() - frame.height()) / kCascadeStep);
      const int step = before % std::min(fit_x, fit_y);
      at = area.topLeft() + QPoint(kCascadeStep, kCascadeStep) * step;
    }
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
  }
  window->move(at);
  // Kept for StoreBrowser::event, which places the window again once its real frame is known.
  window->place_when_framed_ = at;
}

// Opens the file in a window of its own and returns it, or reports the failure and returns null.
// The window deletes itself when closed, so the caller must not hold on to the pointer past that.
StoreBrowser* OpenStoreOrReport(const QString& path, QWidget* parent, bool dialog) {
  QString message;
  try {
    auto* browser = new StoreBrowser(OpenStoreFile(path), path, parent);
    PlaceCascaded(browser, parent);
    browser->show();
    return browser;
  } catch (const StoreOpenError& error) {
    // A StoreOpenError's text is used as it is, while other errors are put into a sentence that
    // names the file.
    message = QString::fromUtf8(error.what());
  } catch (const std::exception& error) {
    message = Text::tr("cannot show the store %1: %2").arg(path, QString::fromUtf8(error.what()));
  }
  std::fprintf(stderr, "kestrum: %s\n", message.toUtf8().constData());
  if (dialog) {
    QMessageBox box(QMessageBox::Critical, kOpenFailureTitle, message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("StoreOpenErrorBox"));
    // Plain text, so that a path or message containing markup characters is shown literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  return nullptr;
}

}  // namespace kestrum

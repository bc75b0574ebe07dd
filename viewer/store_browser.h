// StoreBrowser: a window that shows a saved store, read-only: a tree of
// types, objects and properties (arrays down to their elements) with the
// cursor marked, the counts of each type, a pane with the selected value
// whole, and a search box that runs the store's own Search. It follows the
// file: when another program saves it again, the window shows the new
// content.
#ifndef KESTRUM_STORE_BROWSER_H_
#define KESTRUM_STORE_BROWSER_H_

#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "automation_support.h"
#include "store_snapshot.h"

class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrum {

class StoreBrowser : public QWidget {
  Q_OBJECT

 public:
  // The tree's columns.
  enum Column { kPosition, kName, kValue, kKind };
  // The texts that mark the current object's row and the type of a cursor
  // whose object stands in no type.
  // In the user's language: read when the rows are made.
  static QString CursorMark();

  // Shows `store`, loaded from `path`; the searches run on it. Throws
  // AutomationError when the store cannot be read.
  StoreBrowser(automation::ComPtr<_clsKestrum2> store, const QString& path, QWidget* parent = nullptr);
  ~StoreBrowser() override;

  const QString& path() const { return path_; }
  const StoreSnapshot& snapshot() const { return snapshot_; }

  // The rows of a type, an object and a property; null when there is none.
  QTreeWidgetItem* TypeItem(int type) const;
  QTreeWidgetItem* ObjectItem(int type, int object) const;
  QTreeWidgetItem* PropertyItem(int type, int object, int property) const;
  // The row of the current object when it stands in no type.
  QTreeWidgetItem* DetachedItem() const { return detached_item_; }

  // Runs the store's Search for the value in the search box (read as the
  // kind chosen), the property name if one is given, in the direction
  // chosen: after the selected property, or over the whole store when no
  // property is selected. Selects the property found and returns true; on a
  // miss selects nothing, so that the next search covers the whole store.
  // A Number also finds a Single that shows as the number typed.
  // When the store cannot compare the item with a value on the way, selects
  // that value's row, says where it stopped and offers to continue.
  bool FindNext();
  // Searches again from the object after the one where the last search
  // stopped at a value it could not compare; false when there is none.
  bool ContinuePastStop();

  // The whole text of a row's value, as the detail pane shows it.
  static QString ValueOf(const QTreeWidgetItem* row);
  // Copies the selected row's value, whole, to the clipboard.
  void CopySelectedValue();

  // Reads the file again and shows it, keeping the selection where its
  // positions still exist. False, with the old content kept, when the file
  // cannot be read.
  bool Reload();

  QTreeWidget* Tree = nullptr;
  QPlainTextEdit* Detail = nullptr;  // the selected value, whole
  QLabel* FileStatus = nullptr;

  QLabel* Summary = nullptr;
  QLineEdit* SearchValue = nullptr;
  QComboBox* SearchKind = nullptr;  // String, Number, Boolean
  QLineEdit* SearchName = nullptr;
  QComboBox* SearchDirection = nullptr;  // Down, Up
  QPushButton* FindButton = nullptr;
  QPushButton* ContinueButton = nullptr;  // shown after a search stopped at a value
  QLabel* SearchStatus = nullptr;

 signals:
  // The window shows the file's new content.
  void Reloaded();

 protected:
  bool event(QEvent* event) override;

 private:
  friend void PlaceCascaded(StoreBrowser* window, QWidget* over);
  struct Position {
    int type, object, property;
  };
  // Where the walk goes on after a start, in up to three walks.
  enum class Within { kObject, kType, kStore };
  struct Walk {
    int type, object, property;
    Within within;
  };
  void Fill();
  void ResizeColumns();
  void ShowDetail(QTreeWidgetItem* row);
  void FileMayHaveChanged();
  void SelectCursorRow();
  std::optional<Position> SelectedProperty() const;
  std::optional<Position> Search(const VARIANT& item, BSTR name, BSTR direction, int type,
                                 int object, int property);
  bool RunWalks(const std::vector<Walk>& walks, bool up, const std::optional<Position>& from);
  std::optional<Position> FirstIncomparable(const Walk& walk, bool up, VARTYPE item,
                                            const QString& name) const;

  automation::ComPtr<_clsKestrum2> store_;
  QString path_;
  StoreSnapshot snapshot_;
  QTreeWidgetItem* detached_item_ = nullptr;
  std::optional<Position> stopped_at_;  // where the last search met a value it could not compare
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* settle_ = nullptr;  // gathers the notices of one save into one reload
  QString loaded_stamp_;      // the file as last read: inode, size, time
  std::optional<QPoint> place_when_framed_;  // the frame's top left, once the frame is known
};

// Puts `window` below and right of `over`, one step further for each store
// window already open over it, and inside the available area of its screen.
void PlaceCascaded(StoreBrowser* window, QWidget* over);

// Opens the store file at `path` in a new StoreBrowser window over
// `parent`. When it cannot be opened, says why on standard error and, when
// `dialog` is set, in a dialog, and returns null.
StoreBrowser* OpenStoreOrReport(const QString& path, QWidget* parent, bool dialog);

// The dialog title and text for a store that cannot be opened.
extern const QString kOpenFailureTitle;

}  // namespace kestrum

#endif  // KESTRUM_STORE_BROWSER_H_

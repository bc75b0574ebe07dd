// StoreBrowser: a window that shows a saved store, read-only: a tree of
// types, objects and properties with the cursor marked, the counts of each
// type, and a search box that runs the store's own Search.
#ifndef KESTRUM_STORE_BROWSER_H_
#define KESTRUM_STORE_BROWSER_H_

#include <QString>
#include <QWidget>
#include <optional>

#include "automation_support.h"
#include "store_snapshot.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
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
  static const QString kCursorMark;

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
  bool FindNext();

  QTreeWidget* Tree = nullptr;
  QLabel* Summary = nullptr;
  QLineEdit* SearchValue = nullptr;
  QComboBox* SearchKind = nullptr;  // String, Number, Boolean
  QLineEdit* SearchName = nullptr;
  QComboBox* SearchDirection = nullptr;  // Down, Up
  QPushButton* FindButton = nullptr;
  QLabel* SearchStatus = nullptr;

 private:
  struct Position {
    int type, object, property;
  };
  void Fill();
  std::optional<Position> SelectedProperty() const;
  std::optional<Position> Search(const VARIANT& item, BSTR name, BSTR direction, int type,
                                 int object, int property);

  automation::ComPtr<_clsKestrum2> store_;
  QString path_;
  StoreSnapshot snapshot_;
  QTreeWidgetItem* detached_item_ = nullptr;
};

// Opens the store file at `path` in a new StoreBrowser window over
// `parent`. When it cannot be opened, says why on standard error and, when
// `dialog` is set, in a dialog, and returns null.
StoreBrowser* OpenStoreOrReport(const QString& path, QWidget* parent, bool dialog);

// The dialog title and text for a store that cannot be opened.
extern const QString kOpenFailureTitle;

}  // namespace kestrum

#endif  // KESTRUM_STORE_BROWSER_H_

// What a store holds, read once through its automation interface: its types,
// their objects and their properties as text, and where the cursor was.
#ifndef KESTRUM_STORE_SNAPSHOT_H_
#define KESTRUM_STORE_SNAPSHOT_H_

#include <QString>
#include <optional>
#include <vector>

#include "automation_support.h"

namespace kestrum {

struct PropertyRow {
  int position = 0;
  QString name;   // for an array's element, its indices: "(1, 0)"
  QString value;  // as the viewer writes a value; an array its bounds
  QString kind;   // see KindName
  VARTYPE vt = VT_EMPTY;
  // The value is a marker, not text the value holds: "(null string)" or the
  // empty string's quotes. The text itself is then empty.
  bool marker = false;
  // An array's elements, in index order with the last index running fastest.
  std::vector<PropertyRow> elements;
  int elements_left_out = 0;  // past kShownElements
  // The text the value holds, whole: what the detail pane shows and Copy copies.
  QString Text() const { return marker ? QString() : value; }
};

// An array shows at most this many elements.
inline constexpr int kShownElements = 10000;

struct ObjectRow {
  int position = 0;             // in its type; 0 for an object in no type
  int property_count = 0;       // as the object reports it, 0 or less included
  std::vector<PropertyRow> properties;
};

struct TypeRow {
  int position = 0;
  std::vector<ObjectRow> objects;
  // The properties of all its objects.
  int PropertyCount() const;
};

// The cursor as the store reported it before it was read.
struct CursorState {
  enum class Where { kNone, kInType, kInNoType };
  Where where = Where::kNone;
  int type_index = 0;            // CurrentTypeIndex
  int object_index = 0;          // CurrentObjectIndex
  int type_objects_count = 0;    // CurrentTypeObjectsCount
  // Where the current object stands when it stands in a type.
  int at_type = 0;
  int at_object = 0;
  // The current object when it stands in no type.
  std::optional<ObjectRow> detached;
};

struct StoreSnapshot {
  std::vector<TypeRow> types;
  CursorState cursor;
  int error_code = 0;
  int ObjectCount() const;
  int PropertyCount() const;
};

// Reads every type, object and property of the store through its lists
// (_clsKestrum3's Types, their objects, each object's Properties): the
// cursor and ErrorCode stay as they were and no box is shown. Throws
// AutomationError when a call fails or the store answers no _clsKestrum3.
StoreSnapshot ReadStore(_clsKestrum* store);

// The name of a value's kind: "Integer", "Long", "String", "Currency", ...,
// "Array of ..." for an array. Object references are named by the caller.
QString KindName(VARTYPE kind);

// The kind of a reference to the object at (type, object) of the same store.
QString ReferenceKind(int type, int object);

}  // namespace kestrum

#endif  // KESTRUM_STORE_SNAPSHOT_H_

// One walk over a store for both writers: what each value is in the format,
// where the current object stands, and the refusal of what cannot be saved.
// The walk reads the store only; it calls no caller's code.
#ifndef TAVELIND_SRC_PERSIST_SAVE_WALK_H_
#define TAVELIND_SRC_PERSIST_SAVE_WALK_H_

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "format.h"
#include "store_access.h"
#include "tavelind/store.h"

namespace tavelind::persist {

// 1-based positions of an object in the store; 0/0 for none.
struct Position {
  uint16_t type = 0;
  uint16_t object = 0;
};

// Tells which object of the store an interface pointer held by a value is
// the face of, without calling it. The table is made on first use.
class ReferenceFinder {
 public:
  explicit ReferenceFinder(const clsKestrum& store) noexcept : store_(store) {}
  // False when the pointer is not the face of an object standing in a type.
  bool Find(const void* pointer, Position* position);

 private:
  const clsKestrum& store_;
  bool built_ = false;
  std::unordered_map<const void*, Position> faces_;
};

struct SavedValue {
  Kind kind;
  Position reference;  // for kDispatch and kUnknown
};

// The kind of a reference or of a value that is no kind of the table;
// throws UnsavableValueError naming the given positions.
SavedValue ClassifyOther(const VARIANT& value, ReferenceFinder& finder, int type_index,
                         int object_index, int property_index);

// The value's kind; throws UnsavableValueError naming the given positions.
// Inline, so that the common kinds are known without a call.
inline SavedValue ClassifyValue(const VARIANT& value, ReferenceFinder& finder, int type_index,
                                int object_index, int property_index) {
  if (const kinds::KindRow* row = kinds::RowOfType(value.vt)) {
    switch (row->payload) {
      case kinds::Payload::kText:
        return {value.bstrVal == nullptr ? Kind::kNullString : Kind::kString, {}};
      case kinds::Payload::kReference: break;
      default: return {row->kind, {}};
    }
  }
  return ClassifyOther(value, finder, type_index, object_index, property_index);
}

// The element kind of an array value (VT_ARRAY | kind) at `depth` arrays
// down, after the checks the readers make of an array (persist/limits.h) and
// of the array's own element kind; throws UnsavableValueError naming the
// given positions.
uint8_t CheckedArrayKind(const VARIANT& value, int depth, int type_index, int object_index,
                         int property_index);

struct SavedCurrent {
  CurrentKind kind = CurrentKind::kNone;
  Position position;                   // kInType
  const StoredObject* detached = nullptr;  // kDetached
};

// Where the current object is; throws UnsavableValueError for a caller's object.
SavedCurrent ClassifyCurrent(const clsKestrum& store);

// Calls, in file order:
//   sink.BeginTypes(count), per type sink.BeginType(objects count), per object
//   sink.Object(object, type index, object index); then sink.Cursor(cursor, current).
// The sink writes an object's properties through ForEachProperty.
template <class Sink>
void WalkStore(const clsKestrum& store, Sink& sink) {
  const SavedCurrent current = ClassifyCurrent(store);
  const auto& types = store.types();
  sink.BeginTypes(types.Count());
  for (int t = 1; t <= types.Count(); ++t) {
    const auto& objects = types.Item(t).objects();
    sink.BeginType(objects.Count());
    for (int o = 1; o <= objects.Count(); ++o) sink.Object(objects.Item(o), t, o);
  }
  sink.Cursor(StoreAccess::ReadCursor(store), current);
}

// Calls visit(name, raw value, saved value, position) for each reachable
// property of an object (none while its count is 0 or less).
template <class Visit>
void ForEachProperty(const StoredObject& object, ReferenceFinder& finder, int type_index,
                     int object_index, Visit&& visit) {
  const int16_t count = StoreAccess::Count(object);
  if (count <= 0) return;
  for (int p = 1; p <= count; ++p) {
    const auto at = static_cast<int16_t>(p);
    const VARIANT& raw = object.PropertyValueAt(at).raw();
    visit(object.PropertyNameAt(at), raw, ClassifyValue(raw, finder, type_index, object_index, p),
          p);
  }
}

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_SAVE_WALK_H_

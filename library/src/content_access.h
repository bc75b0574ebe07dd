// The way to the store's content as the library itself holds it: the lists
// that callers only read through ListView, the cursor, the change count and
// the index, for the code beside the store's operations (saving, loading,
// the search index, the cycle collector) and for its tests. The store's one
// grant to the rest of the library.
#ifndef TAVELIND_SRC_CONTENT_ACCESS_H_
#define TAVELIND_SRC_CONTENT_ACCESS_H_

#include <cstdint>

#include "collection.h"
#include "list_storage.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/store.h"

namespace tavelind::internal {

struct ContentAccess {
  static Collection<Ref<ObjectType>>& Types(clsKestrum& store) noexcept {
    return *store.objects_type_collection_;
  }
  static const Collection<Ref<ObjectType>>& Types(const clsKestrum& store) noexcept {
    return *store.objects_type_collection_;
  }
  static Collection<Ref<StoredObject>>& Objects(ObjectType& type) noexcept {
    return *type.objects_;
  }
  static const Collection<Ref<StoredObject>>& Objects(const ObjectType& type) noexcept {
    return *type.objects_;
  }
  // The stored object itself: type is 1..TypeCount, object 1..the type's count.
  static const Ref<StoredObject>& Object(const clsKestrum& store, int type, int object) noexcept {
    return store.objects_type_collection_->Item(type)->objects_->Item(object);
  }
  static const Ref<ObjectType>& Type(const clsKestrum& store, int type) noexcept {
    return store.objects_type_collection_->Item(type);
  }

  // The cursor's fields, the current object aside.
  struct Cursor {
    int16_t current_type_objects_count = 0;
    int16_t current_type_index = 0;
    int16_t current_object_index = 0;
    uint8_t error_code = 0;
  };
  static Cursor ReadCursor(const clsKestrum& store) noexcept {
    return {store.current_type_objects_count_, store.current_type_index_,
            store.current_object_index_, store.error_code_};
  }
  static void WriteCursor(clsKestrum& store, const Cursor& cursor) noexcept {
    store.current_type_objects_count_ = cursor.current_type_objects_count;
    store.current_type_index_ = cursor.current_type_index;
    store.current_object_index_ = cursor.current_object_index;
    store.error_code_ = cursor.error_code;
  }
  static Ref<clsObject>& Current(clsKestrum& store) noexcept { return store.current_; }
  // Gives every object the store holds, and its cursor, the store's fault mode.
  static void SpreadFaultMode(clsKestrum& store) noexcept { store.SpreadFaultMode(); }

  // The count of changes to the lists of types and objects: what walks and
  // indexes stood on is gone once it moves.
  static uint32_t ListChanges(const clsKestrum& store) noexcept { return store.changes_; }
  static void NoteListsChanged(clsKestrum& store) noexcept { ++store.changes_; }

  // The store's search index, null while it is switched off.
  static const SearchIndex* Index(const clsKestrum& store) noexcept {
    return store.search_index_.get();
  }
};

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_CONTENT_ACCESS_H_

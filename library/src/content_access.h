// The way to the store's content as the library itself holds it: the lists
// that callers only read through ListView, for the code that builds or
// replaces content beside the store's operations, and for its tests.
#ifndef TAVELIND_SRC_CONTENT_ACCESS_H_
#define TAVELIND_SRC_CONTENT_ACCESS_H_

#include "tavelind/internal/collection.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/store.h"

namespace tavelind::internal {

struct ContentAccess {
  static Collection<Ref<ObjectType>>& Types(clsKestrum& store) noexcept {
    return store.objects_type_collection_;
  }
  static Collection<Ref<StoredObject>>& Objects(ObjectType& type) noexcept { return type.objects_; }
  // The stored object itself: type is 1..TypeCount, object 1..the type's count.
  static const Ref<StoredObject>& Object(const clsKestrum& store, int type, int object) noexcept {
    return store.objects_type_collection_.Item(type)->objects_.Item(object);
  }
  static const Ref<ObjectType>& Type(const clsKestrum& store, int type) noexcept {
    return store.objects_type_collection_.Item(type);
  }
};

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_CONTENT_ACCESS_H_

// The store's whole state as saving reads it and loading replaces it.
#ifndef TAVELIND_SRC_PERSIST_STORE_ACCESS_H_
#define TAVELIND_SRC_PERSIST_STORE_ACCESS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tavelind/stored_object.h"
#include "tavelind/store.h"

namespace tavelind::persist {

struct Cursor {
  int16_t type_count = 0;
  int16_t current_type_objects_count = 0;
  int16_t current_type_index = 0;
  int16_t current_object_index = 0;
  uint8_t error_code = 0;
};

// A store's content built aside; Install swaps it in.
struct StoreImage {
  internal::Collection<Ref<ObjectType>> types;
  Ref<clsObject> current;
  Cursor cursor;
};

struct StoreAccess {
  static Cursor ReadCursor(const clsKestrum& store) noexcept {
    return {store.CountTypes(), store.CurrentTypeObjectsCount_, store.CurrentTypeIndex_,
            store.CurrentObjectIndex_, store.ErrorCode_};
  }

  // Exchanges the store's state with the image's, without failing: the image
  // then holds the old content, for the caller to release once the store is
  // whole again.
  static void Install(clsKestrum& store, StoreImage& image) noexcept {
    std::swap(store.ObjectsTypeCollection_, image.types);
    std::swap(store.current_, image.current);
    const Cursor old = ReadCursor(store);
    store.CurrentTypeObjectsCount_ = image.cursor.current_type_objects_count;
    store.CurrentTypeIndex_ = image.cursor.current_type_index;
    store.CurrentObjectIndex_ = image.cursor.current_object_index;
    store.ErrorCode_ = image.cursor.error_code;
    image.cursor = old;
  }

  static int16_t Count(const StoredObject& object) noexcept { return object.count_; }
  // Meaningful while Count is positive: exactly Count records.
  static const std::vector<internal::clsObjectProperty>& Properties(
      const StoredObject& object) noexcept {
    return object.CurrentObjectProperty_;
  }

  // A fresh object with `count` records (none when count is 0 or less), no box.
  static Ref<StoredObject> MakeObject(int16_t count) {
    Ref<StoredObject> object = StoredObject::Create();
    object->ResetProperties(count);
    return object;
  }
  // Fill record `position` (1..Count) of an object being loaded, through the
  // object's own writers, which keep its search keys.
  static void SetName(StoredObject& object, int16_t position, std::u16string&& name) noexcept {
    object.StoreName(static_cast<size_t>(position - 1), std::move(name));
  }
  static void SetValue(StoredObject& object, int16_t position, Variant value) noexcept {
    // A record being loaded holds Empty: letting it go runs nothing.
    (void)object.StoreValue(static_cast<size_t>(position - 1), std::move(value));
  }
};

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_STORE_ACCESS_H_

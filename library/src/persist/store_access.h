// The store's whole state as saving reads it and loading replaces it.
#ifndef TAVELIND_SRC_PERSIST_STORE_ACCESS_H_
#define TAVELIND_SRC_PERSIST_STORE_ACCESS_H_

#include <cstdint>
#include <utility>
#include <string_view>
#include <vector>

#include "../content_access.h"
#include "../property_block.h"
#include "../reference_cycles.h"
#include "tavelind/store.h"
#include "tavelind/stored_object.h"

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
  StoreImage() = default;
  // The source is left empty (its lists go with the move): its destructor
  // then frees nothing a second time.
  StoreImage(StoreImage&&) noexcept = default;
  StoreImage& operator=(StoreImage&&) = delete;
  // What it holds goes with it: the content a load replaced may be objects
  // that refer to one another.
  ~StoreImage() {
    internal::FreeCycles(
        [this](std::vector<internal::HeldObject>& held) {
          internal::GatherTypes(types, current.get(), held);
        },
        internal::kUnlimitedReach);
  }

  internal::Collection<Ref<ObjectType>> types;
  Ref<clsObject> current;
  Cursor cursor;
};

struct StoreAccess {
  static Cursor ReadCursor(const clsKestrum& store) noexcept {
    const internal::ContentAccess::Cursor fields = internal::ContentAccess::ReadCursor(store);
    return {store.TypeCount(), fields.current_type_objects_count, fields.current_type_index,
            fields.current_object_index, fields.error_code};
  }

  // Exchanges the store's state with the image's, without failing: the image
  // then holds the old content, for the caller to release once the store is
  // whole again.
  static void Install(clsKestrum& store, StoreImage& image) noexcept {
    using internal::ContentAccess;
    std::swap(ContentAccess::Types(store), image.types);
    ContentAccess::NoteListsChanged(store);  // what walks and indexes stood on is gone
    std::swap(ContentAccess::Current(store), image.current);
    const Cursor old = ReadCursor(store);
    ContentAccess::WriteCursor(
        store, {image.cursor.current_type_objects_count, image.cursor.current_type_index,
                image.cursor.current_object_index, image.cursor.error_code});
    image.cursor = old;
    ContentAccess::SpreadFaultMode(store);  // the loaded objects report as the store does
  }

  static int16_t Count(const StoredObject& object) noexcept {
    return internal::ObjectAccess::Count(object);
  }
  static Ref<StoredObject> MakeObject(int16_t count) {
    return internal::ObjectAccess::MakeObject(count);
  }
  static void SetName(StoredObject& object, int16_t position, std::u16string_view name) {
    internal::ObjectAccess::SetName(object, position, name);
  }
  static void SetValue(StoredObject& object, int16_t position, Variant value) {
    internal::ObjectAccess::SetValue(object, position, std::move(value));
  }
};

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_STORE_ACCESS_H_

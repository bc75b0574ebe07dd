// Builds a store's new content aside, for both readers: objects in types,
// values, references resolved once every object exists, the cursor. Nothing
// here touches the store being loaded until Install.
#ifndef TAVELIND_SRC_PERSIST_IMAGE_BUILDER_H_
#define TAVELIND_SRC_PERSIST_IMAGE_BUILDER_H_

#include <cstdint>
#include <vector>

#include "format.h"
#include "save_walk.h"
#include "store_access.h"

namespace tavelind::persist {

// Where a reference is to be filled in: a property's value, an element of
// an array of variants, or an element of an array of references.
struct Slot {
  StoredObject* object = nullptr;
  int16_t position = 0;
  VARIANT* variant = nullptr;
  void** pointer = nullptr;
};

class ImageBuilder {
 public:
  // Set `build` false to check only: objects are counted, not made.
  explicit ImageBuilder(bool build = true) : build_(build) {}

  void BeginTypes(int count);
  void BeginType(int objects_count);
  // A new object at the end of the last type, or null when only checking.
  StoredObject* AddObject(int16_t property_count);
  // The detached current object, or null when only checking.
  StoredObject* SetCurrentDetached(int16_t property_count);
  void SetCurrentInType(Position position, uint64_t offset);
  // `offset` is where the cursor stands, for the error when its type count
  // is not the number of types read.
  void SetCursor(const Cursor& cursor, uint64_t offset) noexcept {
    image_.cursor = cursor;
    cursor_offset_ = offset;
  }

  // The slot (in an object from AddObject or SetCurrentDetached) will refer
  // to the object at `target` once everything is read; `offset` is where the
  // reference stood, for the error when there is no such object.
  void AddReference(const Slot& slot, Kind kind, Position target, uint64_t offset);

  bool building() const noexcept { return build_; }

  // Checks every position named and makes the references: throws
  // StoreFormatError (or std::bad_alloc) before any value refers to anything.
  StoreImage Finish();

  uint64_t types() const noexcept { return types_; }
  uint64_t objects() const noexcept { return objects_; }
  uint64_t properties() const noexcept { return properties_; }

 private:
  struct Fixup {
    Slot slot;
    Kind kind;
    Position target;
    uint64_t offset;
  };
  bool Exists(Position position) const noexcept;
  const Ref<StoredObject>& At(Position position) const noexcept;

  bool build_;
  StoreImage image_;
  std::vector<uint16_t> objects_per_type_;  // when only checking
  std::vector<Fixup> fixups_;
  bool current_in_type_ = false;
  Position current_position_;
  uint64_t current_offset_ = 0;
  uint64_t cursor_offset_ = 0;
  uint64_t types_ = 0, objects_ = 0, properties_ = 0;
};

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_IMAGE_BUILDER_H_

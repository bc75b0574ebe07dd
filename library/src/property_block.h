// How a StoredObject keeps its properties: one block per list of properties,
//
//   [PropertyBlock][hashes, when not the object's][records: size][text]
//
// and the hashes of a list of up to kInlineHashes properties in the object's
// own allocation, right after it. The hashes are packed, eight properties to
// a cache line, so that a search over objects made one after another (their
// slots lie side by side, object_slots.h) reads little more than those
// lines, touching a record or the text only where both hashes match. The
// records hold the values (a string laid out in the text is a value whose
// string points there) and where each name lies in the text. Text that
// outgrows the block moves, compacted, to an allocation of its own; records
// and hashes never move while the list stands.
#ifndef TAVELIND_SRC_PROPERTY_BLOCK_H_
#define TAVELIND_SRC_PROPERTY_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tavelind/stored_object.h"
#include "tavelind/variant.h"

namespace tavelind::internal {

// The hashes of one property's name and value (property_hash.h); both are 0
// for a fresh record (the empty name, Empty).
struct PropertyHashes {
  uint32_t name = 0;
  uint32_t value = 0;
};
static_assert(sizeof(PropertyHashes) == 8, "eight properties' hashes to a cache line");

struct PropertyRecord {
  Variant value;           // Empty until set
  uint32_t name_at = 0;    // the name: text()[name_at, name_at + name_size)
  uint32_t name_size = 0;  // empty until set
};

// The lists of up to this many properties keep their hashes in the object.
inline constexpr int16_t kInlineHashes = 8;

struct PropertyBlock {
  int16_t size = 0;                     // records
  bool own_hashes = false;              // the hashes lie in the block, before the records
  uint32_t used = 0;                    // text units written, dead ones included
  uint32_t capacity = 0;                // text units there is room for
  PropertyHashes* hashes_at = nullptr;  // size of them
  char16_t* own_text = nullptr;         // the text once it outgrew the block

  PropertyHashes* hashes() noexcept { return hashes_at; }
  const PropertyHashes* hashes() const noexcept { return hashes_at; }
  PropertyRecord* records() noexcept {
    return reinterpret_cast<PropertyRecord*>(reinterpret_cast<char*>(this + 1) + HashBytes());
  }
  const PropertyRecord* records() const noexcept {
    return reinterpret_cast<const PropertyRecord*>(reinterpret_cast<const char*>(this + 1) +
                                                   HashBytes());
  }
  char16_t* text() noexcept {
    return own_text != nullptr ? own_text : reinterpret_cast<char16_t*>(records() + size);
  }
  const char16_t* text() const noexcept {
    return own_text != nullptr ? own_text : reinterpret_cast<const char16_t*>(records() + size);
  }
  std::u16string_view NameAt(int16_t i) const noexcept {
    const PropertyRecord& r = records()[i];
    return {text() + r.name_at, r.name_size};
  }
  // Whether `p` points into the text.
  bool Holds(const void* p) const noexcept {
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto begin = reinterpret_cast<uintptr_t>(text());
    return at >= begin && at < begin + capacity * sizeof(char16_t);
  }
  // Whether a value is a string laid out in the text.
  bool InText(const Variant& value) const noexcept {
    return value.vt() == VT_BSTR && Holds(value.raw().bstrVal);
  }

 private:
  size_t HashBytes() const noexcept {
    return own_hashes ? static_cast<size_t>(size) * sizeof(PropertyHashes) : 0;
  }
};
static_assert(sizeof(PropertyBlock) % alignof(PropertyRecord) == 0, "records follow the header");

// Releases a block and its values (a value's Release may call callers' code:
// the block is no longer any object's by then).
struct BlockRelease {
  void operator()(PropertyBlock* block) const noexcept;
};
using OwnedBlock = std::unique_ptr<PropertyBlock, BlockRelease>;
// `size` fresh records with room for `text_units` of text, in one block,
// for `object`: a list of up to kInlineHashes properties keeps its hashes in
// the object, and making it clears them there. Throws std::bad_alloc with
// nothing changed.
OwnedBlock MakeBlock(StoredObject& object, int16_t size, size_t text_units);

// What the modules above the object reach of its storage.
struct ObjectAccess {
  static const PropertyBlock* Block(const StoredObject& object) noexcept { return object.block_; }
  // The count as written, checked by nothing: the callers are on the store's thread.
  static int16_t Count(const StoredObject& object) noexcept { return object.count_; }
  // Every property, also those a count of 0 or less made unreachable: they
  // still hold their values.
  static int16_t Size(const StoredObject& object) noexcept {
    return object.block_ == nullptr ? int16_t{0} : object.block_->size;
  }
  // Where the object keeps the hashes of a list of up to kInlineHashes
  // properties: right after it, in its own allocation (object_slots.h).
  static PropertyHashes* InlineHashes(const StoredObject& object) noexcept {
    return reinterpret_cast<PropertyHashes*>(
        const_cast<char*>(reinterpret_cast<const char*>(&object)) + kInlineOffset);
  }
  // The hashes of the object's list while its count is positive, found
  // without reading the block where they lie in the object.
  static const PropertyHashes* Hashes(const StoredObject& object, int16_t count) noexcept {
    return count <= kInlineHashes ? InlineHashes(object) : object.block_->hashes();
  }
  static constexpr size_t kInlineOffset = (sizeof(StoredObject) + alignof(PropertyHashes) - 1) /
                                          alignof(PropertyHashes) * alignof(PropertyHashes);
  // What an object's allocation takes.
  static constexpr size_t kObjectBytes = kInlineOffset + kInlineHashes * sizeof(PropertyHashes);
  static const Variant& Value(const StoredObject& object, int16_t i) noexcept {
    return object.block_->records()[i].value;
  }

  // The store's mode, given to the objects it holds (no thread check: the
  // store's own).
  static void SetFaultMode(StoredObject& object, FaultMode mode) noexcept {
    object.fault_mode_ = mode;
  }
  // A search index covers the object as it stands: its next edit tells.
  static void Watch(StoredObject& object) noexcept { object.watched_ = true; }
  // Moves the value at `i` out, leaving Empty (freeing objects that hold
  // only one another).
  static void Take(StoredObject& object, int16_t i, std::vector<Variant>& taken);

  // A fresh object with `count` records (none when count is 0 or less), no box.
  static Ref<StoredObject> MakeObject(int16_t count);
  // position is 1..the count given to MakeObject.
  static void SetName(StoredObject& object, int16_t position, std::u16string_view name) {
    object.PutName(position, name);
  }
  // A short string goes into the object's text (std::bad_alloc when it
  // cannot grow), everything else is moved in.
  static void SetValue(StoredObject& object, int16_t position, Variant value) {
    object.PutKept(position, std::move(value));
  }
  // A copy of the object (StoredObject::Duplicate).
  static Ref<StoredObject> Duplicate(const StoredObject& source, const Footing& footing) {
    return StoredObject::Duplicate(source, footing);
  }
};

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_PROPERTY_BLOCK_H_

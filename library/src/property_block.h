// How a StoredObject keeps its properties: one block per list of properties.
//
//   [hashes: size pairs][PropertyBlock][records: size][text: capacity units]
//                       ^ the object's pointer
//
// The hashes come first and packed, eight properties to a cache line, so
// that a search reads one line per eight properties and touches a record
// or the text only where both hashes match. The records hold the values (a
// string laid out in the text is a value whose string points there) and
// where each name lies in the text. Text that outgrows the block moves,
// compacted, to an allocation of its own; records and hashes never move
// while the list stands.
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

struct PropertyBlock {
  int16_t size = 0;        // records
  uint32_t used = 0;       // text units written, dead ones included
  uint32_t capacity = 0;   // text units there is room for
  char16_t* own_text = nullptr;  // the text once it outgrew the block

  PropertyHashes* hashes() noexcept { return reinterpret_cast<PropertyHashes*>(this) - size; }
  const PropertyHashes* hashes() const noexcept {
    return reinterpret_cast<const PropertyHashes*>(this) - size;
  }
  PropertyRecord* records() noexcept { return reinterpret_cast<PropertyRecord*>(this + 1); }
  const PropertyRecord* records() const noexcept {
    return reinterpret_cast<const PropertyRecord*>(this + 1);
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
};
static_assert(sizeof(PropertyBlock) % alignof(PropertyRecord) == 0, "records follow the header");

// Releases a block and its values (a value's Release may call callers' code:
// the block is no longer any object's by then).
struct BlockRelease {
  void operator()(PropertyBlock* block) const noexcept;
};
using OwnedBlock = std::unique_ptr<PropertyBlock, BlockRelease>;
// `size` fresh records with room for `text_units` of text, in one block.
// Throws std::bad_alloc.
OwnedBlock MakeBlock(int16_t size, size_t text_units);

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
  // The hashes of a block whose size is `size` (the count, where positive),
  // found without reading the header.
  static const PropertyHashes* Hashes(const PropertyBlock& block, int16_t size) noexcept {
    return reinterpret_cast<const PropertyHashes*>(&block) - size;
  }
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

// Slots of one size carved from slabs of their own, so that objects made one
// after another lie side by side and a walk over them reads memory in order
// (the allocator otherwise puts each object's properties between them).
//
// A slab that empties goes back to the system, but for one kept for the next
// objects, so that a store that shrinks gives its memory back and one that
// fills and empties over and over does not ask for a slab each time.
// Any thread may take and give slots: a lock guards the slabs.
#ifndef TAVELIND_SRC_OBJECT_SLOTS_H_
#define TAVELIND_SRC_OBJECT_SLOTS_H_

#include <cstddef>

#include "spin_lock.h"

namespace tavelind::internal {

class SlotPool {
 public:
  // Slots of `slot_size` bytes (at least a pointer's, rounded up to 16).
  explicit SlotPool(size_t slot_size);
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;
  // Every slot must have been given back.
  ~SlotPool();

  // A slot; std::bad_alloc when no slab can be had.
  void* Take();
  // `slot` came from Take() of this pool.
  void Give(void* slot) noexcept;

  // The slabs held, the kept empty one included.
  size_t SlabCount() const;
  static constexpr size_t kSlabBytes = size_t{64} << 10;

 private:
  struct Slab;
  Slab* NewSlab();
  void Unlink(Slab* slab) noexcept;
  void Link(Slab* slab) noexcept;

  const size_t slot_size_;
  const size_t slots_per_slab_;
  mutable SpinLock lock_;
  Slab* with_room_ = nullptr;  // the slabs with a free slot, doubly linked
  size_t slabs_ = 0;
  size_t empty_ = 0;  // slabs with no slot taken
};

// The pool StoredObject's allocations come from (never destroyed: objects
// may outlive every static); under AddressSanitizer each object is an
// allocation of its own instead, so that leaks and use after free are seen.
// Slots of ObjectAccess::kObjectBytes (property_block.h).
void* TakeObjectSlot();
void GiveObjectSlot(void* slot) noexcept;

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_OBJECT_SLOTS_H_

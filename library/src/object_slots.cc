#include "object_slots.h"

#include <new>

#include "property_block.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TAVELIND_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define TAVELIND_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define TAVELIND_POISON(at, size) ((void)(at), (void)(size))
#define TAVELIND_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace tavelind::internal {

// At the start of each slab, which is aligned to its size, so that a slot
// finds its slab by its address.
struct SlotPool::Slab {
  Slab* prev = nullptr;
  Slab* next = nullptr;
  void* free = nullptr;  // slots given back, each holding the next one's address
  size_t live = 0;       // slots taken
  size_t fresh = 0;      // slots handed out from the slab's untouched end
  bool linked = false;   // in with_room_
};

namespace {

constexpr size_t kHeaderBytes = 64;
// NOLINTNEXTLINE(bugprone-sizeof-expression): SlotPool is complete here.
static_assert(sizeof(SlotPool) > 0 && kHeaderBytes >= 48, "a slab's header fits its room");

size_t RoundedSlot(size_t size) {
  const size_t at_least = size < sizeof(void*) ? sizeof(void*) : size;
  return (at_least + 15) & ~size_t{15};
}

}  // namespace

SlotPool::SlotPool(size_t slot_size)
    : slot_size_(RoundedSlot(slot_size)),
      slots_per_slab_((kSlabBytes - kHeaderBytes) / slot_size_) {}

SlotPool::~SlotPool() {
  while (with_room_ != nullptr) {
    Slab* slab = with_room_;
    Unlink(slab);
    TAVELIND_UNPOISON(slab, kSlabBytes);
    ::operator delete (static_cast<void*>(slab), std::align_val_t{kSlabBytes});
  }
}

SlotPool::Slab* SlotPool::NewSlab() {
  void* at = ::operator new (kSlabBytes, std::align_val_t{kSlabBytes});
  auto* slab = ::new (at) Slab();
  TAVELIND_POISON(static_cast<char*>(at) + kHeaderBytes, kSlabBytes - kHeaderBytes);
  ++slabs_;
  ++empty_;
  return slab;
}

void SlotPool::Link(Slab* slab) noexcept {
  slab->prev = nullptr;
  slab->next = with_room_;
  if (with_room_ != nullptr) with_room_->prev = slab;
  with_room_ = slab;
  slab->linked = true;
}

void SlotPool::Unlink(Slab* slab) noexcept {
  if (slab->prev != nullptr) slab->prev->next = slab->next;
  else with_room_ = slab->next;
  if (slab->next != nullptr) slab->next->prev = slab->prev;
  slab->prev = slab->next = nullptr;
  slab->linked = false;
}

void* SlotPool::Take() {
  const SpinLocked locked(lock_);
  if (with_room_ == nullptr) Link(NewSlab());  // throws with nothing changed
  Slab* slab = with_room_;
  char* slot;
  if (slab->free != nullptr) {
    slot = static_cast<char*>(slab->free);
    TAVELIND_UNPOISON(slot, slot_size_);
    slab->free = *reinterpret_cast<void**>(slot);
  } else {
    slot = reinterpret_cast<char*>(slab) + kHeaderBytes + slab->fresh * slot_size_;
    ++slab->fresh;
    TAVELIND_UNPOISON(slot, slot_size_);
  }
  if (slab->live++ == 0) --empty_;
  if (slab->free == nullptr && slab->fresh == slots_per_slab_) Unlink(slab);
  return slot;
}

void SlotPool::Give(void* slot) noexcept {
  const SpinLocked locked(lock_);
  // A slot's slab is found by masking the slot's address.
  auto* slab = reinterpret_cast<Slab*>(  // NOLINT(performance-no-int-to-ptr)
      reinterpret_cast<uintptr_t>(slot) & ~(kSlabBytes - 1));
  *static_cast<void**>(slot) = slab->free;
  slab->free = slot;
  TAVELIND_POISON(slot, slot_size_);
  if (!slab->linked) Link(slab);
  if (--slab->live > 0) return;
  if (empty_ == 0) {
    ++empty_;  // kept for the next objects
    return;
  }
  Unlink(slab);
  --slabs_;
  TAVELIND_UNPOISON(slab, kSlabBytes);
  ::operator delete (static_cast<void*>(slab), std::align_val_t{kSlabBytes});
}

size_t SlotPool::SlabCount() const {
  const SpinLocked locked(lock_);
  return slabs_;
}

#if defined(__SANITIZE_ADDRESS__)

void* TakeObjectSlot() { return ::operator new(ObjectAccess::kObjectBytes); }
void GiveObjectSlot(void* slot) noexcept { ::operator delete(slot); }

#else

namespace {
SlotPool& ObjectPool() {
  static SlotPool* const pool = new SlotPool(ObjectAccess::kObjectBytes);
  return *pool;
}
}  // namespace

void* TakeObjectSlot() { return ObjectPool().Take(); }
void GiveObjectSlot(void* slot) noexcept { ObjectPool().Give(slot); }

#endif

}  // namespace tavelind::internal

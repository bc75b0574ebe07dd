// Internal to the library: the store's lists, seen by callers only through
// ListView (store.h).
//
// An ordered, 1-based list of references with O(1) access by position. It
// offers exactly what the store needs of a list, and refuses to grow past
// 32 767 elements (OverflowError) without changing anything.
//
// The elements live in chunks of at most kChunk slots, each chunk a ring of
// its own, and the chunks in a ring of chunks. Adding or removing an element
// shifts the elements of its own chunk on the shorter side of the list; every
// whole chunk between it and that end turns its ring by one step and hands one
// element to its neighbour. So an edit anywhere moves at most two chunks'
// parts (by memmove where the elements allow) and one element per chunk
// between, and one at either end is O(1). A list of up to kChunk elements is
// a single ring; a longer one keeps a chunk free so that both ends have room.
#ifndef TAVELIND_SRC_COLLECTION_H_
#define TAVELIND_SRC_COLLECTION_H_

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "tavelind/errors.h"
#include "tavelind/ref.h"

namespace tavelind::internal {

// A type whose value may be moved to another address by copying its bytes,
// with nothing left to do at the old address: the moved-to bytes are the
// value, the old ones are dropped without running the destructor.
template <class T>
struct IsTriviallyRelocatable : std::is_trivially_copyable<T> {};

// A Ref is one pointer to the object it counts: it refers to no address of
// its own and nothing refers to it, so copying its bytes to a new place and
// forgetting the old ones is a move that needs no count change.
template <class U>
struct IsTriviallyRelocatable<Ref<U>> : std::true_type {
  static_assert(sizeof(Ref<U>) == sizeof(U*) && std::is_standard_layout_v<Ref<U>>,
                "a Ref must be exactly its pointer to be moved by its bytes");
};

template <class T>
class Collection {
  static_assert(std::is_nothrow_move_assignable_v<T> && std::is_nothrow_default_constructible_v<T>,
                "shifting elements must not fail half-way");

 public:
  static constexpr int kChunk = 256;  // a power of two

  Collection() = default;  // create: a new, empty list
  Collection(const Collection&) = default;
  Collection& operator=(const Collection&) = default;
  // A list moved from is empty, as a new one: its count goes with the items.
  Collection(Collection&& other) noexcept
      : slots_(std::move(other.slots_)),
        heads_(std::move(other.heads_)),
        bits_(std::exchange(other.bits_, 0)),
        mask_(std::exchange(other.mask_, 0)),
        chunk_mask_(std::exchange(other.chunk_mask_, 0)),
        first_(std::exchange(other.first_, 0)),
        gap_(std::exchange(other.gap_, 0)),
        size_(std::exchange(other.size_, 0)) {
    other.slots_.clear();
    other.heads_.clear();
  }
  Collection& operator=(Collection&& other) noexcept {
    if (this != &other) {
      Collection taken(std::move(other));
      std::swap(slots_, taken.slots_);
      std::swap(heads_, taken.heads_);
      std::swap(bits_, taken.bits_);
      std::swap(mask_, taken.mask_);
      std::swap(chunk_mask_, taken.chunk_mask_);
      std::swap(first_, taken.first_);
      std::swap(gap_, taken.gap_);
      std::swap(size_, taken.size_);
    }  // the old items go with `taken`, once this list is whole
    return *this;
  }

  int Count() const noexcept { return size_; }

  // position is 1..Count().
  const T& Item(int position) const noexcept {
    assert(position >= 1 && position <= Count());
    return slots_[Slot(gap_ + position - 1)];
  }

  // How many items from `position` on (RunAfter) or up to it (RunBefore),
  // `position` included, lie side by side in memory: a walk steps through
  // them by pointer from &Item(position).
  int RunAfter(int position) const noexcept {
    assert(position >= 1 && position <= Count());
    const int v = gap_ + position - 1;
    const int in_ring = mask_ - static_cast<int>(Slot(v) & static_cast<size_t>(mask_)) + 1;
    return std::min({mask_ - (v & mask_) + 1, in_ring, size_ - position + 1});
  }
  int RunBefore(int position) const noexcept {
    assert(position >= 1 && position <= Count());
    const int v = gap_ + position - 1;
    const int in_ring = static_cast<int>(Slot(v) & static_cast<size_t>(mask_)) + 1;
    return std::min({(v & mask_) + 1, in_ring, position});
  }

  void Add(T item) { Insert(size_, std::move(item)); }

  // The item comes to stand at position (1..Count()); those from there move up.
  void AddBefore(T item, int position) {
    assert(position >= 1 && position <= Count());
    Insert(position - 1, std::move(item));
  }

  void Remove(int position) noexcept {
    assert(position >= 1 && position <= Count());
    const int at = gap_ + position - 1;
    T removed = std::move(slots_[Slot(at)]);  // released once the list is whole again
    if (position - 1 < size_ / 2) {
      ShiftUp(gap_, at);
      ++gap_;
      if (gap_ == chunk_size() &&
          chunk_mask_ != 0) {  // the first chunk is empty: it goes to the back
        first_ = (first_ + 1) & chunk_mask_;
        gap_ = 0;
      }
    } else {
      ShiftDown(at + 1, gap_ + size_);
    }
    if (--size_ == 0) gap_ = 0;
  }

  void Reserve(int count) {
    if (!Fits(count, Capacity())) Regrow(count);
  }

 private:
  // Elements stand at virtual indices gap_ .. gap_ + size_ - 1. Virtual index
  // v lies in chunk v / chunk_size() counted from first_, at that chunk's
  // ring slot (head + v) % chunk_size(). Every slot outside the list holds T().
  int Capacity() const noexcept { return static_cast<int>(slots_.size()); }
  int chunk_size() const noexcept { return mask_ + 1; }
  int Chunks() const noexcept { return chunk_mask_ + 1; }
  int Physical(int chunk) const noexcept { return (first_ + chunk) & chunk_mask_; }
  size_t Slot(int v) const noexcept {
    const int chunk = Physical(v >> bits_);
    return (static_cast<size_t>(chunk) << bits_) +
           static_cast<size_t>((heads_[static_cast<size_t>(chunk)] + v) & mask_);
  }
  T& At(int v) noexcept { return slots_[Slot(v)]; }

  // Moves the element at virtual index `from` to `to`, whose slot is free;
  // `from` is left to be filled or vacated.
  void Relocate(int to, int from) noexcept {
    if constexpr (IsTriviallyRelocatable<T>::value) {
      std::memcpy(static_cast<void*>(&At(to)), static_cast<const void*>(&At(from)), sizeof(T));
    } else {
      At(to) = std::move(At(from));
    }
  }
  // Makes the slot of a relocated-from element T() again.
  void Vacate(int v) noexcept {
    if constexpr (IsTriviallyRelocatable<T>::value) ::new (static_cast<void*>(&At(v))) T();
  }
  // Turns chunk c's ring by one step: offset k shows what offset k - step showed.
  void Turn(int c, int step) noexcept {
    int& head = heads_[static_cast<size_t>(Physical(c))];
    head = (head - step) & mask_;
  }

  // Within chunk c, the elements at offsets [x, y) move to [x + 1, y + 1);
  // y is free and y < chunk_size(). Relocatable elements go in runs that are
  // contiguous in memory, at most three of them.
  void RangeUp(int c, int x, int y) noexcept {
    if constexpr (IsTriviallyRelocatable<T>::value) {
      const int chunk = Physical(c), head = heads_[static_cast<size_t>(chunk)];
      T* base = &slots_[static_cast<size_t>(chunk) << bits_];
      while (y > x) {
        const int top = (head + y - 1) & mask_;  // where the highest source lies
        const int run = top == mask_ ? 1 : std::min(y - x, top + 1);
        if (top == mask_) {
          std::memcpy(static_cast<void*>(base), static_cast<const void*>(base + mask_), sizeof(T));
        } else {
          std::memmove(static_cast<void*>(base + top - run + 2),
                       static_cast<const void*>(base + top - run + 1),
                       sizeof(T) * static_cast<size_t>(run));
        }
        y -= run;
      }
    } else {
      const int first = c << bits_;
      for (int k = y; k > x; --k) Relocate(first + k, first + k - 1);
    }
  }

  // Within chunk c, the elements at offsets [x, y) move to [x - 1, y - 1);
  // x - 1 is free and x >= 1.
  void RangeDown(int c, int x, int y) noexcept {
    if constexpr (IsTriviallyRelocatable<T>::value) {
      const int chunk = Physical(c), head = heads_[static_cast<size_t>(chunk)];
      T* base = &slots_[static_cast<size_t>(chunk) << bits_];
      while (x < y) {
        const int bottom = (head + x) & mask_;  // where the lowest source lies
        const int run = bottom == 0 ? 1 : std::min(y - x, mask_ + 1 - bottom);
        if (bottom == 0) {
          std::memcpy(static_cast<void*>(base + mask_), static_cast<const void*>(base), sizeof(T));
        } else {
          std::memmove(static_cast<void*>(base + bottom - 1),
                       static_cast<const void*>(base + bottom),
                       sizeof(T) * static_cast<size_t>(run));
        }
        x += run;
      }
    } else {
      const int first = c << bits_;
      for (int k = x; k < y; ++k) Relocate(first + k - 1, first + k);
    }
  }

  // Elements at [a, b) move to [a + 1, b + 1); b must be free, a is left free.
  void ShiftUp(int a, int b) noexcept {
    if (a == b) return;
    const int ca = a >> bits_, cb = b >> bits_;
    if (ca == cb) {
      RangeUp(ca, a & mask_, b & mask_);
    } else {
      RangeUp(cb, 0, b & mask_);
      for (int c = cb - 1; c > ca; --c) {  // whole chunks: one element across, one turn
        Relocate((c + 1) << bits_, (c << bits_) + mask_);
        Turn(c, 1);
      }
      Relocate((ca + 1) << bits_, (ca << bits_) + mask_);
      RangeUp(ca, a & mask_, mask_);
    }
    Vacate(a);
  }

  // Elements at [a, b) move to [a - 1, b - 1); a - 1 must be free, b - 1 is
  // left free.
  void ShiftDown(int a, int b) noexcept {
    if (a == b) return;
    const int lo = a - 1, last = b - 1;
    const int cl = lo >> bits_, cb = last >> bits_;
    if (cl == cb) {
      RangeDown(cl, (lo & mask_) + 1, (last & mask_) + 1);
    } else {
      RangeDown(cl, (lo & mask_) + 1, mask_ + 1);
      for (int c = cl + 1; c < cb; ++c) {
        Relocate((c << bits_) - 1, c << bits_);
        Turn(c, -1);
      }
      Relocate((cb << bits_) - 1, cb << bits_);
      RangeDown(cb, 1, (last & mask_) + 1);
    }
    Vacate(last);
  }

  // Whether `count` elements fit in `capacity` slots. Past one ring, a
  // chunk's worth is kept free, so that both ends have room whatever the gap
  // at the front: an edit never has to take the longer side.
  static bool Fits(int count, int capacity) noexcept {
    return capacity <= kChunk ? count <= capacity : count <= capacity - kChunk;
  }

  // There is a free slot before the first element or after the last.
  bool RoomAtFront() const noexcept {
    return gap_ > 0 || chunk_mask_ == 0 || ((gap_ + size_ + mask_) >> bits_) < Chunks();
  }
  bool RoomAtBack() const noexcept { return chunk_mask_ == 0 || gap_ + size_ < Capacity(); }

  // Checks the limit and grows when full, throwing before anything has
  // changed; then shifts the shorter side of `at` (0-based) where it has room.
  void Insert(int at, T&& item) {
    if (size_ >= kMaxCount) throw OverflowError();
    if (!Fits(size_ + 1, Capacity())) Regrow(size_ + 1);
    if ((at < size_ / 2 && RoomAtFront()) || !RoomAtBack()) {
      if (gap_ == 0) {
        if (chunk_mask_ == 0) {
          Turn(0, 1);  // the free slot at the end comes round to the front
          gap_ = 1;
        } else {
          first_ = (first_ - 1) & chunk_mask_;  // an empty chunk from the back
          gap_ = chunk_size();
        }
      }
      ShiftDown(gap_, gap_ + at);
      --gap_;
    } else {
      if (gap_ + size_ == Capacity()) {  // a single ring, free only at the front
        Turn(0, -1);
        --gap_;
      }
      ShiftUp(gap_ + at, gap_ + size_);
    }
    At(gap_ + at) = std::move(item);
    ++size_;
  }

  // Room for at least `count`, a power of two of slots, the elements in
  // order from the first slot.
  void Regrow(int count) {
    int capacity = Capacity() == 0 ? 4 : Capacity();
    while (!Fits(count, capacity)) capacity *= 2;
    const int chunk = capacity < kChunk ? capacity : kChunk;
    std::vector<T> fresh(static_cast<size_t>(capacity));
    std::vector<int> heads(static_cast<size_t>(capacity / chunk), 0);
    for (int i = 0; i < size_; ++i) fresh[static_cast<size_t>(i)] = std::move(At(gap_ + i));
    slots_.swap(fresh);
    heads_.swap(heads);
    bits_ = 0;
    while ((1 << bits_) < chunk) ++bits_;
    mask_ = chunk - 1;
    chunk_mask_ = capacity / chunk - 1;
    first_ = 0;
    gap_ = 0;
  }

  std::vector<T> slots_;    // empty, or a power of two in size; chunk c at c << bits_
  std::vector<int> heads_;  // each chunk's ring head
  int bits_ = 0;            // log2 of the chunk size
  int mask_ = 0;            // chunk size - 1
  int chunk_mask_ = 0;      // number of chunks - 1
  int first_ = 0;           // physical chunk of virtual chunk 0
  int gap_ = 0;             // free slots before the first element
  int size_ = 0;
};

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_COLLECTION_H_

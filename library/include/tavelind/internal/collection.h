// Internal to the library: the store's lists, seen by callers only through
// ListView (store.h).
//
// An ordered, 1-based list of references with O(1) access by position. It
// offers exactly what the store needs of a list, and refuses to grow past
// 32 767 elements (OverflowError) without changing anything.
//
// The elements live in a ring: adding or removing at either end is O(1), and
// elsewhere only the shorter side of the list shifts, so taking the first
// object away, or moving it to the back, costs the same in a list of any length.
#ifndef TAVELIND_INTERNAL_COLLECTION_H_
#define TAVELIND_INTERNAL_COLLECTION_H_

#include <cassert>
#include <type_traits>
#include <utility>
#include <vector>

#include "tavelind/errors.h"

namespace tavelind::internal {

template <class T>
class Collection {
  static_assert(std::is_nothrow_move_assignable_v<T> && std::is_nothrow_default_constructible_v<T>,
                "shifting elements must not fail half-way");

 public:
  Collection() = default;  // create: a new, empty list

  int Count() const noexcept { return size_; }

  // position is 1..Count().
  const T& Item(int position) const noexcept {
    assert(position >= 1 && position <= Count());
    return slots_[Slot(position - 1)];
  }

  void Add(T item) {
    MakeRoom();
    slots_[Slot(size_)] = std::move(item);
    ++size_;
  }

  // The item comes to stand at position (1..Count()); those from there move up.
  void AddBefore(T item, int position) {
    assert(position >= 1 && position <= Count());
    MakeRoom();
    const int at = position - 1;
    if (at < size_ / 2) {
      head_ = (head_ + Capacity() - 1) & Mask();  // the front part steps towards the front
      for (int i = 0; i < at; ++i) slots_[Slot(i)] = std::move(slots_[Slot(i + 1)]);
    } else {
      for (int i = size_; i > at; --i) slots_[Slot(i)] = std::move(slots_[Slot(i - 1)]);
    }
    slots_[Slot(at)] = std::move(item);
    ++size_;
  }

  void Remove(int position) noexcept {
    assert(position >= 1 && position <= Count());
    const int at = position - 1;
    T removed = std::move(slots_[Slot(at)]);  // released once the list is whole again
    if (at < size_ / 2) {
      for (int i = at; i > 0; --i) slots_[Slot(i)] = std::move(slots_[Slot(i - 1)]);
      head_ = (head_ + 1) & Mask();
    } else {
      for (int i = at; i < size_ - 1; ++i) slots_[Slot(i)] = std::move(slots_[Slot(i + 1)]);
    }
    --size_;
  }

  void Reserve(int count) {
    if (count > Capacity()) Regrow(count);
  }

 private:
  int Capacity() const noexcept { return static_cast<int>(slots_.size()); }
  int Mask() const noexcept { return Capacity() - 1; }
  size_t Slot(int index) const noexcept { return static_cast<size_t>((head_ + index) & Mask()); }

  // Checks the limit and grows the ring when it is full; throws before
  // anything has changed.
  void MakeRoom() {
    if (size_ >= kMaxCount) throw OverflowError();
    if (size_ == Capacity()) Regrow(size_ + 1);
  }

  // A new ring whose capacity is a power of two of at least `count`, holding
  // the elements in order from slot 0.
  void Regrow(int count) {
    int capacity = Capacity() == 0 ? 4 : Capacity();
    while (capacity < count) capacity *= 2;
    std::vector<T> fresh(static_cast<size_t>(capacity));
    for (int i = 0; i < size_; ++i) fresh[static_cast<size_t>(i)] = std::move(slots_[Slot(i)]);
    slots_.swap(fresh);
    head_ = 0;
  }

  std::vector<T> slots_;  // empty, or a power of two in size
  int head_ = 0;          // slot of position 1
  int size_ = 0;
};

}  // namespace tavelind::internal

#endif  // TAVELIND_INTERNAL_COLLECTION_H_

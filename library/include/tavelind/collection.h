// An ordered, 1-based list of references with O(1) access by position. It
// offers exactly what the store needs of a list, and refuses to grow past
// 32 767 elements (OverflowError) without changing anything.
#ifndef TAVELIND_COLLECTION_H_
#define TAVELIND_COLLECTION_H_

#include <cassert>
#include <utility>
#include <vector>

#include "tavelind/errors.h"

namespace tavelind {

template <class T>
class Collection {
 public:
  Collection() = default;  // create: a new, empty list

  int Count() const noexcept { return static_cast<int>(items_.size()); }

  // position is 1..Count().
  const T& Item(int position) const noexcept {
    assert(position >= 1 && position <= Count());
    return items_[static_cast<size_t>(position - 1)];
  }

  void Add(T item) {
    CheckRoom();
    items_.push_back(std::move(item));
  }

  // The item comes to stand at position (1..Count()); those from there move up.
  void AddBefore(T item, int position) {
    assert(position >= 1 && position <= Count());
    CheckRoom();
    items_.insert(items_.begin() + (position - 1), std::move(item));
  }

  void Remove(int position) noexcept {
    assert(position >= 1 && position <= Count());
    items_.erase(items_.begin() + (position - 1));
  }

  void Reserve(int count) { items_.reserve(static_cast<size_t>(count)); }

 private:
  void CheckRoom() const {
    if (Count() >= kMaxCount) throw OverflowError();
  }

  std::vector<T> items_;
};

}  // namespace tavelind

#endif  // TAVELIND_COLLECTION_H_

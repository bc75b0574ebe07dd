// How the library holds the store's lists: a Collection built in place in
// the bytes of a ListStorage (store.h), which callers see only as a count
// and items.
#ifndef TAVELIND_SRC_LIST_STORAGE_H_
#define TAVELIND_SRC_LIST_STORAGE_H_

#include <new>

#include "collection.h"
#include "tavelind/store.h"

namespace tavelind::internal {

template <class T>
ListStorage<T>::ListStorage() noexcept {
  static_assert(sizeof(Collection<Ref<T>>) == sizeof(bytes_) &&
                    alignof(Collection<Ref<T>>) == alignof(ListStorage),
                "a list fills its storage exactly, so that the store's layout stays as it was");
  ::new (static_cast<void*>(bytes_)) Collection<Ref<T>>();
}

template <class T>
ListStorage<T>::~ListStorage() {
  (**this).~Collection();
}

template <class T>
Collection<Ref<T>>& ListStorage<T>::operator*() noexcept {
  return *std::launder(reinterpret_cast<Collection<Ref<T>>*>(bytes_));
}

template <class T>
const Collection<Ref<T>>& ListStorage<T>::operator*() const noexcept {
  return *std::launder(reinterpret_cast<const Collection<Ref<T>>*>(bytes_));
}

template <class T>
int ListStorage<T>::Count() const noexcept {
  return (**this).Count();
}

template <class T>
const T& ListStorage<T>::Item(int position) const noexcept {
  return *(**this).Item(position);
}

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_LIST_STORAGE_H_

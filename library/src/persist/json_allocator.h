// RapidJSON's allocator, failing with std::bad_alloc: RapidJSON itself
// assumes memory never runs out. Realloc throws before the caller's
// pointer is replaced, so the old block is still freed by its owner.
#ifndef TAVELIND_SRC_PERSIST_JSON_ALLOCATOR_H_
#define TAVELIND_SRC_PERSIST_JSON_ALLOCATOR_H_

#include <cstdlib>
#include <new>

namespace tavelind::persist {

class ThrowingAllocator {
 public:
  static const bool kNeedFree = true;
  void* Malloc(size_t size) {
    if (size == 0) return nullptr;
    void* block = std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  void* Realloc(void* original, size_t, size_t size) {
    if (size == 0) {
      std::free(original);
      return nullptr;
    }
    void* block = std::realloc(original, size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  static void Free(void* block) { std::free(block); }
};

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_JSON_ALLOCATOR_H_

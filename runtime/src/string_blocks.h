// A per-thread cache of freed string blocks. Strings come and go in pairs
// at an automation boundary (a caller's BSTR argument copied in, a result
// handed out and freed), most of them short: a freed block of a small size
// class is kept for the thread's next string of that class instead of going
// back to the heap. Each class holds a few blocks at most; a thread's blocks
// go back to the heap when the thread ends.
//
// Blocks of one class all have the class's size, so any of them serves any
// string of the class. The sizes are 16·k + 24 bytes: what glibc's malloc
// gives for a request of that size or a little less, so rounding up costs no
// memory there.
#ifndef AUTOMATION_SRC_STRING_BLOCKS_H_
#define AUTOMATION_SRC_STRING_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace automation::string_blocks {

inline constexpr size_t kClasses = 16;
inline constexpr size_t kBlocksPerClass = 8;
inline constexpr size_t kSmallest = 24;
inline constexpr size_t kStep = 16;
inline constexpr size_t kLargest = kSmallest + kStep * (kClasses - 1);  // 264

// The class of a block that must hold `bytes`; kClasses when it is larger
// than every class.
constexpr size_t ClassOf(size_t bytes) noexcept {
  if (bytes > kLargest) return kClasses;
  return bytes <= kSmallest ? 0 : (bytes - kSmallest + kStep - 1) / kStep;
}
// The size of the block allocated for `bytes`: its class's, or `bytes` itself.
constexpr size_t BlockSize(size_t bytes) noexcept {
  const size_t c = ClassOf(bytes);
  return c == kClasses ? bytes : kSmallest + kStep * c;
}

// The C heap.
struct MallocHeap {
  static void* Allocate(size_t bytes) noexcept { return std::malloc(bytes); }
  static void Free(void* block) noexcept { std::free(block); }
};

// The blocks of one thread, by class. Heap is the allocator behind it
// (static Allocate and Free).
template <class Heap>
class BlockCache {
 public:
  constexpr BlockCache() = default;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // A block of BlockSize(bytes) bytes, a kept one when there is one; null
  // when the heap has none.
  void* Take(size_t bytes) noexcept {
    const size_t c = ClassOf(bytes);
    if (c < kClasses && counts_[c] > 0) return blocks_[c][--counts_[c]];
    return Heap::Allocate(BlockSize(bytes));
  }

  // Takes back a block that Take(bytes) gave (with the same `bytes`, or
  // any of its class): keeps it while its class has room, else frees it.
  void Give(void* block, size_t bytes) noexcept {
    const size_t c = ClassOf(bytes);
    if (c < kClasses && counts_[c] < kBlocksPerClass) {
      blocks_[c][counts_[c]++] = block;
      return;
    }
    Heap::Free(block);
  }

  // Frees every kept block.
  void Release() noexcept {
    for (size_t c = 0; c < kClasses; ++c) {
      while (counts_[c] > 0) Heap::Free(blocks_[c][--counts_[c]]);
    }
  }

  size_t held() const noexcept {
    size_t n = 0;
    for (size_t c = 0; c < kClasses; ++c) n += counts_[c];
    return n;
  }

 private:
  void* blocks_[kClasses][kBlocksPerClass] = {};
  uint8_t counts_[kClasses] = {};
};

// The calling thread's cache. It starts enabled; a thread may switch its own
// off (its kept blocks are freed, and blocks freed later go straight back to
// the heap). When the thread ends its kept blocks are freed, and strings
// freed after that, by later thread-exit code, go to the heap.
//
// Every string allocation and release reaches the thread's state, so it is
// two words of initial-exec TLS, read straight off the thread pointer (a
// general-dynamic access costs about what a heap allocation does); the cache
// itself is allocated on the thread's first release.
template <class Heap>
class ThreadBlocks {
 public:
  static void* Take(size_t bytes) noexcept {
    Local& l = local_;
    if (l.phase != Phase::kUsed) return Heap::Allocate(BlockSize(bytes));
    return l.cache->Take(bytes);
  }

  static void Give(void* block, size_t bytes) noexcept {
    Local& l = local_;
    if (l.phase == Phase::kUsed || (l.phase == Phase::kFresh && Start()))
      return l.cache->Give(block, bytes);
    Heap::Free(block);
  }

  // Switches the calling thread's cache on or off; returns whether it was on.
  static bool Enable(bool on) noexcept {
    Local& l = local_;
    switch (l.phase) {
      case Phase::kFresh:
        if (!on) l.phase = Phase::kOffFresh;
        return true;
      case Phase::kUsed:
        if (!on) {
          l.cache->Release();
          l.phase = Phase::kOff;
        }
        return true;
      case Phase::kOffFresh:
        if (on) l.phase = Phase::kFresh;
        return false;
      case Phase::kOff:
        if (on) l.phase = Phase::kUsed;
        return false;
      case Phase::kEnded:
        return false;
    }
    return false;
  }

  // The blocks the calling thread keeps.
  static size_t Held() noexcept {
    const Local& l = local_;
    return l.cache != nullptr ? l.cache->held() : 0;
  }

 private:
  enum class Phase : uint8_t {
    kFresh,     // no cache yet, the end of the thread not watched
    kUsed,      // a cache, the end of the thread watched
    kOffFresh,  // switched off before it had a cache
    kOff,       // switched off, its cache empty
    kEnded,     // the thread is ending: everything goes to the heap
  };
  struct Local {
    BlockCache<Heap>* cache;
    Phase phase;
  };

  // Frees the thread's cache as the thread ends.
  struct Reaper {
    ~Reaper() {
      Local& l = local_;
      if (l.cache != nullptr) {
        l.cache->Release();
        delete l.cache;
        l.cache = nullptr;
      }
      l.phase = Phase::kEnded;
    }
  };

  // Makes the thread's cache and has the thread's end free it; false when
  // there is no memory for it.
  static bool Start() noexcept {
    Local& l = local_;
    try {
      static thread_local Reaper reaper;  // its destructor is registered here
      (void)reaper;
      l.cache = new BlockCache<Heap>();
    } catch (...) {
      return false;  // tried again at the next release
    }
    l.phase = Phase::kUsed;
    return true;
  }

  [[gnu::tls_model("initial-exec")]] static inline thread_local constinit Local local_{nullptr,
                                                                                      Phase::kFresh};
};

}  // namespace automation::string_blocks

#endif  // AUTOMATION_SRC_STRING_BLOCKS_H_

// The allocation functions of glibc, wrapped: each call goes on to glibc's
// own implementation (its __libc_ entry points) and the live total is kept
// from malloc_usable_size, so a block counts the same going and coming.
// The program is single-threaded while it measures; the totals are still
// atomic so that no thread the libraries start could tear them.
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<int64_t> g_bytes{0};
std::atomic<int64_t> g_blocks{0};
std::atomic<int64_t> g_peak{0};

void Grew(int64_t now) {
  int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

// glibc keeps one size word before each block's usable space.
int64_t Held(void* block) {
  return static_cast<int64_t>(malloc_usable_size(block) + sizeof(size_t));
}

void* Counted(void* block) {
  if (block != nullptr) {
    const int64_t held = Held(block);
    Grew(g_bytes.fetch_add(held, std::memory_order_relaxed) + held);
    g_blocks.fetch_add(1, std::memory_order_relaxed);
  }
  return block;
}

void Uncount(void* block) {
  if (block != nullptr) {
    g_bytes.fetch_sub(Held(block), std::memory_order_relaxed);
    g_blocks.fetch_sub(1, std::memory_order_relaxed);
  }
}

}  // namespace

extern "C" {

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }

void free(void* block) {
  Uncount(block);
  __libc_free(block);
}

void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }

void* realloc(void* block, size_t size) {
  if (block == nullptr) return malloc(size);
  const int64_t before = Held(block);
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr) {
    if (size == 0) {  // glibc freed the block
      g_bytes.fetch_sub(before, std::memory_order_relaxed);
      g_blocks.fetch_sub(1, std::memory_order_relaxed);
    }
    return nullptr;
  }
  const int64_t change = Held(moved) - before;
  Grew(g_bytes.fetch_add(change, std::memory_order_relaxed) + change);
  return moved;
}

void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
void* valloc(size_t size) { return memalign(4096, size); }
void* pvalloc(size_t size) { return memalign(4096, (size + 4095) & ~size_t{4095}); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

}  // extern "C"

namespace bench {

HeapUse CurrentHeapUse() {
  return {g_bytes.load(std::memory_order_relaxed), g_blocks.load(std::memory_order_relaxed)};
}

int64_t PeakHeapBytes() { return g_peak.load(std::memory_order_relaxed); }

void ResetHeapPeak() { g_peak.store(g_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace bench

// The teardown queue of RefCounted (the rule is written out in the header).
#include "tavelind/ref.h"

#include <atomic>

#include "tavelind/errors.h"

namespace tavelind {
namespace {

// How many teardowns may nest on one thread's stack; what would go deeper
// waits in the queue. Ordinary content (a store, its types, their objects,
// a value or two) stays well within it and is destroyed in place.
constexpr int kMaxNesting = 16;

// Plain data, so the thread's copy needs no constructor of its own.
struct Teardown {
  int depth;
  const RefCounted* head;
  const RefCounted* tail;
};
thread_local Teardown t_teardown{};

// Handed out in order of first use; 0 means "not yet".
std::atomic<uint32_t> g_last_thread_tag{0};
#if defined(__ELF__)
// Read on every checked call: the initial-exec model makes that one load.
[[gnu::tls_model("initial-exec")]]
#endif
constinit thread_local uint32_t t_thread_tag = 0;

}  // namespace

uint32_t RefCounted::CurrentThreadTag() noexcept {
  uint32_t tag = t_thread_tag;
  if (tag == 0) [[unlikely]] {
    tag = g_last_thread_tag.fetch_add(1, std::memory_order_relaxed) + 1;
    t_thread_tag = tag;
  }
  return tag;
}

void RefCounted::ThrowWrongThread() { throw WrongThreadError(); }

void RefCounted::Destroy(const RefCounted* object) noexcept {
  Teardown& teardown = t_teardown;
  if (teardown.depth >= kMaxNesting) {
    object->next_dead_ = nullptr;
    if (teardown.tail != nullptr) teardown.tail->next_dead_ = object;
    else teardown.head = object;
    teardown.tail = object;
    return;
  }
  ++teardown.depth;
  delete object;
  if (teardown.depth == 1) {
    // The outermost teardown: each queued object goes from here, and what it
    // releases may nest again.
    while (const RefCounted* next = teardown.head) {
      teardown.head = next->next_dead_;
      if (teardown.head == nullptr) teardown.tail = nullptr;
      delete next;
    }
  }
  --teardown.depth;
}

}  // namespace tavelind

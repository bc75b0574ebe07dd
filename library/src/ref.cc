// The teardown queue of RefCounted (the rule is written out in the header).
#include "tavelind/ref.h"

namespace tavelind {
namespace {

// Plain data, so the thread's copy needs no constructor of its own.
struct Teardown {
  bool running;
  const RefCounted* head;
  const RefCounted* tail;
};
thread_local Teardown t_teardown{};

}  // namespace

void RefCounted::Destroy(const RefCounted* object) noexcept {
  Teardown& teardown = t_teardown;
  if (teardown.running) {
    object->next_dead_ = nullptr;
    if (teardown.tail != nullptr) teardown.tail->next_dead_ = object;
    else teardown.head = object;
    teardown.tail = object;
    return;
  }
  teardown.running = true;
  delete object;
  while (const RefCounted* next = teardown.head) {
    teardown.head = next->next_dead_;
    if (teardown.head == nullptr) teardown.tail = nullptr;
    delete next;
  }
  teardown.running = false;
}

}  // namespace tavelind

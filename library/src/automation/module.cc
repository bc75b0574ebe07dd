#include "module.h"

#include <atomic>

namespace tavelind::automation::module {
namespace {

// Instances are used on their apartment's thread, but creation may happen on
// several threads at once, and the runtime asks from any of them.
std::atomic<long> g_instances{0};
std::atomic<long> g_locks{0};

}  // namespace

void InstanceCreated() noexcept { g_instances.fetch_add(1, std::memory_order_relaxed); }
void InstanceDestroyed() noexcept { g_instances.fetch_sub(1, std::memory_order_acq_rel); }

void Lock() noexcept { g_locks.fetch_add(1, std::memory_order_relaxed); }

void Unlock() noexcept {
  // An unbalanced unlock must not turn into a lock that never goes away.
  long locks = g_locks.load(std::memory_order_relaxed);
  while (locks > 0 && !g_locks.compare_exchange_weak(locks, locks - 1)) {
  }
}

bool CanUnload() noexcept {
  return g_instances.load(std::memory_order_acquire) == 0 &&
         g_locks.load(std::memory_order_acquire) == 0;
}

}  // namespace tavelind::automation::module

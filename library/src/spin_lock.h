// A lock for short critical sections that never block inside: a few loads
// and stores, no system call. The Windows build's thread model has no
// std::mutex, and these sections are too short to want one.
#ifndef TAVELIND_SRC_SPIN_LOCK_H_
#define TAVELIND_SRC_SPIN_LOCK_H_

#include <atomic>

namespace tavelind::internal {

class SpinLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire)) {
      // Wait reading, so that a waiter does not take the line from the holder.
      while (held_.load(std::memory_order_relaxed)) Pause();
    }
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  std::atomic<bool> held_{false};
};

// Holds a SpinLock for its scope.
class SpinLocked {
 public:
  explicit SpinLocked(SpinLock& lock) noexcept : lock_(lock) { lock_.lock(); }
  ~SpinLocked() { lock_.unlock(); }
  SpinLocked(const SpinLocked&) = delete;
  SpinLocked& operator=(const SpinLocked&) = delete;

 private:
  SpinLock& lock_;
};

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_SPIN_LOCK_H_

// Intrusive reference counting shared by the store's objects and their
// automation faces: one count per object, whichever face a caller holds.
#ifndef TAVELIND_REF_H_
#define TAVELIND_REF_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "tavelind/export.h"

namespace tavelind {

namespace internal {
struct CompanionAccess;
}  // namespace internal

// Something another layer attaches to an object and that dies with it (the
// automation layer keeps an object's interface face here).
class TAVELIND_API Companion {
 public:
  virtual ~Companion() = default;
};

// An object belongs to the thread that made it (its apartment): the store's
// operations and the automation slots answer there only (OnOwnerThread). The
// count alone is atomic, so that references may be taken and let go from any
// thread; the last one should still go on the owner's thread, since the
// teardown releases values that may call their owners back.
//
// Teardowns nest (an object's destructor releases what it holds) only to a
// small fixed depth per thread: an object whose last reference goes deeper
// than that joins a queue that the outermost release works through, in
// order, before it returns. Objects that hold one another (through property
// values, in any number) are so torn down at a stack depth that does not
// depend on the data.
class TAVELIND_API RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  uint32_t AddRef() const noexcept {
    return std::atomic_ref<uint32_t>(live_.count).fetch_add(1, std::memory_order_relaxed) + 1;
  }
  uint32_t Release() const noexcept {
    const uint32_t left =
        std::atomic_ref<uint32_t>(live_.count).fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) Destroy(this);
    return left;
  }
  uint32_t ref_count() const noexcept {
    return std::atomic_ref<uint32_t>(live_.count).load(std::memory_order_relaxed);
  }
  // Whether the calling thread is the one that made this object.
  bool OnOwnerThread() const noexcept { return live_.owner == CurrentThreadTag(); }
  // Throws WrongThreadError (errors.h) off the owner's thread.
  void CheckThread() const {
    if (!OnOwnerThread()) [[unlikely]] ThrowWrongThread();
  }

 protected:
  RefCounted() noexcept : live_{0, CurrentThreadTag()} {}
  virtual ~RefCounted() = default;

 private:
  // A number for the calling thread, never 0 and never another thread's.
  static uint32_t CurrentThreadTag() noexcept;
  [[noreturn]] static void ThrowWrongThread();
  // Deletes the object, or queues it when teardowns are nested too deep.
  static void Destroy(const RefCounted* object) noexcept;

  struct Live {
    uint32_t count;
    uint32_t owner;  // CurrentThreadTag() of the maker
  };
  // The members of an anonymous union count as public; they are private storage.
  // NOLINTBEGIN(readability-identifier-naming)
  union {
    mutable Live live_;
    mutable const RefCounted* next_dead_;  // once the count is 0: the queue's link
  };
  // NOLINTEND(readability-identifier-naming)
  // Only the library reaches it (the automation layer keeps its faces here).
  friend struct internal::CompanionAccess;
  std::unique_ptr<Companion> companion_;
};

// A strong reference to a RefCounted object; null is allowed.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  explicit Ref(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& o) noexcept : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get())) {}
  template <class U>
  Ref(Ref<U>&& o) noexcept : p_(o.Detach()) {}
  ~Ref() {
    if (p_) p_->Release();
  }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  // Takes over a reference the caller already owns.
  static Ref Adopt(T* p) noexcept {
    Ref r;
    r.p_ = p;
    return r;
  }
  [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  friend bool operator==(const Ref& a, const T* b) noexcept { return a.p_ == b; }

 private:
  T* p_ = nullptr;
};

// References are equal when they name the same object, whatever their types.
template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) noexcept {
  return a.get() == b.get();
}

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace tavelind

#endif  // TAVELIND_REF_H_

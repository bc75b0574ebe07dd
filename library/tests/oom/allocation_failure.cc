/*
 * Replaces the global operator new and delete and interposes two BSTR allocators of the runtime,
 * so that a chosen allocation can be made to fail. A request goes through one shared decision,
 * which counts it and says whether to refuse it; if not, the memory comes from malloc,
 * aligned_alloc or the runtime's real function. A test arms the counter, runs its operation,
 * disarms, and then reads the outcome. The state is plain globals without a lock, so the counted
 * code has to run on one thread.
 */
#include "allocation_failure.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "automation/runtime.h"

namespace oom {
namespace {

bool g_armed = false;
bool g_persistent = false;
bool g_injected = false;
long g_fail_at = 0;
long g_counted = 0;
int g_suspended = 0;

bool ShouldFail() {
  if (!g_armed || g_suspended > 0) return false;
  ++g_counted;
  // With fail_at 3, requests 1 and 2 pass and 3 fails; request 4 passes again unless persistent is
  // set, when it and the rest fail too.
  if (g_counted == g_fail_at || (g_persistent && g_counted > g_fail_at)) {
    g_injected = true;
#if defined(__SANITIZE_ADDRESS__)
    // TAVELIND_OOM_TRACE=1 shows where the failed allocation was made.
    static const bool trace = std::getenv("TAVELIND_OOM_TRACE") != nullptr;
    if (trace && g_counted == g_fail_at) {
      // Printing the trace may allocate; while suspended, that neither shifts the count nor fails
      // in turn.
      ++g_suspended;
      std::fprintf(stderr, "allocation %ld fails here:\n", g_counted);
      __sanitizer_print_stack_trace();
      --g_suspended;
    }
#endif
    return true;
  }
  return false;
}

void* Allocate(std::size_t size) {
  if (ShouldFail()) return nullptr;
  // operator new must return a non-null pointer even for size 0, and null here means failure, so
  // one byte is requested.
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (ShouldFail()) return nullptr;
  const std::size_t a = static_cast<std::size_t>(align);
  // Rounds the size up to a multiple of the alignment, as aligned_alloc requires: 20 bytes at
  // alignment 16 become 32.
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void Arm(long fail_at, bool persistent) {
  g_fail_at = fail_at;
  g_persistent = persistent;
  g_counted = 0;
  g_injected = false;
  g_armed = true;
}
// Leaves the count and the injected flag alone, so both can still be read afterwards.
void Disarm() { g_armed = false; }
long Counted() { return g_counted; }
bool Injected() { return g_injected; }
Suspend::Suspend() { ++g_suspended; }
Suspend::~Suspend() { --g_suspended; }

}  // namespace oom

// The runtime's BSTR allocators, interposed: the library and the runtime
// itself reach them through the dynamic linker, so this definition wins.
extern "C" BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  static auto next = oom::Next<BSTR (*)(const OLECHAR*, UINT)>("SysAllocStringLen");
  if (oom::ShouldFail()) return nullptr;
  return next(text, length);
}
extern "C" BSTR SysAllocString(const OLECHAR* text) {
  static auto next = oom::Next<BSTR (*)(const OLECHAR*)>("SysAllocString");
  // A null text yields null without an allocation, so it is not counted.
  if (text != nullptr && oom::ShouldFail()) return nullptr;
  return next(text);
}

void* operator new(std::size_t size) {
  if (void* p = oom::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = oom::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return oom::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return oom::Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = oom::AllocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = oom::AllocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return oom::AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return oom::AllocateAligned(size, align);
}

// Memory from malloc and from aligned_alloc both goes back through free, so the forms of delete
// share one body. None consults the counter: cleanup after a failure is not disturbed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

// Fails the N-th allocation: every global operator new and every BSTR
// allocation of the automation runtime counts. operator new then throws
// std::bad_alloc (the nothrow forms return null) and the BSTR allocators
// return null, as they do when memory runs out.
#ifndef TAVELIND_TESTS_OOM_ALLOCATION_FAILURE_H_
#define TAVELIND_TESTS_OOM_ALLOCATION_FAILURE_H_

namespace oom {

// Starts counting; the allocation numbered fail_at (1-based) fails, and with
// persistent every one after it as well.
void Arm(long fail_at, bool persistent);
// Stops counting and failing.
void Disarm();
// Allocations counted since Arm, and whether one of them was failed.
long Counted();
bool Injected();

// Allocations made while one of these lives neither count nor fail (the
// test's own bookkeeping).
class Suspend {
 public:
  Suspend();
  ~Suspend();
  Suspend(const Suspend&) = delete;
  Suspend& operator=(const Suspend&) = delete;
};

}  // namespace oom

#endif  // TAVELIND_TESTS_OOM_ALLOCATION_FAILURE_H_

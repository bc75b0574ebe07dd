// Counts what the heap holds: every block handed out by malloc and its
// relatives in this process, from C++'s operator new (which allocates with
// malloc), the automation runtime's BSTRs and SQLite's allocator alike.
// Linking heap_counter.cc into a program puts the count in place; the
// program's allocations are otherwise unchanged.
#ifndef TAVELIND_BENCH_HEAP_COUNTER_H_
#define TAVELIND_BENCH_HEAP_COUNTER_H_

#include <cstdint>

namespace bench {

struct HeapUse {
  int64_t bytes = 0;   // the blocks' sizes as the allocator keeps them, header included
  int64_t blocks = 0;  // live blocks
};

HeapUse CurrentHeapUse();

// The most bytes the heap has held since the last ResetHeapPeak (or the start).
int64_t PeakHeapBytes();
void ResetHeapPeak();

}  // namespace bench

#endif  // TAVELIND_BENCH_HEAP_COUNTER_H_

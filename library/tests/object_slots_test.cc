#include "object_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tavelind::internal {
namespace {

// Slots of a few sizes, many slabs' worth: every slot is its own, whole,
// and stays as written while the others are taken and written too.
TEST(SlotPoolTest, SlotsAreDistinctWholeAndKeepWhatIsWritten) {
  for (const size_t size : {size_t{1}, size_t{40}, size_t{104}, size_t{1000}}) {
    SCOPED_TRACE("slot size " + std::to_string(size));
    SlotPool pool(size);
    const size_t count = 3 * SlotPool::kSlabBytes / std::max<size_t>(size, 16) + 5;
    std::vector<unsigned char*> slots;
    for (size_t i = 0; i < count; ++i) {
      auto* slot = static_cast<unsigned char*>(pool.Take());
      std::memset(slot, static_cast<int>(i & 0xFF), size);
      slots.push_back(slot);
    }
    std::vector<unsigned char*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
      ASSERT_GE(static_cast<size_t>(sorted[i] - sorted[i - 1]), size) << "slots overlap";
    for (size_t i = 0; i < count; ++i) {
      for (size_t b = 0; b < size; ++b)
        ASSERT_EQ(slots[i][b], static_cast<unsigned char>(i & 0xFF)) << "slot " << i;
    }
    EXPECT_GE(pool.SlabCount(), size_t{3});
    for (unsigned char* slot : slots) pool.Give(slot);
    EXPECT_EQ(pool.SlabCount(), size_t{1}) << "emptied slabs go back but for one";
  }
}

// Slots made one after another lie side by side: what a walk over objects
// made in order relies on.
TEST(SlotPoolTest, SlotsTakenInTurnLieSideBySide) {
  SlotPool pool(104);
  std::vector<char*> slots;
  slots.reserve(100);
  for (int i = 0; i < 100; ++i) slots.push_back(static_cast<char*>(pool.Take()));
  for (size_t i = 1; i < slots.size(); ++i) EXPECT_EQ(slots[i] - slots[i - 1], 112) << i;
  for (char* slot : slots) pool.Give(slot);
}

// A slab whose slots all went back goes to the system while another holds
// live slots; given back slots are taken again before a new slab is asked for.
TEST(SlotPoolTest, AnEmptiedSlabGoesBackAndFreedSlotsAreReused) {
  SlotPool pool(512);
  const size_t per_slab = (SlotPool::kSlabBytes - 64) / 512;
  std::vector<void*> first, second;
  for (size_t i = 0; i < per_slab; ++i) first.push_back(pool.Take());
  for (size_t i = 0; i < per_slab; ++i) second.push_back(pool.Take());
  ASSERT_EQ(pool.SlabCount(), size_t{2});
  pool.Give(second.back());
  second.pop_back();
  second.push_back(pool.Take());
  EXPECT_EQ(pool.SlabCount(), size_t{2}) << "a freed slot is taken before a new slab";
  for (void* slot : first) pool.Give(slot);
  EXPECT_EQ(pool.SlabCount(), size_t{2}) << "the first emptied slab is kept";
  for (size_t i = 0; i + 1 < second.size(); ++i) pool.Give(second[i]);
  EXPECT_EQ(pool.SlabCount(), size_t{2}) << "a slab with a live slot stays";
  pool.Give(second.back());
  EXPECT_EQ(pool.SlabCount(), size_t{1}) << "a second emptied slab goes back";
}

#if defined(__SANITIZE_ADDRESS__)
// A slot given back cannot be read or written unseen.
TEST(SlotPoolTest, AGivenBackSlotIsPoisoned) {
  SlotPool pool(104);
  void* kept = pool.Take();
  void* slot = pool.Take();
  EXPECT_FALSE(__asan_address_is_poisoned(slot));
  pool.Give(slot);
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(slot) + 50));
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(pool.Take()) + 200))
      << "slots not yet handed out are poisoned too";
  pool.Give(kept);
}
#endif

// Threads taking and giving slots at once never get the same slot.
TEST(SlotPoolTest, ThreadsTakeAndGiveWithoutSharingASlot) {
  SlotPool pool(64);
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  std::vector<int> faults(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, &faults, t] {
      std::vector<uint32_t*> held;
      for (int r = 0; r < kRounds; ++r) {
        auto* slot = static_cast<uint32_t*>(pool.Take());
        slot[0] = static_cast<uint32_t>(t);
        slot[1] = static_cast<uint32_t>(r);
        held.push_back(slot);
        if (r % 3 == 2) {
          for (uint32_t* h : held) {
            if (h[0] != static_cast<uint32_t>(t)) ++faults[static_cast<size_t>(t)];
            pool.Give(h);
          }
          held.clear();
        }
      }
      for (uint32_t* h : held) pool.Give(h);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[static_cast<size_t>(t)], 0) << "thread " << t;
  EXPECT_EQ(pool.SlabCount(), size_t{1});
}

}  // namespace
}  // namespace tavelind::internal

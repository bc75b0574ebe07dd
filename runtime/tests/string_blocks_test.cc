// The per-thread cache of freed string blocks, on its own (over a counting
// heap) and behind SysAllocString/SysFreeString.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/runtime.h"
#include "automation/values.h"
#include "string_blocks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using automation::string_blocks::BlockCache;
using automation::string_blocks::BlockSize;
using automation::string_blocks::ClassOf;
using automation::string_blocks::kBlocksPerClass;
using automation::string_blocks::kClasses;
using automation::string_blocks::ThreadBlocks;

// The C heap with a count of live blocks and of allocations; one per Tag, so
// that each test's thread caches stand apart.
template <int Tag>
struct CountingHeap {
  static inline std::atomic<long> live{0};
  static inline std::atomic<long> allocations{0};
  static void* Allocate(size_t bytes) noexcept {
    ++live;
    ++allocations;
    return std::malloc(bytes);
  }
  static void Free(void* block) noexcept {
    --live;
    std::free(block);
  }
};

// The bytes of a string of `length` code units: prefix, units, terminator.
constexpr size_t StringBytes(size_t length) { return 4 + 2 * (length + 1); }

TEST(StringBlocksTest, ClassesAreSixteenByteStepsFromTwentyFour) {
  struct Case {
    size_t bytes, size_class, block;
  };
  const Case cases[] = {
      {1, 0, 24},   {StringBytes(0), 0, 24}, {24, 0, 24},   {25, 1, 40},  {40, 1, 40},
      {41, 2, 56},  {StringBytes(12), 1, 40}, {263, 15, 264}, {264, 15, 264},
      {265, kClasses, 265}, {4096, kClasses, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ClassOf(c.bytes), c.size_class);
    EXPECT_EQ(BlockSize(c.bytes), c.block);
    EXPECT_GE(BlockSize(c.bytes), c.bytes);
  }
}

TEST(StringBlocksTest, AFreedBlockServesTheNextOfItsClassOnly) {
  using Heap = CountingHeap<1>;
  {
    BlockCache<Heap> cache;
    void* block = cache.Take(StringBytes(20));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x11, BlockSize(StringBytes(20)));  // its whole class size is usable
    cache.Give(block, StringBytes(20));
    EXPECT_EQ(cache.held(), 1u);

    // Another class: a new block.
    void* other = cache.Take(StringBytes(2));
    EXPECT_NE(other, block);
    EXPECT_EQ(Heap::allocations, 2);
    // The same class, another length in it: the kept block.
    EXPECT_EQ(cache.Take(StringBytes(18)), block);
    EXPECT_EQ(cache.held(), 0u);
    EXPECT_EQ(Heap::allocations, 2);
    cache.Give(other, StringBytes(2));
    cache.Give(block, StringBytes(18));
    // Larger than every class: never kept.
    void* large = cache.Take(StringBytes(1000));
    cache.Give(large, StringBytes(1000));
    EXPECT_EQ(cache.held(), 2u);
    EXPECT_EQ(Heap::live, 2);
    cache.Release();
    EXPECT_EQ(cache.held(), 0u);
  }
  EXPECT_EQ(Heap::live, 0);
}

TEST(StringBlocksTest, EachClassKeepsAFewBlocksAtMost) {
  using Heap = CountingHeap<2>;
  BlockCache<Heap> cache;
  std::vector<void*> blocks;
  for (size_t i = 0; i < 3 * kBlocksPerClass; ++i) blocks.push_back(cache.Take(StringBytes(12)));
  for (void* block : blocks) cache.Give(block, StringBytes(12));
  EXPECT_EQ(cache.held(), kBlocksPerClass);
  EXPECT_EQ(Heap::live, static_cast<long>(kBlocksPerClass));
  // Every class given more than it keeps: the whole cache stays small.
  for (size_t c = 0; c < kClasses; ++c) {
    const size_t bytes = 24 + 16 * c;
    std::vector<void*> more;
    for (size_t i = 0; i < 2 * kBlocksPerClass; ++i) more.push_back(cache.Take(bytes));
    for (void* block : more) cache.Give(block, bytes);
  }
  EXPECT_EQ(cache.held(), kClasses * kBlocksPerClass);
  EXPECT_EQ(Heap::live, static_cast<long>(kClasses * kBlocksPerClass));
  cache.Release();
  EXPECT_EQ(Heap::live, 0);
}

TEST(StringBlocksTest, AThreadsEndFreesWhatItKept) {
  using Heap = CountingHeap<3>;
  using Blocks = ThreadBlocks<Heap>;
  void* from_here = Blocks::Take(StringBytes(5));
  std::thread worker([&] {
    std::vector<void*> blocks;
    blocks.reserve(5);
    for (int i = 0; i < 5; ++i)
      blocks.push_back(Blocks::Take(StringBytes(static_cast<size_t>(i) * 20)));
    for (int i = 0; i < 5; ++i)
      Blocks::Give(blocks[static_cast<size_t>(i)], StringBytes(static_cast<size_t>(i) * 20));
    Blocks::Give(from_here, StringBytes(5));  // made on another thread: kept here all the same
    EXPECT_EQ(Blocks::Held(), 6u);
  });
  worker.join();
  EXPECT_EQ(Heap::live, 0);
  EXPECT_EQ(Blocks::Held(), 0u);  // this thread kept nothing
}

TEST(StringBlocksTest, ASwitchedOffThreadUsesTheHeapAlone) {
  using Heap = CountingHeap<4>;
  using Blocks = ThreadBlocks<Heap>;
  std::thread worker([] {
    Blocks::Give(Blocks::Take(StringBytes(3)), StringBytes(3));
    Blocks::Give(Blocks::Take(StringBytes(30)), StringBytes(30));
    EXPECT_EQ(Blocks::Held(), 2u);
    EXPECT_TRUE(Blocks::Enable(false));
    EXPECT_EQ(Blocks::Held(), 0u);  // what it kept is freed at once
    EXPECT_EQ(Heap::live, 0);
    Blocks::Give(Blocks::Take(StringBytes(3)), StringBytes(3));
    EXPECT_EQ(Heap::live, 0);
    EXPECT_FALSE(Blocks::Enable(true));
    Blocks::Give(Blocks::Take(StringBytes(3)), StringBytes(3));
    EXPECT_EQ(Blocks::Held(), 1u);
  });
  worker.join();
  EXPECT_EQ(Heap::live, 0);
  // Switched off before keeping anything, and on again.
  std::thread fresh([] {
    EXPECT_TRUE(Blocks::Enable(false));
    Blocks::Give(Blocks::Take(StringBytes(3)), StringBytes(3));
    EXPECT_EQ(Blocks::Held(), 0u);
    EXPECT_FALSE(Blocks::Enable(true));
    Blocks::Give(Blocks::Take(StringBytes(3)), StringBytes(3));
    EXPECT_EQ(Blocks::Held(), 1u);
  });
  fresh.join();
  EXPECT_EQ(Heap::live, 0);
}

// Whether this build's runtime keeps string blocks at all.
bool RuntimeKeepsBlocks() {
  AutomationKeepStringBlocks(1);
  return AutomationKeepStringBlocks(1) != 0;
}

std::u16string Text(BSTR s) { return std::u16string(s, automation::BstrLength(s)); }

TEST(StringBlocksTest, AReusedBlockHoldsExactlyTheNewString) {
  const bool keeps = RuntimeKeepsBlocks();
  BSTR old = SysAllocString(u"twenty-five code units!!!");
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(SysStringLen(old), 25u);
  const BSTR old_place = old;
  SysFreeString(old);

  // Shorter, in the same class, without text: zeros, the new length, a terminator.
  BSTR blank = SysAllocStringLen(nullptr, 18);
  ASSERT_NE(blank, nullptr);
  if (keeps) {
    EXPECT_EQ(blank, old_place);
  }
  EXPECT_EQ(SysStringLen(blank), 18u);
  EXPECT_EQ(SysStringByteLen(blank), 36u);
  EXPECT_EQ(Text(blank), std::u16string(18, u'\0'));
  EXPECT_EQ(blank[18], u'\0');
  SysFreeString(blank);

  // With text, one unit longer.
  const std::u16string next = u"nineteen code units";
  BSTR text = SysAllocStringLen(next.data(), static_cast<UINT>(next.size()));
  ASSERT_NE(text, nullptr);
  if (keeps) {
    EXPECT_EQ(text, old_place);
  }
  EXPECT_EQ(Text(text), next);
  EXPECT_EQ(text[next.size()], u'\0');
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(text) - 4, 4);
  EXPECT_EQ(prefix, 2 * next.size());
  SysFreeString(text);
}

TEST(StringBlocksTest, UnderAddressSanitizerEveryStringIsItsOwnHeapBlock) {
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_FALSE(RuntimeKeepsBlocks());
  BSTR s = SysAllocString(u"short");
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(__asan_address_is_poisoned(s));
  SysFreeString(s);
  // Freed to the heap, so reading it now is the use after free the sanitizer reports.
  EXPECT_TRUE(__asan_address_is_poisoned(s));
  EXPECT_TRUE(__asan_address_is_poisoned(reinterpret_cast<char*>(s) - 4));
#else
  EXPECT_TRUE(RuntimeKeepsBlocks());
  EXPECT_TRUE(AutomationKeepStringBlocks(0));
  EXPECT_FALSE(AutomationKeepStringBlocks(0));
  EXPECT_FALSE(AutomationKeepStringBlocks(1));
#endif
}

TEST(StringBlocksTest, StringsFreedOnOtherThreadsStayWhole) {
  // Each thread makes strings of many lengths, frees half itself and hands
  // the other half to the next thread, which checks and frees them: blocks
  // move between the threads' caches and every string keeps its text.
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::mutex lock;
  std::vector<BSTR> handed[kThreads];
  std::atomic<int> wrong{0};
  const auto text_for = [](int thread, int round) {
    return std::u16string(static_cast<size_t>(round % 140), static_cast<char16_t>(u'a' + thread));
  };
  const auto check = [&](BSTR s, int from) {
    const size_t n = SysStringLen(s);
    for (size_t i = 0; i < n; ++i)
      if (s[i] != static_cast<char16_t>(u'a' + from)) ++wrong;
    if (s[n] != u'\0') ++wrong;
  };
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::u16string text = text_for(t, r);
        BSTR mine = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        BSTR theirs = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (mine == nullptr || theirs == nullptr || Text(mine) != text) ++wrong;
        SysFreeString(mine);
        std::vector<BSTR> received;
        {
          std::lock_guard<std::mutex> hold(lock);
          handed[(t + 1) % kThreads].push_back(theirs);
          received.swap(handed[t]);
        }
        for (BSTR s : received) {
          check(s, (t + kThreads - 1) % kThreads);
          SysFreeString(s);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (BSTR s : handed[t]) {
      check(s, (t + kThreads - 1) % kThreads);
      SysFreeString(s);
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

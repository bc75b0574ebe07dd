// Creation on several threads while others unload unused libraries: every
// call must land in a loaded module, and stores on different threads must
// not disturb each other. Meant to run under ThreadSanitizer as well.
#include <gtest/gtest.h>
#include <tavelind/interfaces.h>

#include <stdio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "automation/runtime.h"
#include "test_library.h"
#include "test_support.h"

namespace automation::testing {
namespace {

constexpr int kCreators = 4;
constexpr int kUnloaders = 2;
constexpr int kRounds = 400;

// Runs `work(thread index)` on kCreators threads while kUnloaders threads
// call CoFreeUnusedLibraries until the work is done. Each creator frees its
// own unused libraries after every round too, so the module is unloaded and
// loaded again while the others create.
template <typename Work>
void WhileUnloading(Work work) {
  std::atomic<bool> done{false};
  std::vector<std::thread> unloaders;
  unloaders.reserve(kUnloaders);
  for (int u = 0; u < kUnloaders; ++u)
    unloaders.emplace_back([&done] {
      while (!done.load(std::memory_order_relaxed)) CoFreeUnusedLibraries();
    });
  std::vector<std::thread> creators;
  creators.reserve(kCreators);
  for (int c = 0; c < kCreators; ++c) creators.emplace_back(work, c);
  for (std::thread& t : creators) t.join();
  done = true;
  for (std::thread& t : unloaders) t.join();
  CoFreeUnusedLibraries();
}

TEST(CreationStressTest, CreatingAndReleasingWhileOtherThreadsUnload) {
  ScopedDataHome home;
  {
    ServerModule server(FAKE_SERVER_PATH);
    ASSERT_EQ(server.Call("DllRegisterServer"), S_OK);
  }
  std::atomic<int> failures{0};
  WhileUnloading([&failures](int thread) {
    for (int round = 0; round < kRounds; ++round) {
      ICounter* counter = nullptr;
      if (CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, kIidCounter,
                           reinterpret_cast<void**>(&counter)) != S_OK ||
          counter == nullptr) {
        ++failures;
        continue;
      }
      const SHORT value = static_cast<SHORT>(thread * 1000 + round % 1000);
      SHORT read = -1;
      if (counter->put_Count(value) != S_OK || counter->get_Count(&read) != S_OK || read != value)
        ++failures;
      counter->Release();
      CoFreeUnusedLibraries();
    }
  });
  EXPECT_EQ(failures.load(), 0);
}

// A store of one's own on each thread, through its slots, as callers on
// separate apartment threads use it.
int UseOwnStore(int thread, int round) {
  _clsKestrum* store = nullptr;
  if (CoCreateInstance(tavelind::CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER,
                       tavelind::IID__clsKestrum, reinterpret_cast<void**>(&store)) != S_OK ||
      store == nullptr)
    return 1;
  int failures = 0;
  VARIANT_BOOL ok = 0;
  _clsObject* object = nullptr;
  if (store->AddNew(0, 0, &ok) != S_OK || ok != VARIANT_TRUE || store->AddNew(1, 1, &ok) != S_OK ||
      ok != VARIANT_TRUE || store->get_clsObject(&object) != S_OK || object == nullptr) {
    store->Release();
    return 1;
  }
  UniqueBstr name(u"n");
  UniqueVariant value;
  value.vt = VT_I4;
  value.lVal = thread * 100000 + round;
  if (object->put_CurrentObjectPropertyCount(2) != S_OK || object->SetPropertyName(name.get(), 2) != S_OK ||
      object->SetPropertyValue(value, 2) != S_OK)
    ++failures;
  const UniqueVariant missing = UniqueVariant::Missing();
  SHORT position = 0;
  if (store->Search(value, name.get(), 0, 0, 0, nullptr, missing, nullptr, missing, nullptr,
                    &position) != S_OK ||
      position != 2)
    ++failures;
  object->Release();
  store->Release();
  return failures;
}

TEST(CreationStressTest, SeparateStoresOnSeveralThreadsWhileOthersUnload) {
  ScopedDataHome home;
  {
    ServerModule server(TAVELIND_SERVER_PATH);
    ASSERT_EQ(server.Call("DllRegisterServer"), S_OK);
  }
  std::atomic<int> failures{0};
  WhileUnloading([&failures](int thread) {
    for (int round = 0; round < kRounds / 4; ++round) {
      failures += UseOwnStore(thread, round);
      CoFreeUnusedLibraries();
    }
  });
  EXPECT_EQ(failures.load(), 0);
}

// Lookups on many threads share what was read of a registry file that stays
// as it is, while another thread keeps replacing a file consulted after it.
TEST(CreationStressTest, LookupsShareWhatWasReadWhileAFileChanges) {
  ScopedDataHome home;
  {
    ServerModule server(FAKE_SERVER_PATH);
    ASSERT_EQ(server.Call("DllRegisterServer"), S_OK);
  }
  auto machine = [&home](int n) {
    WriteFile(home.machine_registry(0) + ".new",
              "automation-registry 1\n[class {0000000" + std::to_string(n) +
                  "-0000-0000-0000-000000000000}]\nProgID=Stress.Changing\nend\n");
    return rename((home.machine_registry(0) + ".new").c_str(),
                  home.machine_registry(0).c_str()) == 0;
  };
  ASSERT_TRUE(machine(1));
  // Only a file older than its file system's clock can tell apart is kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread writer([&] {
    for (int n = 2; !done.load(std::memory_order_relaxed); n = n % 9 + 1)
      if (!machine(n)) ++failures;
  });
  WhileUnloading([&failures](int) {
    for (int round = 0; round < kRounds; ++round) {
      IUnknown* object = nullptr;
      if (CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                           reinterpret_cast<void**>(&object)) != S_OK ||
          object == nullptr) {
        ++failures;
        continue;
      }
      object->Release();
      CLSID clsid{};
      if (CLSIDFromProgID(u"Testlib.clsCounter", &clsid) != S_OK || clsid != kClsidCounter ||
          CLSIDFromProgID(u"Stress.Changing", &clsid) != S_OK || clsid.Data1 < 1 || clsid.Data1 > 9)
        ++failures;
    }
  });
  done = true;
  writer.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace automation::testing

// What one creation costs a caller: CoCreateInstance by class identifier,
// and by program identifier (CLSIDFromProgID first), of the store registered
// in a private registry, the library already loaded. Each created store is
// released at once, so the figure is the registry lookup, the class factory
// and one new instance.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "automation/runtime.h"
#include "tavelind/interfaces.h"

namespace {

[[noreturn]] void Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "creation bench: %s failed with 0x%08X\n", what, static_cast<unsigned>(hr));
  std::exit(1);
}

// Registers the store's library in a registry of its own, kept for the run.
class PrivateRegistry {
 public:
  PrivateRegistry() {
    char pattern[] = "/tmp/creation-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("mkdtemp", E_FAIL);
    root_ = pattern;
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ + "/machine").c_str(), 1);
    void* library = dlopen(TAVELIND_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) Fail(dlerror(), E_FAIL);
    auto* reg = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    if (reg == nullptr) Fail("DllRegisterServer lookup", E_FAIL);
    if (const HRESULT hr = reg(); hr != S_OK) Fail("DllRegisterServer", hr);
    // A registry file written within the last two seconds is read again at
    // every lookup, lest a rewrite within one tick of the file system's clock
    // go unseen; the figures are those of a registry in place for longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  }
  ~PrivateRegistry() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
};

PrivateRegistry& Registry() {
  static PrivateRegistry registry;
  return registry;
}

void Create(REFCLSID clsid) {
  IUnknown* store = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                      tavelind::IID__clsKestrum, reinterpret_cast<void**>(&store));
  if (hr != S_OK) Fail("CoCreateInstance", hr);
  store->Release();
}

void BM_CreateByClassId(benchmark::State& state) {
  Registry();
  for (auto _ : state) Create(tavelind::CLSID_clsKestrum);
}
BENCHMARK(BM_CreateByClassId);

void BM_CreateByProgramId(benchmark::State& state) {
  Registry();
  for (auto _ : state) {
    CLSID clsid{};
    if (const HRESULT hr = CLSIDFromProgID(u"Tavelind.clsKestrum", &clsid); hr != S_OK)
      Fail("CLSIDFromProgID", hr);
    Create(clsid);
  }
}
BENCHMARK(BM_CreateByProgramId);

}  // namespace

BENCHMARK_MAIN();

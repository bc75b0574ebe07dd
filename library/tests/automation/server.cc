#include "server.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace client {
namespace {

// The library as the runtime loaded it, or null when it is not loaded. The
// handle is only looked through: the runtime's own reference keeps it.
void* LoadedServer() {
  void* handle = dlopen(TAVELIND_SERVER_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle;
}

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char dir[] = "/tmp/tavelind-automation-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    home_ = dir;
    setenv("XDG_DATA_HOME", dir, 1);
    // No machine-wide registration of the system under test is seen either.
    setenv("XDG_DATA_DIRS", (home_ + "/machine").c_str(), 1);
    ASSERT_EQ(Register(true), S_OK);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

 private:
  std::string home_;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

HRESULT Register(bool on) {
#ifdef TAVELIND_REGSVR_PATH
  const std::string command = std::string(TAVELIND_REGSVR_PATH) + (on ? " " : " -u ") +
                              TAVELIND_SERVER_PATH + " >/dev/null";
  return std::system(command.c_str()) == 0 ? S_OK : E_FAIL;
#else
  // Without the command, the entry point is called as the command would call it.
  void* handle = dlopen(TAVELIND_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return E_FAIL;
  auto entry = reinterpret_cast<HRESULT (*)()>(
      dlsym(handle, on ? "DllRegisterServer" : "DllUnregisterServer"));
  const HRESULT hr = entry != nullptr ? entry() : E_FAIL;
  dlclose(handle);
  return hr;
#endif
}

HRESULT Create(const GUID& clsid, const GUID& iid, void** out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
}

HRESULT ClassObject(const GUID& clsid, void** factory) {
  *factory = nullptr;
  if (LoadedServer() == nullptr) {  // creation loads it
    Ptr instance;
    const HRESULT hr = Create(kClsidKestrum, IID_IUnknown, instance.put_void());
    if (FAILED(hr)) return hr;
  }
  using Fn = HRESULT (*)(const GUID*, const GUID*, void**);
  auto get = reinterpret_cast<Fn>(dlsym(LoadedServer(), "DllGetClassObject"));
  if (get == nullptr) return E_FAIL;
  return get(&clsid, &IID_IClassFactory, factory);
}

HRESULT CanUnloadNow() {
  void* server = LoadedServer();
  if (server == nullptr) return S_OK;
  auto can = reinterpret_cast<HRESULT (*)()>(dlsym(server, "DllCanUnloadNow"));
  return can ? can() : E_FAIL;
}

bool IsLoaded() { return LoadedServer() != nullptr; }

}  // namespace client

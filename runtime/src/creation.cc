// Creation by class identifier: the registry names the module, which is
// loaded once and asked for its class factory.
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "automation/runtime.h"
#include "file_trust.h"
#include "guid_text.h"
#include "registry_file.h"
#include "utf.h"

namespace automation::internal {
namespace {

using GetClassObjectFn = HRESULT (*)(const GUID*, const GUID*, void**);
using CanUnloadNowFn = HRESULT (*)();

struct LoadedModule {
  void* handle;
  GetClassObjectFn get_class_object;
  CanUnloadNowFn can_unload_now;  // may be null: such a module stays loaded
  int holders = 0;                // threads holding a reference of their own
};

// Modules loaded by CoCreateInstance, by path. Creation and unloading may run
// on several threads at once.
std::mutex g_mutex;
std::map<std::string, LoadedModule>& Modules() {
  static auto* modules = new std::map<std::string, LoadedModule>;
  return *modules;
}

// Each thread holds its own reference (one dlopen) on the modules its
// creations used, and CoFreeUnusedLibraries gives back only the calling
// thread's: objects live on the thread that made them, and their last
// Release still runs in the module's code after the module's count reached
// zero, so only that thread knows when the code is no longer running. The
// reference is taken before creation calls into the module, so unloading on
// another thread never unmaps it under the creation either.
class ThreadModules {
 public:
  ThreadModules() = default;
  ThreadModules(const ThreadModules&) = delete;
  ThreadModules& operator=(const ThreadModules&) = delete;
  ~ThreadModules() { FreeUnused(); }  // the thread ends: its calls are over

  // The module at `path`, loaded once and held by this thread; null on failure.
  const LoadedModule* Hold(const std::string& path, HRESULT* hr) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& modules = Modules();
    auto it = modules.find(path);
    if (it != modules.end() && held_.count(path) != 0) return &it->second;
    // Whoever can replace the file, or a folder above it, chooses the code
    // this process runs. Loaded by its judged real path, the library is the
    // file judged: no one else can change what that path names.
    const LibraryPlace place = CheckLibraryPlace(path);
    if (place.check != PlaceCheck::kTrusted) {
      std::fprintf(stderr, "automation: the server %s is not loaded: %s\n", path.c_str(),
                   place.why.c_str());
      *hr = place.check == PlaceCheck::kDistrusted ? E_ACCESSDENIED : CO_E_DLLNOTFOUND;
      return nullptr;
    }
    void* handle = dlopen(place.resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      std::fprintf(stderr, "automation: cannot load the server %s: %s\n", path.c_str(),
                   why != nullptr ? why : "unknown error");
      *hr = CO_E_DLLNOTFOUND;
      return nullptr;
    }
    if (it == modules.end()) {
      auto get = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
      if (get == nullptr) {
        std::fprintf(stderr, "automation: the server %s has no DllGetClassObject\n",
                     path.c_str());
        dlclose(handle);
        *hr = CO_E_ERRORINDLL;
        return nullptr;
      }
      auto can_unload = reinterpret_cast<CanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
      it = modules.emplace(path, LoadedModule{handle, get, can_unload}).first;
    }
    ++it->second.holders;
    held_.insert(path);
    return &it->second;  // map nodes stay put; a held one is never erased
  }

  // Gives back this thread's reference on each module that may be unloaded;
  // the last reference unloads it.
  void FreeUnused() {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& modules = Modules();
    for (auto path = held_.begin(); path != held_.end();) {
      const auto it = modules.find(*path);
      LoadedModule& module = it->second;
      if (module.can_unload_now == nullptr || module.can_unload_now() != S_OK) {
        ++path;
        continue;
      }
      dlclose(module.handle);
      if (--module.holders == 0) modules.erase(it);
      path = held_.erase(path);
    }
  }

 private:
  std::set<std::string> held_;
};

thread_local ThreadModules t_modules;

}  // namespace
}  // namespace automation::internal

using namespace automation::internal;

extern "C" {

AUTOMATION_CALLS_FOREIGN HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if ((clsctx & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  const std::string id = ClassId(clsid);
  std::string path;
  HRESULT hr = LookUpRegistry([&](const RegistryDocument& registry) {
    const RegistrySection* record = registry.Find("class", id);
    if (record == nullptr) return false;
    if (const std::string* server = record->Find("InprocServer")) path = *server;
    return true;
  });
  if (FAILED(hr)) return hr;
  if (path.empty()) return REGDB_E_CLASSNOTREG;

  const LoadedModule* module = t_modules.Hold(path, &hr);
  if (module == nullptr) return hr;
  IClassFactory* factory = nullptr;
  hr = module->get_class_object(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (factory == nullptr) return E_UNEXPECTED;
  hr = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* out) {
  if (progid == nullptr || out == nullptr) return E_INVALIDARG;
  const std::u16string_view text(progid);
  if (!text.empty() && text.front() == u'{') {
    if (ParseGuid(text, out)) return S_OK;
    return CO_E_CLASSSTRING;
  }
  const std::string name = Utf16ToUtf8(text);
  bool found = false;
  const HRESULT hr = LookUpRegistry([&](const RegistryDocument& registry) {
    for (const RegistrySection& record : registry.sections) {
      if (record.kind != "class") continue;
      const std::string* registered = record.Find("ProgID");
      if (registered != nullptr && automation::EqualsAsciiNoCase(*registered, name) &&
          ParseGuid(record.id, out))
        return found = true;
    }
    return false;
  });
  if (FAILED(hr)) return hr;
  return found ? S_OK : CO_E_CLASSSTRING;
}

void CoFreeUnusedLibraries() { t_modules.FreeUnused(); }

}  // extern "C"

// Creation by class identifier: the registry names the module, which is
// loaded once and asked for its class factory.
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "automation/runtime.h"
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
};

// Modules loaded by CoCreateInstance, by path. Apartment threading keeps each
// object on its thread, but creation may be called from several threads.
std::mutex g_mutex;
std::map<std::string, LoadedModule>& Modules() {
  static auto* modules = new std::map<std::string, LoadedModule>;
  return *modules;
}

HRESULT LoadModule(const std::string& path, LoadedModule* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& modules = Modules();
  if (auto it = modules.find(path); it != modules.end()) {
    *out = it->second;
    return S_OK;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    std::fprintf(stderr, "automation: cannot load the server %s: %s\n", path.c_str(),
                 why != nullptr ? why : "unknown error");
    return CO_E_DLLNOTFOUND;
  }
  auto get = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  if (get == nullptr) {
    std::fprintf(stderr, "automation: the server %s has no DllGetClassObject\n", path.c_str());
    dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  LoadedModule module{handle, get, reinterpret_cast<CanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"))};
  modules.emplace(path, module);
  *out = module;
  return S_OK;
}

}  // namespace
}  // namespace automation::internal

using namespace automation::internal;

extern "C" {

AUTOMATION_CALLS_FOREIGN HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if ((clsctx & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  RegistryDocument registry;
  HRESULT hr = ReadRegistry(&registry);
  if (FAILED(hr)) return hr;
  const RegistrySection* record = registry.Find("class", ClassId(clsid));
  const std::string* path = record != nullptr ? record->Find("InprocServer") : nullptr;
  if (path == nullptr || path->empty()) return REGDB_E_CLASSNOTREG;

  LoadedModule module;
  hr = LoadModule(*path, &module);
  if (FAILED(hr)) return hr;
  IClassFactory* factory = nullptr;
  hr = module.get_class_object(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&factory));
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
  RegistryDocument registry;
  const HRESULT hr = ReadRegistry(&registry);
  if (FAILED(hr)) return hr;
  const std::string name = Utf16ToUtf8(text);
  for (const RegistrySection& record : registry.sections) {
    if (record.kind != "class") continue;
    const std::string* registered = record.Find("ProgID");
    if (registered != nullptr && automation::EqualsAsciiNoCase(*registered, name) && ParseGuid(record.id, out))
      return S_OK;
  }
  return CO_E_CLASSSTRING;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& modules = Modules();
  for (auto it = modules.begin(); it != modules.end();) {
    if (it->second.can_unload_now != nullptr && it->second.can_unload_now() == S_OK) {
      dlclose(it->second.handle);
      it = modules.erase(it);
    } else {
      ++it;
    }
  }
}

}  // extern "C"

// Loading a type library from a server file, by identifier through the
// registry, or as the library of the module that contains an address.
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "file_trust.h"
#include "registry_file.h"
#include "type_lib.h"
#include "utf.h"

using namespace automation::internal;

namespace {

// `judge`: the file is not loaded yet, so loading it runs its code, which
// only a file nobody else can replace may do (see CheckLibraryPlace).
HRESULT LoadTypeLibFile(const std::string& file, bool judge, TypeLib** out) {
  std::string load = file;
  if (judge) {
    const LibraryPlace place = CheckLibraryPlace(file);
    if (place.check != PlaceCheck::kTrusted) {
      std::fprintf(stderr, "automation: the type library %s is not loaded: %s\n", file.c_str(),
                   place.why.c_str());
      return place.check == PlaceCheck::kDistrusted ? E_ACCESSDENIED : TYPE_E_CANTLOADLIBRARY;
    }
    load = place.resolved;
  }
  void* module = dlopen(load.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    std::fprintf(stderr, "automation: cannot load the type library %s: %s\n", file.c_str(),
                 why != nullptr ? why : "unknown error");
    return TYPE_E_CANTLOADLIBRARY;
  }
  auto describe =
      reinterpret_cast<AutomationGetTypeLibDescFn>(dlsym(module, kAutomationTypeLibDescExport));
  const AutomationLibraryDesc* desc = describe != nullptr ? describe() : nullptr;
  if (desc == nullptr) {
    std::fprintf(stderr, "automation: %s holds no type library (%s)\n", file.c_str(),
                 kAutomationTypeLibDescExport);
    dlclose(module);
    return TYPE_E_CANTLOADLIBRARY;
  }
  TypeLib* lib = nullptr;
  const HRESULT hr = BuildTypeLib(desc, &lib);
  if (FAILED(hr)) {
    dlclose(module);
    return hr == E_INVALIDARG ? TYPE_E_CANTLOADLIBRARY : hr;
  }
  lib->KeepModule(module);
  *out = lib;
  return S_OK;
}

// The libraries AutomationLoadModuleTypeLib handed out, by module file, for
// as long as a caller holds them; each leaves when it is destroyed.
std::mutex g_module_libs_mutex;
std::map<std::string, TypeLib*>& ModuleLibs() {
  static auto* libs = new std::map<std::string, TypeLib*>;  // outlives every library
  return *libs;
}

void ForgetModuleLib(TypeLib* lib) {
  std::lock_guard<std::mutex> lock(g_module_libs_mutex);
  auto& libs = ModuleLibs();
  for (auto it = libs.begin(); it != libs.end(); ++it) {
    if (it->second == lib) {
      libs.erase(it);
      return;
    }
  }
}

}  // namespace

extern "C" HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (path == nullptr || path[0] == u'\0') return E_INVALIDARG;
  TypeLib* lib = nullptr;
  const HRESULT hr = LoadTypeLibFile(Utf16ToUtf8(path), true, &lib);
  if (FAILED(hr)) return hr;
  *out = lib;
  return S_OK;
}

extern "C" HRESULT AutomationLoadModuleTypeLib(const void* address_in_module,
                                               const AutomationLibraryDesc* library,
                                               ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  Dl_info info{};
  if (address_in_module != nullptr && dladdr(address_in_module, &info) != 0 &&
      info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
    const std::string file = info.dli_fname;
    std::lock_guard<std::mutex> lock(g_module_libs_mutex);
    auto& libs = ModuleLibs();
    const auto found = libs.find(file);
    if (found != libs.end() && found->second->TryAddRef()) {
      *out = found->second;
      return S_OK;
    }
    TypeLib* lib = nullptr;
    // The module is loaded already, under this name, which the loader gives
    // back without opening the file again.
    if (SUCCEEDED(LoadTypeLibFile(file, false, &lib))) {
      lib->OnDestroy(&ForgetModuleLib);
      libs[file] = lib;  // replaces one that is going
      *out = lib;
      return S_OK;
    }
  }
  if (library == nullptr) return E_INVALIDARG;
  return AutomationCreateTypeLib(library, out);  // over the description alone
}

// The registered version with this major number and the highest minor
// number not below the one asked for.
extern "C" HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // The first file with a fitting record answers, so a user's records win.
  std::optional<std::string> best_path;
  HRESULT hr = LookUpRegistry([&](const RegistryDocument& registry) {
    int best_minor = -1;
    for (const RegistrySection& record : registry.sections) {
      GUID id;
      WORD record_major, record_minor;
      if (record.kind != "typelib" || !ParseTypeLibId(record.id, &id, &record_major, &record_minor))
        continue;
      const std::string* path = record.Find("Path");
      if (id != libid || record_major != major || record_minor < minor || path == nullptr) continue;
      if (record_minor > best_minor) {
        best_minor = record_minor;
        best_path = *path;
      }
    }
    return best_minor >= 0;
  });
  if (FAILED(hr)) return hr;
  if (!best_path) return TYPE_E_LIBNOTREGISTERED;
  ITypeLib* lib = nullptr;
  const std::u16string path = Utf8ToUtf16(*best_path);
  hr = LoadTypeLib(path.c_str(), &lib);
  if (FAILED(hr)) return hr;
  // The file may since have been replaced by another library.
  if (static_cast<TypeLib*>(lib)->libid() != libid) {
    lib->Release();
    return TYPE_E_LIBNOTREGISTERED;
  }
  *out = lib;
  return S_OK;
}

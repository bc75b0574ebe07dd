// Loading a type library from a server file, or by identifier through the
// registry.
#include <dlfcn.h>

#include <cstdio>
#include <optional>
#include <string>

#include "registry_file.h"
#include "type_lib.h"
#include "utf.h"

using namespace automation::internal;

extern "C" HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (path == nullptr || path[0] == u'\0') return E_INVALIDARG;
  const std::string file = Utf16ToUtf8(path);
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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

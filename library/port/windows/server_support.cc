// The in-process server support of automation/server.h on Windows: the
// registration goes to the system registry and the type library is the one
// the DLL carries as its resource 1, loaded and registered by the system.
#include <string>

#include "automation/server.h"

namespace {

// The module that holds `address`, or null.
HMODULE ModuleOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(const_cast<void*>(address)), &module)) {
    return nullptr;
  }
  return module;
}

// The full path of the module; empty when it cannot be had.
std::u16string ModulePath(HMODULE module) {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::u16string Text(const OLECHAR* text) {
  return text != nullptr ? std::u16string(text) : std::u16string();
}

std::u16string GuidText(const GUID& guid) {
  char16_t text[64];
  if (StringFromGUID2(guid, text, 64) == 0) return {};
  return text;
}

// Writes the default value (or `name`) of HKCR\key, creating the key.
bool SetValue(const std::u16string& key, const char16_t* name, const std::u16string& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG status =
      RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

// Removes HKCR\key and everything under it; a key that is not there is fine.
bool DeleteTree(const std::u16string& key) {
  const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::u16string Number(unsigned value) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}

std::u16string Version(const AutomationLibraryDesc& library) {
  return Number(library.major_version) + u"." + Number(library.minor_version);
}

HRESULT LoadOwnTypeLib(const void* address_in_module, ITypeLib** out, std::u16string* path) {
  *out = nullptr;
  const HMODULE module = ModuleOf(address_in_module);
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  *path = ModulePath(module);
  if (path->empty()) return E_FAIL;
  // The DLL's resource 1 of type TYPELIB, as LoadTypeLib finds it in a module.
  return LoadTypeLibEx(path->c_str(), REGKIND_NONE, out);
}

}  // namespace

extern "C" {

HRESULT AutomationCreateTypeLib(const AutomationLibraryDesc* library, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (library == nullptr) return E_INVALIDARG;
  std::u16string path;
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadOwnTypeLib(reinterpret_cast<const void*>(&AutomationCreateTypeLib), &lib, &path);
  if (FAILED(hr)) return hr;
  // The resource must be the library the description describes.
  TLIBATTR* attr = nullptr;
  hr = lib->GetLibAttr(&attr);
  if (FAILED(hr)) {
    lib->Release();
    return hr;
  }
  const bool same = IsEqualGUID(attr->guid, library->libid) &&
                    attr->wMajorVerNum == library->major_version &&
                    attr->wMinorVerNum == library->minor_version;
  lib->ReleaseTLibAttr(attr);
  if (!same) {
    lib->Release();
    return TYPE_E_LIBNOTREGISTERED;
  }
  *out = lib;
  return S_OK;
}

HRESULT AutomationRegisterServer(const AutomationLibraryDesc* library,
                                 const void* address_in_module) {
  if (library == nullptr) return E_INVALIDARG;
  std::u16string path;
  ITypeLib* lib = nullptr;
  if (FAILED(LoadOwnTypeLib(address_in_module, &lib, &path))) return SELFREG_E_TYPELIB;
  // RegisterTypeLib records the library and the interfaces it describes.
  const HRESULT registered = RegisterTypeLib(lib, path.data(), nullptr);
  lib->Release();
  if (FAILED(registered)) return SELFREG_E_TYPELIB;

  const std::u16string libid = GuidText(library->libid);
  const std::u16string version = Version(*library);
  for (uint16_t i = 0; i < library->type_count; ++i) {
    const AutomationTypeDesc& type = library->types[i];
    if (type.kind != TKIND_COCLASS) continue;
    const std::u16string clsid = GuidText(type.guid);
    const std::u16string progid = Text(type.progid);
    const std::u16string key = u"CLSID\\" + clsid;
    const bool ok = !clsid.empty() && !progid.empty() && SetValue(key, nullptr, progid) &&
                    SetValue(key + u"\\InprocServer32", nullptr, path) &&
                    SetValue(key + u"\\InprocServer32", u"ThreadingModel", u"Apartment") &&
                    SetValue(key + u"\\ProgID", nullptr, progid) &&
                    SetValue(key + u"\\TypeLib", nullptr, libid) &&
                    SetValue(key + u"\\Version", nullptr, version) &&
                    SetValue(progid, nullptr, progid) &&
                    SetValue(progid + u"\\CLSID", nullptr, clsid);
    if (!ok) return SELFREG_E_CLASS;
  }
  return S_OK;
}

// The system keeps loaded type libraries itself: nothing to cache here.
HRESULT AutomationLoadModuleTypeLib(const void* address_in_module,
                                    const AutomationLibraryDesc* library, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const HMODULE module = ModuleOf(address_in_module);
  const std::u16string path = module != nullptr ? ModulePath(module) : std::u16string();
  if (!path.empty() && SUCCEEDED(LoadTypeLib(path.c_str(), out))) return S_OK;
  if (library == nullptr) return E_INVALIDARG;
  return AutomationCreateTypeLib(library, out);
}

HRESULT AutomationUnregisterServer(const AutomationLibraryDesc* library) {
  if (library == nullptr) return E_INVALIDARG;
  bool ok = true;
  for (uint16_t i = 0; i < library->type_count; ++i) {
    const AutomationTypeDesc& type = library->types[i];
    if (type.kind != TKIND_COCLASS) continue;
    const std::u16string clsid = GuidText(type.guid);
    const std::u16string progid = Text(type.progid);
    if (!clsid.empty()) ok = DeleteTree(u"CLSID\\" + clsid) && ok;
    if (!progid.empty()) ok = DeleteTree(progid) && ok;
  }
  // A library that is not registered has nothing left to remove.
  const HRESULT hr = UnRegisterTypeLib(library->libid, library->major_version,
                                       library->minor_version, library->lcid, SYS_WIN64);
  if (FAILED(hr) && hr != TYPE_E_REGISTRYACCESS && hr != TYPE_E_LIBNOTREGISTERED) {
    return SELFREG_E_TYPELIB;
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

}  // extern "C"

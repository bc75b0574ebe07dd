// Self-registration of an in-process server from its description: one class
// record per coclass and one type-library record.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "automation/server.h"
#include "file_trust.h"
#include "guid_text.h"
#include "registry_file.h"
#include "utf.h"

namespace automation::internal {
namespace {

// Checks what the later loops rely on: a null `types` is accepted only with a count of zero, and
// each type needs a name. Registering and unregistering both call it before they touch the
// registry.
bool IsValidLibrary(const AutomationLibraryDesc* library) {
  if (library->type_count > 0 && library->types == nullptr) return false;
  for (uint16_t i = 0; i < library->type_count; ++i)
    if (library->types[i].name == nullptr) return false;
  return true;
}

// The absolute path of the file that holds `address`.
bool ModulePath(const void* address, std::string* out) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
  char resolved[PATH_MAX];
  // dladdr gives the name the module was loaded under, which may be relative or lead through
  // links; the registry needs a path that holds from any current folder. `out` is written only on
  // success.
  if (realpath(info.dli_fname, resolved) == nullptr) return false;
  *out = resolved;
  return true;
}

// Shared by all threads of the process. Registering and unregistering each read it once, when
// calling ChangeRegistry, so a change of scope midway cannot split one operation between two
// scopes.
std::atomic<AutomationRegistrationScope> g_scope{AUTOMATION_REGISTER_USER};

RegistryScope Scope() {
  return g_scope.load() == AUTOMATION_REGISTER_MACHINE ? RegistryScope::kMachine
                                                         : RegistryScope::kUser;
}

// Major 1 and minor 0 give "1.0".
std::string Version(const AutomationLibraryDesc* library) {
  return std::to_string(library->major_version) + "." + std::to_string(library->minor_version);
}

}  // namespace
}  // namespace automation::internal

using namespace automation::internal;

extern "C" HRESULT AutomationRegisterServer(const AutomationLibraryDesc* library,
                                            const void* address_in_module) {
  if (library == nullptr) return E_POINTER;
  if (!IsValidLibrary(library)) return E_INVALIDARG;
  std::string module;
  if (!ModulePath(address_in_module, &module)) {
    std::fputs("automation: cannot tell which file holds the server being registered\n", stderr);
    return SELFREG_E_CLASS;
  }
  // A record of a file that someone else could replace would have every
  // creation run their code.
  if (const LibraryPlace place = CheckLibraryPlace(module); place.check != PlaceCheck::kTrusted) {
    std::fprintf(stderr, "automation: the server %s is not registered: %s\n", module.c_str(),
                 place.why.c_str());
    return place.check == PlaceCheck::kDistrusted ? E_ACCESSDENIED : SELFREG_E_CLASS;
  }
  const std::string libid = automation::GuidText(library->libid);
  const std::string version = Version(library);
  const std::string library_name = Utf16ToUtf8(library->name);
  // Texts supplied by the description are checked before ChangeRegistry starts, so the callback
  // never meets an unstorable one after editing some records. The loop covers all types, even
  // those that are not coclasses and get no record.
  if (!IsStorableValue(module) || !IsStorableValue(library_name)) return E_INVALIDARG;
  for (uint16_t i = 0; i < library->type_count; ++i) {
    const AutomationTypeDesc& type = library->types[i];
    if (!IsStorableValue(Utf16ToUtf8(type.name)) || !IsStorableValue(Utf16ToUtf8(type.progid)))
      return E_INVALIDARG;
  }

  return ChangeRegistry(Scope(), [&](RegistryDocument& document) {
    for (uint16_t i = 0; i < library->type_count; ++i) {
      const AutomationTypeDesc& type = library->types[i];
      if (type.kind != TKIND_COCLASS) continue;
      const std::string id = ClassId(type.guid);
      const std::string progid = Utf16ToUtf8(type.progid);
      if (!progid.empty()) {
        // A program identifier names one class: a new registration takes it over.
        for (RegistrySection& other : document.sections) {
          // Only the identifier is removed: the other class keeps its record and can still be
          // found by its class identifier. Letter case is ignored because CLSIDFromProgID ignores
          // it too and answers with the first match.
          const std::string* taken = other.Find("ProgID");
          if (other.kind == "class" && other.id != id && taken != nullptr &&
              automation::EqualsAsciiNoCase(*taken, progid))
            other.Erase("ProgID");
        }
      }
      RegistrySection& record = document.Replace("class", id);
      if (!progid.empty()) record.Set("ProgID", progid);
      record.Set("Name", Utf16ToUtf8(type.name));
      // CoCreateInstance reads this path back and has it judged again before loading it.
      record.Set("InprocServer", module);
      record.Set("ThreadingModel", "Apartment");
      record.Set("TypeLib", libid);
      record.Set("Version", version);
    }
    // Room for "0x", eight hexadecimal digits and the terminator; an lcid of 1033 is stored as
    // "0x409".
    char locale[16];
    std::snprintf(locale, sizeof locale, "0x%X", static_cast<unsigned>(library->lcid));
    // The key includes the version, so 1.0 and 1.1 of one library have separate records, among
    // which LoadRegTypeLib chooses.
    RegistrySection& record = document.Replace(
        "typelib", TypeLibId(library->libid, library->major_version, library->minor_version));
    record.Set("Name", library_name);
    record.Set("Locale", locale);
    record.Set("Path", module);
    return S_OK;
  });
}

// Records are found by identifier, whichever module path they hold. A ProgID that registration
// took from another class is not given back.
extern "C" HRESULT AutomationUnregisterServer(const AutomationLibraryDesc* library) {
  if (library == nullptr) return E_POINTER;
  if (!IsValidLibrary(library)) return E_INVALIDARG;
  return ChangeRegistry(Scope(), [&](RegistryDocument& document) {
    bool erased = false;
    // `|=` calls Erase even when `erased` is already true; a short-circuiting `||` would stop at
    // the first record removed. S_FALSE reports that there was nothing to remove.
    for (uint16_t i = 0; i < library->type_count; ++i)
      if (library->types[i].kind == TKIND_COCLASS)
        erased |= document.Erase("class", ClassId(library->types[i].guid));
    erased |= document.Erase(
        "typelib", TypeLibId(library->libid, library->major_version, library->minor_version));
    return erased ? S_OK : S_FALSE;
  });
}

extern "C" AutomationRegistrationScope AutomationSetRegistrationScope(
    AutomationRegistrationScope scope) {
  // Unknown values fall back to the user scope, so the value returned is one of the two known
  // scopes and can be passed back later to restore it.
  if (scope != AUTOMATION_REGISTER_MACHINE) scope = AUTOMATION_REGISTER_USER;
  return g_scope.exchange(scope);
}

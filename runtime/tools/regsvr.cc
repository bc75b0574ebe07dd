// regsvr: registers an in-process automation server (its DllRegisterServer)
// or, with -u, unregisters it (DllUnregisterServer), for the current user or,
// with --system, for every user of the machine.
//
//   regsvr [--system] [-u] PATH
//
// Exit status: 0 on success, 1 when loading or the entry point fails, 2 for
// a wrong command line.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "automation/server.h"

namespace {

const char kUsage[] = "usage: regsvr [--system] [-u] PATH\n";

const char kHelp[] =
    "usage: regsvr [--system] [-u] PATH\n"
    "\n"
    "Registers the in-process automation server in the library file PATH: calls\n"
    "its DllRegisterServer, or with -u its DllUnregisterServer, and prints the\n"
    "result.\n"
    "\n"
    "  -u          unregister instead of register\n"
    "  --system    write the machine-wide registry, which every user reads:\n"
    "              DIR/automation/registry.ini for the first DIR of $XDG_DATA_DIRS\n"
    "              (default /usr/local/share:/usr/share)\n"
    "  -h, --help  print this text\n"
    "\n"
    "Without --system the records go to the user's registry,\n"
    "$XDG_DATA_HOME/automation/registry.ini (default ~/.local/share). Creation\n"
    "reads the user's file first, then DIR/automation/registry.ini for each DIR of\n"
    "$XDG_DATA_DIRS; a user's record wins.\n"
    "\n"
    "Exit status: 0 on success, 1 when the library cannot be loaded or its entry\n"
    "point fails, 2 for a wrong command line.\n";

using SetScopeFn = decltype(&AutomationSetRegistrationScope);

const char* Name(HRESULT hr) {
  switch (hr) {
    case REGDB_E_READREGDB: return "REGDB_E_READREGDB, the registry could not be read";
    case REGDB_E_WRITEREGDB: return "REGDB_E_WRITEREGDB, the registry could not be written";
    case SELFREG_E_CLASS: return "SELFREG_E_CLASS, a class could not be registered";
    case SELFREG_E_TYPELIB: return "SELFREG_E_TYPELIB, the type library could not be registered";
    case E_INVALIDARG: return "E_INVALIDARG";
    case E_POINTER: return "E_POINTER";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_ACCESSDENIED: return "E_ACCESSDENIED";
    case E_FAIL: return "E_FAIL";
    case E_UNEXPECTED: return "E_UNEXPECTED";
    default: return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool system = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "-u") == 0 && !unregister && path == nullptr) {
      unregister = true;
    } else if (std::strcmp(argv[i], "--system") == 0 && !system && path == nullptr) {
      system = true;
    } else if (argv[i][0] != '-' && path == nullptr) {
      path = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (path == nullptr || path[0] == '\0') {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // A bare file name means the file here, not a search of the library path.
  char resolved[PATH_MAX];
  const std::string file = realpath(path, resolved) != nullptr ? std::string(resolved)
                           : std::strchr(path, '/') != nullptr ? std::string(path)
                                                              : "./" + std::string(path);
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path, why != nullptr ? why : "unknown error");
    return 1;
  }
  if (system) {
    // The runtime the library itself links, found through its dependencies.
    auto* set_scope =
        reinterpret_cast<SetScopeFn>(dlsym(module, "AutomationSetRegistrationScope"));
    if (set_scope == nullptr) {
      std::fprintf(stderr,
                   "regsvr: %s does not register through the automation runtime, so --system "
                   "cannot reach its records\n",
                   file.c_str());
      dlclose(module);
      return 1;
    }
    set_scope(AUTOMATION_REGISTER_MACHINE);
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto* call = reinterpret_cast<HRESULT (*)()>(dlsym(module, entry));
  if (call == nullptr) {
    std::fprintf(stderr, "regsvr: %s has no %s entry point\n", file.c_str(), entry);
    dlclose(module);
    return 1;
  }
  const HRESULT hr = call();
  dlclose(module);
  if (FAILED(hr)) {
    const char* name = Name(hr);
    std::fprintf(stderr, "regsvr: %s in %s failed: 0x%08X%s%s%s\n", entry, file.c_str(),
                 static_cast<unsigned>(hr), name != nullptr ? " (" : "", name != nullptr ? name : "",
                 name != nullptr ? ")" : "");
    return 1;
  }
  std::printf("regsvr: %s in %s succeeded.\n", entry, file.c_str());
  return 0;
}

// regsvr: registers an in-process automation server (its DllRegisterServer)
// or, with -u, unregisters it (DllUnregisterServer), for the current user or,
// with --system, for every user of the machine.
//
//   regsvr [--system] [-u] PATH
//
// Exit status: 0 on success, 1 when loading or the entry point fails (or ends
// the process), 2 for a wrong command line.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "automation/server.h"
#include "file_trust.h"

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
    "  --version   print the version\n"
    "\n"
    "Without --system the records go to the user's registry,\n"
    "$XDG_DATA_HOME/automation/registry.ini (default ~/.local/share). Creation\n"
    "reads the user's file first, then DIR/automation/registry.ini for each DIR of\n"
    "$XDG_DATA_DIRS; a user's record wins.\n"
    "\n"
    "The library is refused, and nothing of it runs, when anyone but its owner,\n"
    "root or you could replace it: when it or a folder above it is another user's\n"
    "or writable by its group or others (a sticky folder, like /tmp, excepted).\n"
    "\n"
    "The entry point runs in a child process: one that ends the process instead of\n"
    "returning is reported as a failure.\n"
    "\n"
    "Exit status: 0 on success, 1 when the library cannot be loaded or its entry\n"
    "point fails or ends the process, 2 for a wrong command line.\n";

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

// Loads the library and calls its entry point; prints why when it cannot.
// Runs in the child.
bool LoadAndCall(const std::string& file, const char* path, const char* entry, bool system,
                 HRESULT* hr) {
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path, why != nullptr ? why : "unknown error");
    return false;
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
      return false;
    }
    set_scope(AUTOMATION_REGISTER_MACHINE);
  }
  auto* call = reinterpret_cast<HRESULT (*)()>(dlsym(module, entry));
  if (call == nullptr) {
    std::fprintf(stderr, "regsvr: %s has no %s entry point\n", file.c_str(), entry);
    dlclose(module);
    return false;
  }
  *hr = call();
  dlclose(module);
  return true;
}

// What the child reports once the entry point has returned and the library
// is unloaded.
struct Report {
  int32_t called;  // 1: the entry point returned `hr`; 0: it was not called
  HRESULT hr;
};

std::string HowItEnded(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = strsignal(signal);
    return "signal " + std::to_string(signal) + (name != nullptr ? std::string(", ") + name : "");
  }
  return "status " + std::to_string(status);
}

// Loads the library and calls the entry point in a child process, so that a
// library that ends the process (exit, abort, a crash) cannot make its call
// look like a success. True with *hr when the entry point returned and the
// child ended normally.
bool CallInChild(const std::string& file, const char* path, const char* entry, bool system,
                 HRESULT* hr) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "regsvr: cannot create a pipe: %s\n", std::strerror(errno));
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "regsvr: cannot start a process: %s\n", std::strerror(errno));
    return false;
  }
  if (child == 0) {
    close(channel[0]);
    Report report{0, S_OK};
    report.called = LoadAndCall(file, path, entry, system, &report.hr) ? 1 : 0;
    const bool sent = write(channel[1], &report, sizeof report) == sizeof report;
    std::fflush(nullptr);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Report report{};
  size_t got = 0;
  while (got < sizeof report) {
    const ssize_t n = read(channel[0], reinterpret_cast<char*>(&report) + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "regsvr: cannot wait for the process: %s\n", std::strerror(errno));
      return false;
    }
  }
  if (got == sizeof report && report.called == 0) return false;  // the child said why
  if (got != sizeof report || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr,
                 "regsvr: %s in %s ended the process (%s) before it returned; the %s is not "
                 "known to be complete\n",
                 entry, file.c_str(), HowItEnded(status).c_str(),
                 std::strcmp(entry, "DllRegisterServer") == 0 ? "registration" : "unregistration");
    return false;
  }
  *hr = report.hr;
  return true;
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
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("regsvr " AUTOMATION_VERSION "\n", stdout);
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
  // Loading runs the library's code, so a file that someone other than its
  // owner, root or the caller could replace (or whose folders they could)
  // is refused before anything of it runs.
  const std::string named = std::strchr(path, '/') != nullptr ? path : "./" + std::string(path);
  const automation::internal::LibraryPlace place = automation::internal::CheckLibraryPlace(named);
  switch (place.check) {
    case automation::internal::PlaceCheck::kTrusted: break;
    case automation::internal::PlaceCheck::kDistrusted:
      std::fprintf(stderr,
                   "regsvr: will not load %s: %s, so someone else could replace what it runs\n",
                   path, place.why.c_str());
      return 1;
    default:
      std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path, place.why.c_str());
      return 1;
  }
  const std::string& file = place.resolved;
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  HRESULT hr = S_OK;
  if (!CallInChild(file, path, entry, system, &hr)) return 1;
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

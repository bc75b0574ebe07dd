#include "registry_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "registry_paths.h"

namespace automation::internal {

namespace {

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* pw = getpwuid(getuid());
    home = pw != nullptr ? pw->pw_dir : "/";
  }
  return std::string(home) + "/.local/share";
}

constexpr char kFolder[] = "/automation";
constexpr char kFile[] = "/registry.ini";

// Machine-wide folders are read by every user; a user's own stays private.
mode_t FolderMode(RegistryScope scope) { return scope == RegistryScope::kMachine ? 0755 : 0700; }

void Complain(const std::string& what) {
  const std::string line = "automation: " + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Closes a descriptor at the end of a scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// mkdir -p; the missing parts get `mode` (private to the user for the user's
// data, as XDG's rules ask).
bool MakeDirectories(const std::string& path, mode_t mode) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) == 0) {
      if (chmod(part.c_str(), mode) != 0) return false;  // whatever the umask
    } else if (errno != EEXIST) {
      return false;
    }
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// 0: read; 1: no file; -1: failed (errno set).
int ReadWholeFile(const std::string& path, std::string* out) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? 1 : -1;
  out->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) return 0;
    out->append(buffer, static_cast<size_t>(n));
    if (out->size() > kRegistryMaxBytes) return 0;  // the parser reports the size
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SyncDirectory(const std::string& directory) {
  Fd fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && fsync(fd.get()) == 0;
}

HRESULT ReadFrom(const std::string& path, RegistryDocument* out) {
  out->sections.clear();
  std::string text;
  const int r = ReadWholeFile(path, &text);
  if (r == 1) return S_OK;
  if (r < 0) {
    Complain("cannot read the registry file " + path + ": " + std::strerror(errno));
    return REGDB_E_READREGDB;
  }
  std::string error;
  if (!ParseRegistry(text, out, &error)) {
    Complain("the registry file " + path + " is damaged (" + error +
             "); repair or remove it, then register again");
    return REGDB_E_READREGDB;
  }
  return S_OK;
}

}  // namespace

std::string UserRegistryDirectory() { return DataHome() + kFolder; }

std::vector<std::string> MachineRegistryDirectories() {
  return MachineRegistryFolders(std::getenv("XDG_DATA_DIRS"));
}

std::string RegistryPath(RegistryScope scope) {
  if (scope == RegistryScope::kUser) return UserRegistryDirectory() + kFile;
  const std::vector<std::string> machine = MachineRegistryDirectories();
  return machine.empty() ? std::string() : machine.front() + kFile;
}

HRESULT LookUpRegistry(const std::function<bool(const RegistryDocument&)>& visit) {
  std::vector<std::string> directories = MachineRegistryDirectories();
  directories.insert(directories.begin(), UserRegistryDirectory());
  for (const std::string& directory : directories) {
    RegistryDocument document;
    const HRESULT hr = ReadFrom(directory + kFile, &document);
    if (FAILED(hr)) return hr;
    if (visit(document)) return S_OK;
  }
  return S_OK;
}

HRESULT ChangeRegistry(RegistryScope scope,
                       const std::function<HRESULT(RegistryDocument&)>& change) {
  const std::string path = RegistryPath(scope);
  if (path.empty()) {
    Complain("no machine-wide registry folder: XDG_DATA_DIRS names no absolute folder");
    return REGDB_E_WRITEREGDB;
  }
  const std::string directory = path.substr(0, path.size() - (sizeof kFile - 1));
  if (!MakeDirectories(directory, FolderMode(scope))) {
    Complain("cannot create the registry folder " + directory + ": " + std::strerror(errno));
    return REGDB_E_WRITEREGDB;
  }
  Fd lock(open((directory + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lock.get() < 0) {
    Complain("cannot open the registry lock in " + directory + ": " + std::strerror(errno));
    return REGDB_E_WRITEREGDB;
  }
  while (flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      Complain("cannot lock the registry: " + std::string(std::strerror(errno)));
      return REGDB_E_WRITEREGDB;
    }
  }
  // The lock is released when its descriptor closes.

  RegistryDocument document;
  HRESULT hr = ReadFrom(path, &document);
  if (FAILED(hr)) return hr;
  hr = change(document);
  if (hr == S_FALSE) return S_OK;  // nothing to change
  if (hr != S_OK) return hr;

  if (document.sections.empty()) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      Complain("cannot remove the registry file " + path + ": " + std::strerror(errno));
      return REGDB_E_WRITEREGDB;
    }
    SyncDirectory(directory);
    return S_OK;
  }

  // Write a complete new file beside the old one, then rename it over: a
  // reader sees the old file or the new one, never a part of either.
  const std::string temporary = path + ".new";
  const std::string text = WriteRegistry(document);
  Fd out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  // Every user reads the machine-wide file, whatever the writer's umask.
  if (out.get() < 0 || (scope == RegistryScope::kMachine && fchmod(out.get(), 0644) != 0) ||
      !WriteAll(out.get(), text) || fsync(out.get()) != 0 ||
      close(out.release()) != 0) {
    Complain("cannot write the registry file " + temporary + ": " + std::strerror(errno));
    unlink(temporary.c_str());
    return REGDB_E_WRITEREGDB;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    Complain("cannot replace the registry file " + path + ": " + std::strerror(errno));
    unlink(temporary.c_str());
    return REGDB_E_WRITEREGDB;
  }
  SyncDirectory(directory);
  return S_OK;
}

}  // namespace automation::internal

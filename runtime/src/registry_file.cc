#include "registry_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "file_trust.h"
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
constexpr char kFileName[] = "registry.ini";
constexpr char kLockName[] = "registry.lock";

// Machine-wide folders are read by every user; a user's own stays private.
mode_t FolderMode(RegistryScope scope) { return scope == RegistryScope::kMachine ? 0755 : 0700; }

void Complain(const std::string& what) {
  const std::string line = "automation: " + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string Why() { return std::strerror(errno); }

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
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Anyone who can change the registry decides which library creation loads:
// a file is read only when it is the reader's or root's (a machine-wide file
// a package installed) and nobody else can write it; only the user's own
// files are written.
using Use = TrustUse;

// What tells one version of a file from another: a rename over it changes
// the inode, a rewrite in place the size or the modification time, and
// anything done to it (even times set back) the change time; owner and mode
// say whether it may be trusted.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  timespec modified{}, changed{};

  static FileIdentity Of(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mode = st.st_mode;
    id.owner = st.st_uid;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
  }
  // Of what `path` names, following a symbolic link or not as the reading
  // does; absent when there is none. False when it cannot be told.
  static bool At(const std::string& path, bool follow, FileIdentity* out) {
    struct stat st;
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) == 0) {
      *out = Of(st);
      return true;
    }
    *out = {};
    return errno == ENOENT || errno == ENOTDIR;
  }
  // The same folder, still trusted or not alike; its times change with every
  // entry made in it, which says nothing about the registry file.
  bool SameFolder(const FileIdentity& o) const {
    if (!exists || !o.exists) return exists == o.exists;
    return device == o.device && inode == o.inode && mode == o.mode && owner == o.owner;
  }
  bool SameFile(const FileIdentity& o) const {
    return SameFolder(o) && size == o.size && Same(modified, o.modified) &&
           Same(changed, o.changed);
  }

 private:
  static bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

// mkdir -p; the missing parts get `mode` exactly, whatever the umask
// (private to the user for the user's data, as XDG's rules ask).
bool MakeDirectories(const std::string& path, mode_t mode) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) == 0) {
      if (chmod(part.c_str(), mode) != 0) return false;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The registry folder, opened and checked. Null `missing` means a missing
// folder is a failure; otherwise *missing reports it.
HRESULT OpenFolder(const std::string& directory, Use use, Fd* out, bool* missing,
                   FileIdentity* identity = nullptr) {
  const HRESULT failure = use == Use::kRead ? REGDB_E_READREGDB : REGDB_E_WRITEREGDB;
  Fd fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (missing != nullptr && (errno == ENOENT || errno == ENOTDIR)) {
      *missing = true;
      return S_OK;
    }
    Complain("cannot open the registry folder " + directory + ": " + Why());
    return failure;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) {
    Complain("cannot examine the registry folder " + directory + ": " + Why());
    return failure;
  }
  if (const std::string why = Distrust(st, use); !why.empty()) {
    Complain("the registry folder " + directory + " " + why +
             (use == Use::kRead ? ", so it is not read" : "; nothing was written"));
    return failure;
  }
  out->reset(fd.release());
  if (identity != nullptr) *identity = FileIdentity::Of(st);
  return S_OK;
}

// 0: read; 1: no file; -1: failed (errno set).
int ReadWholeFile(int fd, std::string* out) {
  out->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) return 0;
    out->append(buffer, static_cast<size_t>(n));
    if (out->size() > kRegistryMaxBytes) return 0;  // the parser reports the size
  }
}

// Reads `folder`/registry.ini; a missing file is an empty registry. The mode
// of the file read goes to *mode (0 when there is none), what it was to
// *identity.
HRESULT ReadFrom(int folder, const std::string& path, Use use, RegistryDocument* out,
                 mode_t* mode, FileIdentity* identity = nullptr) {
  const HRESULT failure = use == Use::kRead ? REGDB_E_READREGDB : REGDB_E_WRITEREGDB;
  out->sections.clear();
  if (mode != nullptr) *mode = 0;
  if (identity != nullptr) *identity = {};
  // Never through a symbolic link, and never waiting on a FIFO or a device.
  Fd fd(openat(folder, kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return S_OK;
    if (errno == ELOOP) {
      Complain("the registry file " + path + " is a symbolic link; it must be a regular file");
      return failure;
    }
    Complain("cannot read the registry file " + path + ": " + Why());
    return REGDB_E_READREGDB;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) {
    Complain("cannot examine the registry file " + path + ": " + Why());
    return REGDB_E_READREGDB;
  }
  if (!S_ISREG(st.st_mode)) {
    Complain("the registry file " + path + " is not a regular file");
    return failure;
  }
  if (const std::string why = Distrust(st, use); !why.empty()) {
    Complain("the registry file " + path + " " + why +
             (use == Use::kRead ? ", so it is not read" : "; nothing was written"));
    return failure;
  }
  std::string text;
  if (ReadWholeFile(fd.get(), &text) < 0) {
    Complain("cannot read the registry file " + path + ": " + Why());
    return REGDB_E_READREGDB;
  }
  std::string error;
  if (!ParseRegistry(text, out, &error)) {
    Complain("the registry file " + path + " is damaged (" + error +
             "); repair or remove it, then register again");
    return REGDB_E_READREGDB;
  }
  if (mode != nullptr) *mode = st.st_mode & 07777;
  if (identity != nullptr) *identity = FileIdentity::Of(st);
  return S_OK;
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

// A fresh file in `folder` that nobody else could have created or planted
// (O_EXCL never opens what exists, O_NOFOLLOW never follows a link).
int CreateUniqueFile(int folder, std::string* name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
      const unsigned long long mix = static_cast<unsigned long long>(getpid()) * 2654435761u ^
                                     static_cast<unsigned long long>(clock()) ^
                                     static_cast<unsigned long long>(attempt) << 40;
      std::memcpy(random, &mix, sizeof random);
    }
    *name = std::string(kFileName) + ".";
    for (unsigned char r : random) *name += kLetters[r % (sizeof kLetters - 1)];
    const int fd = openat(folder, name->c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Takes the registry's lock: registry.lock in the folder, private to the
// user so that nobody else can hold it. The last unregistration removes the
// file, so a lock taken on a file no longer there is given up and taken again.
HRESULT Lock(int folder, const std::string& directory, Fd* out) {
  for (;;) {
    Fd lock(openat(folder, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                   0600));
    struct stat held;
    if (lock.get() < 0 || fstat(lock.get(), &held) != 0 || !S_ISREG(held.st_mode)) {
      Complain("cannot open the registry lock " + directory + "/" + kLockName + ": " +
               (lock.get() < 0 ? Why() : "not a regular file") + "; nothing was written");
      return REGDB_E_WRITEREGDB;
    }
    // In a sticky folder another user may have made it first, to hold it.
    if (const std::string why = Distrust(held, Use::kWrite); !why.empty()) {
      Complain("the registry lock " + directory + "/" + kLockName + " " + why +
               "; nothing was written");
      return REGDB_E_WRITEREGDB;
    }
    while (flock(lock.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        Complain("cannot lock the registry: " + Why());
        return REGDB_E_WRITEREGDB;
      }
    }
    struct stat named;
    if (fstatat(folder, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      out->reset(lock.release());
      return S_OK;
    }
  }
}

// One registry folder as it was last read: what it held, and what its folder
// and file were (an absent one included), so that a lookup reads it again
// only once either has changed.
struct ReadRegistry {
  uid_t reader = geteuid();  // whose trust it was read with
  FileIdentity folder, file;
  RegistryDocument document;
};

// A file changed this recently may yet be rewritten in place within the
// same tick of its file system's clock (as coarse as two seconds on some),
// leaving its identity as it was; it is read again until it is older.
constexpr time_t kSettleSeconds = 2;

bool Settled(const FileIdentity& file) {
  if (!file.exists) return true;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec& last = file.changed.tv_sec > file.modified.tv_sec ||
                                 (file.changed.tv_sec == file.modified.tv_sec &&
                                  file.changed.tv_nsec > file.modified.tv_nsec)
                             ? file.changed
                             : file.modified;
  const time_t settled_at = last.tv_sec + kSettleSeconds;
  return now.tv_sec > settled_at || (now.tv_sec == settled_at && now.tv_nsec > last.tv_nsec);
}

// Creation runs on many threads; each takes a reference to what was read,
// which a later reading replaces without disturbing it.
std::mutex g_read_mutex;
std::map<std::string, std::shared_ptr<const ReadRegistry>>& ReadRegistries() {
  static auto* read = new std::map<std::string, std::shared_ptr<const ReadRegistry>>;
  return *read;
}

std::shared_ptr<const ReadRegistry> LastRead(const std::string& directory) {
  std::lock_guard<std::mutex> lock(g_read_mutex);
  auto& read = ReadRegistries();
  const auto it = read.find(directory);
  return it == read.end() ? nullptr : it->second;
}

void Remember(const std::string& directory, std::shared_ptr<const ReadRegistry> read) {
  std::lock_guard<std::mutex> lock(g_read_mutex);
  auto& all = ReadRegistries();
  if (!Settled(read->file)) {
    all.erase(directory);
    return;
  }
  // Folders named by environments set one after another (tests, mostly);
  // a bound keeps them from piling up.
  if (all.size() >= 64 && all.count(directory) == 0) all.clear();
  all[directory] = std::move(read);
}

}  // namespace

std::string UserRegistryDirectory() { return DataHome() + kFolder; }

std::vector<std::string> MachineRegistryDirectories() {
  return MachineRegistryFolders(std::getenv("XDG_DATA_DIRS"));
}

std::string RegistryPath(RegistryScope scope) {
  if (scope == RegistryScope::kUser) return UserRegistryDirectory() + "/" + kFileName;
  const std::vector<std::string> machine = MachineRegistryDirectories();
  return machine.empty() ? std::string() : machine.front() + "/" + kFileName;
}

HRESULT LookUpRegistry(const std::function<bool(const RegistryDocument&)>& visit) {
  std::vector<std::string> directories = MachineRegistryDirectories();
  directories.insert(directories.begin(), UserRegistryDirectory());
  for (const std::string& directory : directories) {
    const std::string path = directory + "/" + kFileName;
    std::shared_ptr<const ReadRegistry> known = LastRead(directory);
    FileIdentity folder_now, file_now;
    // The folder is opened through links, the file never.
    const bool told = FileIdentity::At(directory, true, &folder_now) &&
                      (!folder_now.exists || FileIdentity::At(path, false, &file_now));
    if (known == nullptr || !told || known->reader != geteuid() ||
        !known->folder.SameFolder(folder_now) || !known->file.SameFile(file_now)) {
      auto read = std::make_shared<ReadRegistry>();
      Fd folder(-1);
      bool missing = false;
      HRESULT hr = OpenFolder(directory, Use::kRead, &folder, &missing, &read->folder);
      if (FAILED(hr)) return hr;
      if (!missing) {
        hr = ReadFrom(folder.get(), path, Use::kRead, &read->document, nullptr, &read->file);
        if (FAILED(hr)) return hr;
      }
      known = read;
      Remember(directory, std::move(read));
    }
    if (visit(known->document)) return S_OK;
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
  const std::string directory = path.substr(0, path.size() - sizeof kFileName);
  if (!MakeDirectories(directory, FolderMode(scope))) {
    Complain("cannot create the registry folder " + directory + ": " + Why());
    return REGDB_E_WRITEREGDB;
  }
  Fd folder(-1);
  HRESULT hr = OpenFolder(directory, Use::kWrite, &folder, nullptr);
  if (FAILED(hr)) return hr;

  Fd lock(-1);
  hr = Lock(folder.get(), directory, &lock);
  if (FAILED(hr)) return hr;
  // The lock is released when its descriptor closes.

  RegistryDocument document;
  mode_t mode = 0;
  hr = ReadFrom(folder.get(), path, Use::kWrite, &document, &mode);
  if (FAILED(hr)) return hr;
  hr = change(document);
  if (hr == S_FALSE) return S_OK;  // nothing to change
  if (hr != S_OK) return hr;

  if (document.sections.empty()) {
    if (unlinkat(folder.get(), kFileName, 0) != 0 && errno != ENOENT) {
      Complain("cannot remove the registry file " + path + ": " + Why());
      return REGDB_E_WRITEREGDB;
    }
    // Nothing of the registry is left behind; a waiter on this lock sees it
    // gone and takes the next one.
    unlinkat(folder.get(), kLockName, 0);
    fsync(folder.get());
    return S_OK;
  }

  const std::string text = WriteRegistry(document);
  if (text.size() > kRegistryMaxBytes) {
    Complain("the registry file " + path + " would grow past " +
             std::to_string(kRegistryMaxBytes) + " bytes, more than is read; nothing was written");
    return REGDB_E_WRITEREGDB;
  }

  // Write a complete new file beside the old one, then rename it over: a
  // reader sees the old file or the new one, never a part of either.
  std::string temporary;
  Fd out(CreateUniqueFile(folder.get(), &temporary));
  if (out.get() < 0) {
    Complain("cannot create a new registry file in " + directory + ": " + Why());
    return REGDB_E_WRITEREGDB;
  }
  // The file keeps its own mode; a new one is readable by all (every user
  // reads the machine-wide one) and, like any, writable by its owner alone.
  if (mode == 0) {
    struct stat st;
    mode = scope == RegistryScope::kMachine ? 0644
           : fstat(out.get(), &st) == 0     ? (st.st_mode & 07777 & ~(S_IWGRP | S_IWOTH))
                                            : 0600;
  }
  if (fchmod(out.get(), mode) != 0 || !WriteAll(out.get(), text) || fsync(out.get()) != 0 ||
      close(out.release()) != 0) {
    Complain("cannot write the registry file " + directory + "/" + temporary + ": " + Why());
    unlinkat(folder.get(), temporary.c_str(), 0);
    return REGDB_E_WRITEREGDB;
  }
  if (renameat(folder.get(), temporary.c_str(), folder.get(), kFileName) != 0) {
    Complain("cannot replace the registry file " + path + ": " + Why());
    unlinkat(folder.get(), temporary.c_str(), 0);
    return REGDB_E_WRITEREGDB;
  }
  fsync(folder.get());
  return S_OK;
}

}  // namespace automation::internal

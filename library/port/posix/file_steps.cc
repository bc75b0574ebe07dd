// The file steps on POSIX systems, and what their errors mean.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <system_error>

#include "automation/text.h"
#include "file_steps.h"
#include "tavelind/persistence.h"

namespace tavelind::port {
namespace {

// Which errno values are which kind. EPERM is read as a refusal of the
// caller; the library gives it for what is not a regular file too.
constexpr CodeKind kCodeKinds[] = {
    {ENOENT, FileErrorKind::kNotFound},
    {ENOTDIR, FileErrorKind::kFolderNotFound},
    {ENAMETOOLONG, FileErrorKind::kNameTooLong},
    {ELOOP, FileErrorKind::kLoop},
    {EACCES, FileErrorKind::kAccessDenied},
    {EPERM, FileErrorKind::kAccessDenied},
    {EPERM, FileErrorKind::kNotRegular},
    {EROFS, FileErrorKind::kReadOnly},
    {ETXTBSY, FileErrorKind::kInUse},
    {EISDIR, FileErrorKind::kIsFolder},
    {EINVAL, FileErrorKind::kNameInvalid},  // a name holding a NUL
    {EILSEQ, FileErrorKind::kNameInvalid},  // a name the file system cannot stand for
    {ENOSPC, FileErrorKind::kNoSpace},
    {EDQUOT, FileErrorKind::kNoSpace},
    {EFBIG, FileErrorKind::kTooBig},
    {EIO, FileErrorKind::kOther},
};

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

[[noreturn]] void Fail(const std::filesystem::path& shown, const char* step, int error) {
  throw StoreFileError(shown, step, error, std::generic_category().message(error));
}

const char* KindOf(mode_t mode) noexcept {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "of an unknown kind";
}

// Refuses what is not a regular file: a folder as the system does, the rest
// saying what it is.
[[noreturn]] void RefuseKind(const std::filesystem::path& shown, const char* step, mode_t mode) {
  if (S_ISDIR(mode)) Fail(shown, step, EISDIR);
  throw Refusal(shown, step, FileErrorKind::kNotRegular,
                std::string("not a regular file but ") + KindOf(mode));
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

uint64_t NextNumber() noexcept {
  static std::atomic<uint64_t> counter{0};
  return counter++;
}

// Removes the temporaries that saves killed before their rename left in
// `folder`: only those of processes that are gone, only regular files, and
// for a user other than the superuser only the user's own.
void RemoveStaleTemporaries(const std::filesystem::path& folder) noexcept {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int at = ::dirfd(dir);
  const uint64_t self = static_cast<uint64_t>(::getpid());
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const uint64_t owner = TemporaryOwner(entry->d_name);
    if (owner == 0 || owner == self || owner > static_cast<uint64_t>(INT_MAX)) continue;
    // EPERM: alive, and another user's.
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    if (user != 0 && info.st_uid != user) continue;
    (void)::unlinkat(at, entry->d_name, 0);
  }
  ::closedir(dir);
}

class PosixFileSteps final : public FileSteps {
 public:
  explicit PosixFileSteps(bool unnamed) noexcept : unnamed_(unnamed) {}

  Target Examine(const Path& requested) override {
    Target target;
    target.shown = requested;
    Path at = requested;
    for (int links = 0;; ++links) {
      struct stat info;
      if (::lstat(at.c_str(), &info) != 0) {
        // A new file, there or in a folder that is missing (creating says so).
        if (errno != ENOENT) Fail(requested, "look up", errno);
        target.path = std::move(at);
        return target;
      }
      if (S_ISLNK(info.st_mode)) {
        if (links == kMaxLinks) Fail(requested, "follow the links of", ELOOP);
        std::error_code error;
        const Path next = std::filesystem::read_symlink(at, error);
        if (error) Fail(requested, "follow the link", error.value());
        at = next.is_absolute() ? next : at.parent_path() / next;
        continue;
      }
      if (!S_ISREG(info.st_mode)) RefuseKind(requested, "replace", info.st_mode);
      // As the caller would open it: a read-only file stays.
      if (::faccessat(AT_FDCWD, at.c_str(), W_OK, AT_EACCESS) != 0)
        Fail(requested, "replace", errno);
      target.path = std::move(at);
      target.exists = true;
      target.mode = info.st_mode & 07777;
      target.owner = info.st_uid;
      target.group = info.st_gid;
      return target;
    }
  }

  Handle CreateBeside(const Target& target, Path* created) override {
    const Path folder = FolderOf(target.path);
    RemoveStaleTemporaries(folder);
    // Only the owner can read a replacement until it has the old mode.
    const mode_t first = target.exists ? 0600 : 0666;
    if (unnamed_) {
      const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, first);
      if (fd >= 0) {
        created->clear();
        return Adopt(fd, target, Path());
      }
      // Refused by the kernel (EISDIR) or the file system: named files then.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        Fail(target.shown, "create a new file beside", errno);
    }
    for (int attempt = 0;; ++attempt) {
      Path name = folder / TemporaryName(static_cast<uint64_t>(::getpid()), NextNumber());
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, first);
      if (fd >= 0) {
        *created = name;
        return Adopt(fd, target, name);
      }
      if (errno != EEXIST || attempt == 100) Fail(target.shown, "create a new file beside", errno);
    }
  }

  void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) override {
    while (size > 0) {
      const ssize_t written = ::write(static_cast<int>(file), data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        Fail(shown, "write a new version of", errno);
      }
      data += written;
      size -= static_cast<size_t>(written);
    }
  }

  void Flush(Handle file, const Path& shown) override {
    if (::fsync(static_cast<int>(file)) != 0) Fail(shown, "flush a new version of", errno);
  }

  void Name(Handle file, const Target& target, Path* created) override {
    if (!created->empty()) return;
    const int fd = static_cast<int>(file);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const Path folder = FolderOf(target.path);
    for (int attempt = 0;; ++attempt) {
      Path name = folder / TemporaryName(static_cast<uint64_t>(::getpid()), NextNumber());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        *created = std::move(name);
        return;
      }
      const int error = errno;
      // Without /proc: the descriptor itself, where the caller may name it so.
      if (error == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
        *created = std::move(name);
        return;
      }
      if (error != EEXIST || attempt == 100) Fail(target.shown, "name a new version of", error);
    }
  }

  void Close(Handle file, const Path& shown) override {
    // The descriptor is released even when close reports an error.
    if (::close(static_cast<int>(file)) != 0 && errno != EINTR) {
      Fail(shown, "close a new version of", errno);
    }
  }

  void Rename(const Path& from, const Path& to, const Path& shown) override {
    if (::rename(from.c_str(), to.c_str()) != 0) Fail(shown, "replace", errno);
  }

  void FlushFolder(const Path& folder, const Path& shown) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(shown, "open the folder of", errno);
    // Some file systems cannot flush a folder (EINVAL): their renames are
    // as durable as they get.
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL) Fail(shown, "flush the folder of", error);
  }

  void Remove(const Path& file) noexcept override { (void)::unlink(file.c_str()); }

  Handle OpenToRead(const Path& file, uint64_t* size) override {
    struct stat info;
    // Refused before opening: opening a device can act on it.
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      RefuseKind(file, "read", info.st_mode);
    // Without blocking: what is now there may have been swapped for a FIFO.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Fail(file, "open", errno);
    if (::fstat(fd, &info) != 0) {
      const int error = errno;
      ::close(fd);
      Fail(file, "read", error);
    }
    if (!S_ISREG(info.st_mode)) {
      ::close(fd);
      RefuseKind(file, "read", info.st_mode);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(fd);
      Fail(file, "open", error);
    }
    *size = static_cast<uint64_t>(info.st_size);
    return fd;
  }

  size_t Read(Handle file, uint8_t* data, size_t size, const Path& shown) override {
    size_t used = 0;
    while (used < size) {
      const ssize_t got = ::read(static_cast<int>(file), data + used, size - used);
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(shown, "read", errno);
      }
      if (got == 0) break;
      used += static_cast<size_t>(got);
    }
    return used;
  }

  void Release(Handle file) noexcept override { (void)::close(static_cast<int>(file)); }

 private:
  // Gives a new file the owner, group and mode it ends with, before its
  // first byte. The owner and group only as far as the caller may give them.
  static Handle Adopt(int fd, const Target& target, const Path& name) {
    if (target.exists) {
      struct stat mine;
      if (::fstat(fd, &mine) == 0 && (mine.st_uid != target.owner || mine.st_gid != target.group)) {
        // Changed first: a change of owner clears the set-user-ID bits.
        // Failing that, the group alone; a caller who may give neither keeps
        // their own, as any new file of theirs has.
        if (::fchown(fd, target.owner, target.group) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), target.group) != 0) {
        }
      }
      if (::fchmod(fd, target.mode) != 0) {
        const int error = errno;
        ::close(fd);
        if (!name.empty()) (void)::unlink(name.c_str());
        Fail(target.shown, "set the mode of a new version of", error);
      }
    }
    return fd;
  }

  bool unnamed_;
};

}  // namespace

FileSteps& PlatformFileSteps() {
  static PosixFileSteps steps(true);
  return steps;
}

FileSteps& NamedFileSteps() {
  static PosixFileSteps steps(false);
  return steps;
}

void RefuseNulInName(const std::filesystem::path& name) {
  const std::string& text = name.native();
  const size_t at = text.find('\0');
  if (at == std::string::npos) return;
  throw Refusal(name, "use the name", FileErrorKind::kNameInvalid,
                "the name holds a NUL character at byte " + std::to_string(at + 1));
}

std::span<const CodeKind> SystemCodeKinds() noexcept { return kCodeKinds; }

// errno values are no statuses.
HRESULT SystemFileStatus(int) noexcept { return S_OK; }

// A name that is not valid UTF-16 has no file name to stand for.
std::filesystem::path FileNameOf(std::u16string_view name) {
  size_t bad_at = 0;
  std::optional<std::string> utf8 = ::automation::Utf16ToUtf8Strict(name, &bad_at);
  if (!utf8) {
    throw StoreFileError(std::filesystem::path(), "name", FileErrorKind::kNameInvalid, EILSEQ,
                         "the file name holds a lone surrogate at position " +
                             std::to_string(bad_at + 1));
  }
  return std::filesystem::path(std::move(*utf8));
}

}  // namespace tavelind::port

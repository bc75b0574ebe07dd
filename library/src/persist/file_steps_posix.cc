// The file steps on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "file_steps.h"
#include "tavelind/persistence.h"

namespace tavelind::persist {
namespace {

// Carries out the file steps with POSIX calls and reports failures as StoreFileError through Fail.
// To replace a file, the descriptor from CreateBeside goes through Write, Flush and Close before
// Rename and FlushFolder; ReadAll opens and closes its own. The steps share no state but the
// counter that keeps temporary names apart.
[[noreturn]] void Fail(const std::filesystem::path& shown, const char* step, int error) {
  throw StoreFileError(shown, step, error, std::generic_category().message(error));
}

class PosixFileSteps final : public FileSteps {
 public:
  Handle CreateBeside(const Path& target, Path* created) override {
    static std::atomic<uint64_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    struct stat old;
    // Without a regular file at target there is no mode to carry over, and the new file keeps 0666
    // less the umask.
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0;; ++attempt) {
      // Put together as text: path::replace_filename corrupts the path when
      // an allocation inside it fails.
      const std::string& whole = target.native();
      const std::string base = target.filename().native();
      // For "/a/s.bin" this gives "/a/.s.bin.tmp-<pid>-<number>". Staying in the same folder keeps
      // the later rename within one file system.
      Path name(whole.substr(0, whole.size() - base.size()) + "." + base + ".tmp-" +
                std::to_string(::getpid()) + "-" +
                std::to_string(static_cast<uint64_t>(now) + counter++));
      // O_EXCL makes a name that already exists fail with EEXIST instead of opening that file.
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        // The new version is no more readable than the old one was.
        if (replacing) (void)::fchmod(fd, old.st_mode & 07777);
        *created = std::move(name);
        return fd;
      }
      // Only a name clash is tried again, up to 101 names in all.
      if (errno != EEXIST || attempt == 100) Fail(target, "create a new file beside", errno);
    }
  }

  void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) override {
    // write may take only part: of 100 bytes with 60 taken, the next round offers the last 40.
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

  // EINTR counts as closed; a second close could hit a descriptor another thread has just
  // received.
  void Close(Handle file, const Path& shown) override {
    // The descriptor is released even when close reports an error.
    if (::close(static_cast<int>(file)) != 0 && errno != EINTR) {
      Fail(shown, "close a new version of", errno);
    }
  }

  void Rename(const Path& from, const Path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) Fail(to, "replace", errno);
  }

  void FlushFolder(const Path& folder, const Path& shown) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(shown, "open the folder of", errno);
    // Some file systems cannot flush a folder (EINVAL): their renames are
    // as durable as they get.
    const int result = ::fsync(fd);
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL) Fail(shown, "flush the folder of", error);
  }

  void Remove(const Path& file) noexcept override { (void)::unlink(file.c_str()); }

  std::vector<uint8_t> ReadAll(const Path& file) override {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(file, "open", errno);
    std::vector<uint8_t> bytes;
    // Covers a failed allocation in resize as well as Fail, so the descriptor is closed on every
    // way out.
    try {
      struct stat info;
      const bool known = ::fstat(fd, &info) == 0;
      // Opening a folder read-only succeeds, so it is turned away here.
      if (known && S_ISDIR(info.st_mode)) Fail(file, "read", EISDIR);
      // One byte more than the size, so the end is seen without growing.
      bytes.resize(known && info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 65536);
      size_t used = 0;
      for (;;) {
        // A full buffer must grow first: a read of 0 bytes returns 0 and would pass for the end. A
        // file of 10 bytes starts with 11, so the second read finds the end without growing.
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
          if (errno == EINTR) continue;
          Fail(file, "read", errno);
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
      }
      bytes.resize(used);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    return bytes;
  }
};

}  // namespace

// Built on the first call, which C++ makes safe across threads, and shared by all callers.
FileSteps& PlatformFileSteps() {
  static PosixFileSteps steps;
  return steps;
}

}  // namespace tavelind::persist

// The file-system steps of saving and loading, one implementation per
// platform (posix/, windows/), and what is built on them once: the durable
// replacement of a file, the reading of a whole one. The system's error
// codes are read here and nowhere else: each StoreFileError leaves with its
// FileErrorKind. Tests put their own steps in place to make each one fail in
// turn.
#ifndef TAVELIND_PORT_FILE_STEPS_H_
#define TAVELIND_PORT_FILE_STEPS_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "automation/types.h"
#include "tavelind/persistence.h"

namespace tavelind::port {

// Each step throws StoreFileError naming `shown` (the file the caller asked
// for, not the temporary one or the one a link names) with the system's error.
class FileSteps {
 public:
  using Handle = intptr_t;
  using Path = std::filesystem::path;

  // The file a save replaces.
  struct Target {
    Path shown;          // as the caller named it
    Path path;           // where the file is: links followed
    bool exists = false;
    // Of the existing file, so that the new one is no more open than it.
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
  };

  virtual ~FileSteps() = default;

  // Saving, in this order.

  // Follows links to the file they name (a loop is refused) and refuses an
  // existing file that is not a regular one or that the caller could not
  // open for writing. Touches nothing.
  virtual Target Examine(const Path& requested) = 0;
  // A new file beside the target, with the mode, owner and group it ends
  // with, for writing. `*created` is its name, or empty while it has none.
  virtual Handle CreateBeside(const Target& target, Path* created) = 0;
  // Writes all of it.
  virtual void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) = 0;
  // To the disk, not only to the system's cache.
  virtual void Flush(Handle file, const Path& shown) = 0;
  // Gives a file that has no name yet a short temporary one beside the target.
  virtual void Name(Handle file, const Target& target, Path* created) = 0;
  // Releases the handle also when it fails.
  virtual void Close(Handle file, const Path& shown) = 0;
  // Replaces `to` with `from` in one step.
  virtual void Rename(const Path& from, const Path& to, const Path& shown) = 0;
  // Makes the folder's latest renames durable.
  virtual void FlushFolder(const Path& folder, const Path& shown) = 0;
  virtual void Remove(const Path& file) noexcept = 0;

  // Reading.

  // Opens a regular file for reading without waiting on anything else (a
  // FIFO, a device): those are refused. `*size` is its size as opened.
  virtual Handle OpenToRead(const Path& file, uint64_t* size) = 0;
  // Reads up to `size` bytes; fewer only at the end of the file.
  virtual size_t Read(Handle file, uint8_t* data, size_t size, const Path& shown) = 0;
  virtual void Release(Handle file) noexcept = 0;
};

// Releases a reading handle on every way out.
class OpenedToRead {
 public:
  OpenedToRead(FileSteps& steps, FileSteps::Handle file) noexcept : steps_(steps), file_(file) {}
  OpenedToRead(const OpenedToRead&) = delete;
  OpenedToRead& operator=(const OpenedToRead&) = delete;
  ~OpenedToRead() { steps_.Release(file_); }

 private:
  FileSteps& steps_;
  FileSteps::Handle file_;
};

FileSteps& PlatformFileSteps();
// The platform's steps as on a file system that has no unnamed files: each
// new file is created under its short temporary name (where every new file
// has one from the start, the platform's steps themselves).
FileSteps& NamedFileSteps();

// A system error code and the kind of error it stands for.
struct CodeKind {
  int code;
  FileErrorKind kind;
};
// The platform's codes: a code's kind is that of its first row, a kind's
// code that of its first (kOther's for a kind without one).
std::span<const CodeKind> SystemCodeKinds() noexcept;

// The kind of error the system's code `system_code` stands for.
FileErrorKind KindOfSystemCode(int system_code) noexcept;
// A refusal the library makes itself, with the system's code for `kind`.
StoreFileError Refusal(const std::filesystem::path& shown, const char* step, FileErrorKind kind,
                       std::string why);
// The status the system itself gives the error `system_code` when its kind
// is kOther; S_OK where the system's codes are no statuses.
HRESULT SystemFileStatus(int system_code) noexcept;

// The file name that an automation string (UTF-16) stands for. Throws
// StoreFileError (kNameInvalid) for a name the file system cannot take.
std::filesystem::path FileNameOf(std::u16string_view name);

// The steps SaveStore and LoadStore use: the platform's, unless a test put
// others in place. Returns the ones before; null puts the platform's back.
FileSteps* UseFileSteps(FileSteps* steps) noexcept;
FileSteps& CurrentFileSteps() noexcept;

// Throws StoreFileError when `name` holds a NUL character, which would cut
// it short at the system's interface.
void RefuseNulInName(const std::filesystem::path& name);

// The short name of a new file before it replaces the old one, made by
// process `process`: ".tavelind-PROCESS-NUMBER.tmp".
std::string TemporaryName(uint64_t process, uint64_t number);
// The process that made the temporary file named `name`, or 0 when `name`
// is no such name.
uint64_t TemporaryOwner(std::string_view name) noexcept;

// Writes `bytes` to a new file beside the file `target` names, flushes it,
// renames it over that file and flushes the folder. A failure before the
// rename removes the new file and leaves the old one as it was.
void ReplaceFileDurably(FileSteps& steps, const std::filesystem::path& requested,
                        std::span<const uint8_t> bytes);

// The whole of a regular file, read once; at most `limit` bytes (a longer
// file is refused before it is read).
std::vector<uint8_t> ReadWholeFile(FileSteps& steps, const std::filesystem::path& file,
                                   uint64_t limit);

}  // namespace tavelind::port

#endif  // TAVELIND_PORT_FILE_STEPS_H_

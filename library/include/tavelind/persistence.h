// Saving a store to a file or a byte buffer, loading it back, and exchanging
// it as JSON.
//
// What is kept
//
//   Everything a caller can read: every type and object in order, each
//   object's property count (also a count of 0 or less), every property's
//   name and value, ErrorCode, and the cursor (TypeCount,
//   CurrentTypeObjectsCount, CurrentTypeIndex, CurrentObjectIndex and the
//   current object: one of the store's objects, a detached object with its
//   properties, or none). After a load the store answers every operation
//   and read exactly as the saved one did.
//
//   Values keep their kind and their bits: Empty, Null, the 8- to 64-bit
//   signed and unsigned integers, single and double (NaN payloads and -0
//   included), currency, date, decimal, Boolean (its 16 bits as they are),
//   error values, strings (any UTF-16 code units, embedded NULs and lone
//   surrogates included; a null string stays null), and arrays of any of
//   these or of variants (element kind, bounds, every element; arrays of
//   variants nested up to 16 deep). A value that refers to
//   an object standing in a type of the same store is kept as that
//   reference: after a load it refers to the loaded object at the same
//   position, so two values naming one object still name one object.
//
// What cannot be saved
//
//   A value that refers to anything else (the store itself, a detached
//   object, an object of another store, a caller's object), arrays nested
//   deeper than 16, or a current object that a caller implemented: SaveStore and SaveStoreToBytes
//   throw UnsavableValueError naming where it stands, and nothing is
//   written.
//
// Loading
//
//   LoadStore and LoadStoreFromBytes read and check the whole input and
//   build the new content aside; only then does the store take it, in one
//   step that cannot fail. On any error the store is exactly as before. The
//   old content is released after the store is whole again, so a caller's
//   object that runs code when released finds a consistent store. Nothing
//   shows the warning box.
//
// Durability
//
//   SaveStore writes a new file beside the target (same folder), flushes it
//   to disk, renames it over the target and flushes the folder. A crash or
//   power loss at any moment leaves either the complete old file or the
//   complete new one; a failure removes the new file and leaves the old one
//   untouched.
//
//   The new file has the old one's mode (and, where the caller may give
//   them, its owner and group) before its first byte is written. On Linux
//   it has no name until it is complete; a save killed after that leaves a
//   short-named temporary (".tavelind-PID-N.tmp") that the next save into
//   the folder removes once process PID is gone. Where the file system has
//   no unnamed files the new file has that name from the start; on Windows
//   too, where a killed save's temporary is left. Any name the folder
//   accepts can be saved.
//
// Which files
//
//   A target that is a symbolic link is followed to the file it names (a
//   chain of links too; a loop is refused): that file is replaced and the
//   link kept. SaveStore and ExportStoreJsonFile refuse an existing target
//   that is not a regular file (a folder, FIFO, socket or device) or that
//   the caller could not open for writing (a read-only file), before
//   anything is written; on Windows a reparse point is refused too.
//   Loading opens only regular files and never waits on one (a FIFO is
//   refused at once), and reads no more than the file's header says the
//   store holds: a file longer or shorter than that is refused with the
//   offset, after reading the header alone.
//
//   A name holding a NUL character is refused with StoreFileError (kind()
//   kNameInvalid; system_code() EINVAL, on Windows ERROR_INVALID_NAME): the
//   system would cut the name there. A file of another kind is refused with
//   StoreFileError (kind() kIsFolder for a folder, otherwise kNotRegular;
//   system_code() EISDIR for a folder, otherwise EPERM, on Windows
//   ERROR_ACCESS_DENIED), system_error() saying what the file is.
//
// The binary format is described in docs/store-format.md. The JSON form
// (ExportStoreJson) is UTF-8, holds the same information, and names each
// value's kind, so that a single stays a single and a currency a currency.
//
// Example
//
//   auto store = tavelind::clsKestrum::Create();
//   ... fill it ...
//   tavelind::SaveStore(*store, "shop.tvs");
//   auto again = tavelind::clsKestrum::Create();
//   try {
//     tavelind::LoadStore(*again, "shop.tvs");
//   } catch (const tavelind::StoreFormatError& e) {
//     // e.offset(), e.problem(): where the file is damaged and how
//   } catch (const tavelind::StoreFileError& e) {
//     // e.path(), e.system_error(): the file that could not be read
//   }
#ifndef TAVELIND_PERSISTENCE_H_
#define TAVELIND_PERSISTENCE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tavelind/export.h"
#include "tavelind/store.h"

namespace tavelind {

// Every failure of saving and loading.
class TAVELIND_API StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What went wrong with a file, the same on every platform.
enum class FileErrorKind : uint8_t {
  kOther,           // any other error the system reports
  kNotFound,        // no such file
  kFolderNotFound,  // a folder of the path is missing, or is no folder
  kNameTooLong,     // the name or a part of it is longer than the system takes
  kLoop,            // the links of the path form a loop
  kAccessDenied,    // the caller may not
  kReadOnly,        // the file or its file system is read-only
  kInUse,           // another program holds the file
  kNotRegular,      // a FIFO, socket, device or link where a regular file was meant
  kIsFolder,        // a folder where a file was meant
  kNameInvalid,     // a name that stands for no file (a NUL in it, or not text)
  kNoSpace,         // the disk or the caller's quota is full
  kTooBig,          // the file is larger than the system or the reading takes
};
inline constexpr size_t kFileErrorKindCount = static_cast<size_t>(FileErrorKind::kTooBig) + 1;

// The file system refused: the file could not be opened, written, flushed,
// renamed or read. what() names the path and the step; kind() says what
// went wrong; system_error() is the system's own text for the error (errno
// on POSIX, GetLastError on Windows), system_code() its number.
class TAVELIND_API StoreFileError : public StoreError {
 public:
  // The kind is the one the system's code stands for.
  StoreFileError(std::filesystem::path path, std::string step, int system_code,
                 std::string system_error);
  StoreFileError(std::filesystem::path path, std::string step, FileErrorKind kind,
                 int system_code, std::string system_error);
  const std::filesystem::path& path() const noexcept { return path_; }
  const std::string& step() const noexcept { return step_; }
  FileErrorKind kind() const noexcept { return kind_; }
  int system_code() const noexcept { return system_code_; }
  const std::string& system_error() const noexcept { return system_error_; }

 private:
  std::filesystem::path path_;
  std::string step_;
  FileErrorKind kind_;
  int system_code_;
  std::string system_error_;
};

// The input is not a store this reader can take: damaged, cut short, of a
// newer format version, or past a limit. offset() is the byte offset where
// reading stopped (in the JSON text for ImportStoreJson), problem() says what
// was wrong there; what() says both.
class TAVELIND_API StoreFormatError : public StoreError {
 public:
  StoreFormatError(uint64_t offset, std::string problem);
  uint64_t offset() const noexcept { return offset_; }
  const std::string& problem() const noexcept { return problem_; }

 private:
  uint64_t offset_;
  std::string problem_;
};

// A value that cannot be saved (see above), at 1-based positions: the type
// and object it stands in (both 0 for the current object when it is not in
// a type) and its property. A current object that cannot be saved at all
// has property_index() 0.
class TAVELIND_API UnsavableValueError : public StoreError {
 public:
  UnsavableValueError(int type_index, int object_index, int property_index, const std::string& why);
  int type_index() const noexcept { return type_index_; }
  int object_index() const noexcept { return object_index_; }
  int property_index() const noexcept { return property_index_; }

 private:
  int type_index_;
  int object_index_;
  int property_index_;
};

// Writes the store to `file` durably (see above), replacing the regular file
// there or the one a link there names. Throws UnsavableValueError (nothing
// written), StoreFileError (the old file intact, no new file left),
// std::bad_alloc.
TAVELIND_API void SaveStore(const clsKestrum& store, const std::filesystem::path& file);

// Replaces the store's content with the file's (a regular file, see above).
// Throws StoreFileError, StoreFormatError, std::bad_alloc; the store is then
// unchanged.
TAVELIND_API void LoadStore(clsKestrum& store, const std::filesystem::path& file);

// The bytes SaveStore writes.
[[nodiscard]] TAVELIND_API std::vector<uint8_t> SaveStoreToBytes(const clsKestrum& store);

// LoadStore from memory.
TAVELIND_API void LoadStoreFromBytes(clsKestrum& store, std::span<const uint8_t> bytes);

// The store as a UTF-8 JSON document (see docs/store-format.md). Throws
// UnsavableValueError as SaveStore does.
[[nodiscard]] TAVELIND_API std::string ExportStoreJson(const clsKestrum& store);

// Replaces the store's content with a document ExportStoreJson wrote. Throws
// StoreFormatError (offset into the text), std::bad_alloc; the store is then
// unchanged.
TAVELIND_API void ImportStoreJson(clsKestrum& store, std::string_view json);

// Writes ExportStoreJson's document to `file`, durably and by the same rules
// as SaveStore. Throws as SaveStore does.
TAVELIND_API void ExportStoreJsonFile(const clsKestrum& store, const std::filesystem::path& file);

// The most bytes ImportStoreJsonFile reads: a longer file is refused
// (StoreFileError, kind() kTooBig; system_code() EFBIG, on Windows
// ERROR_FILE_TOO_LARGE) before it is read.
inline constexpr uint64_t kMaxStoreJsonFileSize = uint64_t{4} << 30;

// ImportStoreJson of a regular file's whole content (read as LoadStore
// reads). Throws StoreFileError, StoreFormatError, std::bad_alloc; the store
// is then unchanged.
TAVELIND_API void ImportStoreJsonFile(clsKestrum& store, const std::filesystem::path& file);

// The whole content of a regular file, opened as LoadStore opens it (a FIFO
// or a device is refused at once); a file of more than `limit` bytes is
// refused (StoreFileError, kind() kTooBig) before it is read. Throws
// StoreFileError, std::bad_alloc.
TAVELIND_API std::vector<uint8_t> ReadRegularFile(const std::filesystem::path& file,
                                                  uint64_t limit);
// The first `count` bytes of a regular file (all of a shorter one), opened
// as ReadRegularFile opens it.
TAVELIND_API std::vector<uint8_t> ReadRegularFileStart(const std::filesystem::path& file,
                                                       size_t count);

// What a store file holds, read and checked without loading it.
struct StoreFileSummary {
  uint32_t format_version = 0;
  uint64_t types = 0;
  uint64_t objects = 0;     // in all types
  uint64_t properties = 0;  // of the objects in types
};

// Checks the bytes as LoadStoreFromBytes does (every check), builds nothing.
// Throws StoreFormatError.
TAVELIND_API StoreFileSummary CheckStoreBytes(std::span<const uint8_t> bytes);

// Checks a store file as CheckStoreBytes does, reading it as LoadStore
// does. Throws StoreFileError, StoreFormatError, std::bad_alloc.
TAVELIND_API StoreFileSummary CheckStoreFile(const std::filesystem::path& file);

// The highest format version this library reads and the one it writes.
inline constexpr uint32_t kStoreFormatVersion = 2;

}  // namespace tavelind

#endif  // TAVELIND_PERSISTENCE_H_

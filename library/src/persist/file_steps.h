// The file-system steps of saving and loading, one implementation per
// platform, and the durable replacement of a file built on them. Tests put
// their own steps in place to make each one fail in turn.
#ifndef TAVELIND_SRC_PERSIST_FILE_STEPS_H_
#define TAVELIND_SRC_PERSIST_FILE_STEPS_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>


namespace tavelind::persist {

// Each step throws StoreFileError naming `shown` (the file the caller asked
// for, not the temporary one) with the system's error.
class FileSteps {
 public:
  using Handle = intptr_t;
  using Path = std::filesystem::path;

  virtual ~FileSteps() = default;

  // A new file beside `target`, that no one else has opened, for writing.
  virtual Handle CreateBeside(const Path& target, Path* created) = 0;
  // Writes all of it.
  virtual void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) = 0;
  // To the disk, not only to the system's cache.
  virtual void Flush(Handle file, const Path& shown) = 0;
  // Releases the handle also when it fails.
  virtual void Close(Handle file, const Path& shown) = 0;
  // Replaces `to` with `from` in one step.
  virtual void Rename(const Path& from, const Path& to) = 0;
  // Makes the folder's latest renames durable.
  virtual void FlushFolder(const Path& folder, const Path& shown) = 0;
  virtual void Remove(const Path& file) noexcept = 0;
  virtual std::vector<uint8_t> ReadAll(const Path& file) = 0;
};

FileSteps& PlatformFileSteps();

// The steps SaveStore and LoadStore use: the platform's, unless a test put
// others in place. Returns the ones before; null puts the platform's back.
FileSteps* UseFileSteps(FileSteps* steps) noexcept;
FileSteps& CurrentFileSteps() noexcept;

// Writes `bytes` to a new file beside `target`, flushes it, renames it over
// `target` and flushes the folder. A failure before the rename removes the
// new file and leaves `target` as it was.
void ReplaceFileDurably(FileSteps& steps, const std::filesystem::path& target,
                        std::span<const uint8_t> bytes);

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_FILE_STEPS_H_

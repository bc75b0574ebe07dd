// Where saves and loads find their file steps, and what is built on them
// once for every platform: the kinds of the system's codes, the durable
// replacement of a file, the reading of a whole one.
#include <string>

#include "file_steps.h"

namespace tavelind::port {
namespace {

FileSteps* g_steps = nullptr;

constexpr std::string_view kTemporaryStart = ".tavelind-";
constexpr std::string_view kTemporaryEnd = ".tmp";

// The number that `text` spells in decimal digits; 0 when it spells none
// or one over 2^63.
uint64_t Number(std::string_view text) noexcept {
  if (text.empty() || text.size() > 18) return 0;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

FileSteps* UseFileSteps(FileSteps* steps) noexcept {
  FileSteps* before = g_steps;
  g_steps = steps;
  return before;
}

FileSteps& CurrentFileSteps() noexcept { return g_steps ? *g_steps : PlatformFileSteps(); }

std::string TemporaryName(uint64_t process, uint64_t number) {
  return std::string(kTemporaryStart) + std::to_string(process) + "-" + std::to_string(number) +
         std::string(kTemporaryEnd);
}

uint64_t TemporaryOwner(std::string_view name) noexcept {
  if (!name.starts_with(kTemporaryStart) || !name.ends_with(kTemporaryEnd)) return 0;
  name.remove_prefix(kTemporaryStart.size());
  name.remove_suffix(kTemporaryEnd.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return 0;
  const std::string_view number = name.substr(dash + 1);
  if (number != "0" && Number(number) == 0) return 0;
  return Number(name.substr(0, dash));
}

void ReplaceFileDurably(FileSteps& steps, const std::filesystem::path& requested,
                        std::span<const uint8_t> bytes) {
  RefuseNulInName(requested);
  const FileSteps::Target target = steps.Examine(requested);
  const std::filesystem::path& shown = target.shown;
  // Worked out first: once the rename is done, running out of memory must
  // not make the save look failed.
  std::filesystem::path folder = target.path.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path temporary;
  const FileSteps::Handle file = steps.CreateBeside(target, &temporary);
  try {
    try {
      steps.Write(file, bytes.data(), bytes.size(), shown);
      steps.Flush(file, shown);
      steps.Name(file, target, &temporary);
    } catch (...) {
      try {
        steps.Close(file, shown);
      } catch (...) {
      }
      throw;
    }
    steps.Close(file, shown);
    steps.Rename(temporary, target.path, shown);
  } catch (...) {
    if (!temporary.empty()) steps.Remove(temporary);
    throw;
  }
  // The new file is in place; this makes the rename itself survive a crash.
  steps.FlushFolder(folder, shown);
}

FileErrorKind KindOfSystemCode(int system_code) noexcept {
  for (const CodeKind& row : SystemCodeKinds()) {
    if (row.code == system_code) return row.kind;
  }
  return FileErrorKind::kOther;
}

StoreFileError Refusal(const std::filesystem::path& shown, const char* step, FileErrorKind kind,
                       std::string why) {
  for (const FileErrorKind wanted : {kind, FileErrorKind::kOther}) {
    for (const CodeKind& row : SystemCodeKinds()) {
      if (row.kind == wanted) {
        return StoreFileError(shown, step, kind, row.code, std::move(why));
      }
    }
  }
  return StoreFileError(shown, step, kind, 0, std::move(why));
}

std::vector<uint8_t> ReadWholeFile(FileSteps& steps, const std::filesystem::path& file,
                                   uint64_t limit) {
  RefuseNulInName(file);
  uint64_t size = 0;
  const FileSteps::Handle handle = steps.OpenToRead(file, &size);
  OpenedToRead reading(steps, handle);
  if (size > limit) {
    throw Refusal(file, "read", FileErrorKind::kTooBig,
                  "the file holds " + std::to_string(size) + " bytes, more than the " +
                      std::to_string(limit) + " this reading takes");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  bytes.resize(steps.Read(handle, bytes.data(), bytes.size(), file));
  return bytes;
}

}  // namespace tavelind::port

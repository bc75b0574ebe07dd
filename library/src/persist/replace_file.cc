#include "file_steps.h"

namespace tavelind::persist {
namespace {

FileSteps* g_steps = nullptr;

}  // namespace

FileSteps* UseFileSteps(FileSteps* steps) noexcept {
  FileSteps* before = g_steps;
  g_steps = steps;
  return before;
}

FileSteps& CurrentFileSteps() noexcept { return g_steps ? *g_steps : PlatformFileSteps(); }

void ReplaceFileDurably(FileSteps& steps, const std::filesystem::path& target,
                        std::span<const uint8_t> bytes) {
  // Worked out first: once the rename is done, running out of memory must
  // not make the save look failed.
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path temporary;
  const FileSteps::Handle file = steps.CreateBeside(target, &temporary);
  try {
    try {
      steps.Write(file, bytes.data(), bytes.size(), target);
      steps.Flush(file, target);
    } catch (...) {
      try {
        steps.Close(file, target);
      } catch (...) {
      }
      throw;
    }
    steps.Close(file, target);
    steps.Rename(temporary, target);
  } catch (...) {
    steps.Remove(temporary);
    throw;
  }
  // The new file is in place; this makes the rename itself survive a crash.
  steps.FlushFolder(folder, target);
}

}  // namespace tavelind::persist

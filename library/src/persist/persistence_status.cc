/*
 * Maps a file error to the HRESULT of a load or a save.
 */
#include "persistence_status.h"

#include "file_steps.h"

namespace tavelind::automation {

HRESULT FileErrorStatus(const StoreFileError& error, Access access) noexcept {
  if (error.kind() == FileErrorKind::kOther) {
    const HRESULT system = port::SystemFileStatus(error.system_code());
    // S_OK means no status for this code, so kOther's row decides.
    if (system != S_OK) return system;
  }
  const FileErrorRow& row = FileErrorRowOf(error.kind());
  return access == Access::kRead ? row.reading : row.writing;
}

}  // namespace tavelind::automation

// The statuses that saving and loading fail with at the automation boundary.
// Callers see them as HRESULTs (early bound) or in EXCEPINFO.scode (late
// bound, with the error's own text as the description). The table of file
// errors is the one the command and the viewer read too.
#ifndef TAVELIND_SRC_PERSIST_PERSISTENCE_STATUS_H_
#define TAVELIND_SRC_PERSIST_PERSISTENCE_STATUS_H_

#include <cstddef>
#include <iterator>

#include "automation/types.h"
#include "tavelind/persistence.h"

namespace tavelind::automation {

inline constexpr HRESULT kStatusFileNotFound = static_cast<HRESULT>(0x80030002);
inline constexpr HRESULT kStatusPathNotFound = static_cast<HRESULT>(0x80030003);
inline constexpr HRESULT kStatusAccessDenied = E_ACCESSDENIED;
inline constexpr HRESULT kStatusWriteFault = static_cast<HRESULT>(0x8003001D);
inline constexpr HRESULT kStatusReadFault = static_cast<HRESULT>(0x8003001E);
inline constexpr HRESULT kStatusMediumFull = static_cast<HRESULT>(0x80030070);
inline constexpr HRESULT kStatusInvalidName = E_INVALIDARG;
// A damaged file, one of a newer format, or JSON text that is not a store:
// the system's "file is corrupted" error as an HRESULT.
inline constexpr HRESULT kStatusDamaged = static_cast<HRESULT>(0x80070570);
// A value that cannot be saved: the library's own type mismatch.
inline constexpr HRESULT kStatusUnsavable = static_cast<HRESULT>(0x800A000D);

// The command's exit code for a file it could not read or write.
inline constexpr int kExitFileFault = 1;

// What a file error of one kind becomes for each caller.
struct FileErrorRow {
  FileErrorKind kind;
  HRESULT reading;  // the status of a load
  HRESULT writing;  // the status of a save
  int exit_code;    // the command's
};

// In the order of FileErrorKind, one row for each.
inline constexpr FileErrorRow kFileErrorRows[] = {
    {FileErrorKind::kOther, kStatusReadFault, kStatusWriteFault, kExitFileFault},
    // Saving: the folder the new file would go in is missing.
    {FileErrorKind::kNotFound, kStatusFileNotFound, kStatusPathNotFound, kExitFileFault},
    {FileErrorKind::kFolderNotFound, kStatusPathNotFound, kStatusPathNotFound, kExitFileFault},
    {FileErrorKind::kNameTooLong, kStatusPathNotFound, kStatusPathNotFound, kExitFileFault},
    {FileErrorKind::kLoop, kStatusPathNotFound, kStatusPathNotFound, kExitFileFault},
    {FileErrorKind::kAccessDenied, kStatusAccessDenied, kStatusAccessDenied, kExitFileFault},
    {FileErrorKind::kReadOnly, kStatusAccessDenied, kStatusAccessDenied, kExitFileFault},
    {FileErrorKind::kInUse, kStatusAccessDenied, kStatusAccessDenied, kExitFileFault},
    {FileErrorKind::kNotRegular, kStatusAccessDenied, kStatusAccessDenied, kExitFileFault},
    {FileErrorKind::kIsFolder, kStatusAccessDenied, kStatusAccessDenied, kExitFileFault},
    {FileErrorKind::kNameInvalid, kStatusInvalidName, kStatusInvalidName, kExitFileFault},
    {FileErrorKind::kNoSpace, kStatusMediumFull, kStatusMediumFull, kExitFileFault},
    {FileErrorKind::kTooBig, kStatusMediumFull, kStatusMediumFull, kExitFileFault},
};
static_assert(std::size(kFileErrorRows) == kFileErrorKindCount, "a row for every kind");

constexpr bool RowsInKindOrder() {
  for (size_t i = 0; i < std::size(kFileErrorRows); ++i) {
    if (static_cast<size_t>(kFileErrorRows[i].kind) != i) return false;
  }
  return true;
}
static_assert(RowsInKindOrder(), "the rows in the order of the kinds");

constexpr const FileErrorRow& FileErrorRowOf(FileErrorKind kind) noexcept {
  return kFileErrorRows[static_cast<size_t>(kind)];
}

enum class Access { kRead, kWrite };

// The status of a file error met while reading or writing: its kind's,
// or for kOther the system's own where it has one.
HRESULT FileErrorStatus(const StoreFileError& error, Access access) noexcept;

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_PERSIST_PERSISTENCE_STATUS_H_

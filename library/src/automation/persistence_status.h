// The statuses that saving and loading fail with at the automation boundary.
// Callers see them as HRESULTs (early bound) or in EXCEPINFO.scode (late
// bound, with the error's own text as the description).
#ifndef TAVELIND_SRC_AUTOMATION_PERSISTENCE_STATUS_H_
#define TAVELIND_SRC_AUTOMATION_PERSISTENCE_STATUS_H_

#include "tavelind/persistence.h"
#include "tavelind/port.h"

namespace tavelind::automation {

inline constexpr HRESULT kStatusFileNotFound = static_cast<HRESULT>(0x80030002);
inline constexpr HRESULT kStatusPathNotFound = static_cast<HRESULT>(0x80030003);
inline constexpr HRESULT kStatusAccessDenied = static_cast<HRESULT>(0x80070005);
inline constexpr HRESULT kStatusWriteFault = static_cast<HRESULT>(0x8003001D);
inline constexpr HRESULT kStatusReadFault = static_cast<HRESULT>(0x8003001E);
inline constexpr HRESULT kStatusMediumFull = static_cast<HRESULT>(0x80030070);
// A damaged file, one of a newer format, or JSON text that is not a store:
// the system's "file is corrupted" error as an HRESULT.
inline constexpr HRESULT kStatusDamaged = static_cast<HRESULT>(0x80070570);
// A value that cannot be saved: the library's own type mismatch.
inline constexpr HRESULT kStatusUnsavable = static_cast<HRESULT>(0x800A000D);

enum class Access { kRead, kWrite };

// The status of a file error met while reading or writing.
HRESULT FileErrorStatus(const StoreFileError& error, Access access) noexcept;

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_PERSISTENCE_STATUS_H_

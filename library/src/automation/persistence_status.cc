#include "persistence_status.h"

#include <cerrno>

namespace tavelind::automation {

HRESULT FileErrorStatus(const StoreFileError& error, Access access) noexcept {
  const int code = error.system_code();
#ifdef _WIN32
  switch (code) {
    case 2:  // ERROR_FILE_NOT_FOUND
      return access == Access::kRead ? kStatusFileNotFound : kStatusPathNotFound;
    case 3:  // ERROR_PATH_NOT_FOUND
      return kStatusPathNotFound;
    case 5:   // ERROR_ACCESS_DENIED
    case 19:  // ERROR_WRITE_PROTECT
    case 32:  // ERROR_SHARING_VIOLATION
      return kStatusAccessDenied;
    case 123:  // ERROR_INVALID_NAME: a name holding a NUL, or one Windows refuses
      return E_INVALIDARG;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return kStatusMediumFull;
    default:
      if (code > 0 && code <= 0xFFFF) return static_cast<HRESULT>(0x80070000u | code);
      break;
  }
#else
  switch (code) {
    case ENOENT:  // saving: the folder is missing
      return access == Access::kRead ? kStatusFileNotFound : kStatusPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kStatusPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kStatusAccessDenied;
    case EILSEQ:  // a name the file system cannot stand for
    case EINVAL:  // a name holding a NUL
      return E_INVALIDARG;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kStatusMediumFull;
    default:
      break;
  }
#endif
  return access == Access::kRead ? kStatusReadFault : kStatusWriteFault;
}

}  // namespace tavelind::automation

// Whose files may decide what code a process runs: the registry files, and
// the libraries that registration records and creation loads.
#ifndef AUTOMATION_SRC_FILE_TRUST_H_
#define AUTOMATION_SRC_FILE_TRUST_H_

#include <sys/stat.h>

#include <string>

namespace automation::internal {

// Read: the caller's or root's (what a package installed). Write: the
// caller's alone.
enum class TrustUse { kRead, kWrite };

// Empty when a file or folder with this status may be used so, otherwise why
// not, as words that follow its name. Nobody but its owner may write it; a
// folder with the sticky bit lets others add entries but not replace one
// they do not own, and every entry under it is judged on its own.
std::string Distrust(const struct stat& st, TrustUse use);

enum class PlaceCheck { kTrusted, kMissing, kDistrusted, kFailed };

struct LibraryPlace {
  PlaceCheck check = PlaceCheck::kFailed;
  std::string resolved;  // the library's real path, when trusted
  std::string why;       // otherwise why not, for a message
};

// Resolves `path` (a relative one from the current folder) one entry at a
// time from /, and judges with Distrust(kRead) every folder passed, the
// owner of every symbolic link followed, and the regular file found at the
// end. Once every folder above it is trusted, nobody else can change what
// the resolved path names, so loading it by that name afterwards loads what
// was judged.
LibraryPlace CheckLibraryPlace(const std::string& path);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_FILE_TRUST_H_

// The registry files on disk: where they live, reading them in lookup order,
// and changing one atomically under a lock so that concurrent registrations
// serialise.
#ifndef AUTOMATION_SRC_REGISTRY_FILE_H_
#define AUTOMATION_SRC_REGISTRY_FILE_H_

#include <functional>
#include <string>
#include <vector>

#include "automation/types.h"
#include "registry_format.h"

namespace automation::internal {

// The user's records, or the machine-wide ones that every user reads.
enum class RegistryScope { kUser, kMachine };

// $XDG_DATA_HOME/automation; XDG_DATA_HOME defaults to ~/.local/share and is
// ignored unless absolute.
std::string UserRegistryDirectory();
// DIR/automation for each absolute DIR of $XDG_DATA_DIRS, in order;
// XDG_DATA_DIRS unset or empty means /usr/local/share:/usr/share.
std::vector<std::string> MachineRegistryDirectories();
// The file that registration in `scope` writes: the user's, or the one in
// the first machine-wide folder. Empty when there is no such folder.
std::string RegistryPath(RegistryScope scope);

// Reads the user's file, then each machine-wide one, handing each document to
// `visit` until it answers true (the record was found there), so that a
// user's record wins. A missing file is skipped. A file that cannot be read
// or is damaged gives REGDB_E_READREGDB and one line on standard error.
HRESULT LookUpRegistry(const std::function<bool(const RegistryDocument&)>& visit);

// Reads the scope's file under the lock, lets `change` edit it and, when it
// returns S_OK, replaces the file atomically (S_FALSE: nothing changed; a
// registry left without records removes the file). Write failures give
// REGDB_E_WRITEREGDB.
HRESULT ChangeRegistry(RegistryScope scope,
                       const std::function<HRESULT(RegistryDocument&)>& change);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_REGISTRY_FILE_H_

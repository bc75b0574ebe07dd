// The registry file on disk: where it lives, reading it, and changing it
// atomically under a lock so that concurrent registrations serialise.
#ifndef AUTOMATION_SRC_REGISTRY_FILE_H_
#define AUTOMATION_SRC_REGISTRY_FILE_H_

#include <functional>
#include <string>

#include "automation/types.h"
#include "registry_format.h"

namespace automation::internal {

// $XDG_DATA_HOME/automation/registry.ini; XDG_DATA_HOME defaults to
// ~/.local/share and is ignored unless absolute.
std::string RegistryPath();

// A missing file is an empty registry. A file that cannot be read or is
// damaged gives REGDB_E_READREGDB and one line on standard error.
HRESULT ReadRegistry(RegistryDocument* out);

// Reads the registry under the lock, lets `change` edit it and, when it
// returns S_OK, replaces the file atomically (S_FALSE: nothing changed) (a registry left without records
// removes the file). Write failures give REGDB_E_WRITEREGDB.
HRESULT ChangeRegistry(const std::function<HRESULT(RegistryDocument&)>& change);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_REGISTRY_FILE_H_

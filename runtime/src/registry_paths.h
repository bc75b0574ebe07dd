// Where the registry folders are, from the XDG base-directory variables'
// values, apart from the environment so that the rules can be tested alone.
#ifndef AUTOMATION_SRC_REGISTRY_PATHS_H_
#define AUTOMATION_SRC_REGISTRY_PATHS_H_

#include <string>
#include <vector>

namespace automation::internal {

// DIR/automation for each DIR of an XDG_DATA_DIRS value, in order. Null or
// empty means /usr/local/share:/usr/share; relative entries are ignored, as
// the base-directory rules ask.
std::vector<std::string> MachineRegistryFolders(const char* xdg_data_dirs);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_REGISTRY_PATHS_H_

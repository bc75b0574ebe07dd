// The machine-wide registry folders named by XDG_DATA_DIRS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/registry_paths.h"

namespace automation::internal {
namespace {

// Unset and empty both give the defaults, but a value without any absolute entry gives no folders
// at all. In "relative:/opt/a::./b:/opt/c" the relative and empty entries drop out and the others
// keep their order. Trailing slashes go before "/automation" is added, so "/opt/b//" becomes
// "/opt/b/automation".
TEST(RegistryPathsTest, MachineFoldersFollowXdgDataDirs) {
  const std::vector<std::string> defaults = {"/usr/local/share/automation",
                                             "/usr/share/automation"};
  struct Case {
    const char* value;
    std::vector<std::string> folders;
  } cases[] = {
      {nullptr, defaults},
      {"", defaults},
      {"/usr/share", {"/usr/share/automation"}},
      {"/opt/a/:/opt/b//", {"/opt/a/automation", "/opt/b/automation"}},
      {"relative:/opt/a::./b:/opt/c", {"/opt/a/automation", "/opt/c/automation"}},
      {"/", {"/automation"}},
      {"::", {}},
      {"relative", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    EXPECT_EQ(MachineRegistryFolders(c.value), c.folders);
  }
}

}  // namespace
}  // namespace automation::internal

/*
 * Turns a colon-separated list of directories into registry folder paths, keeping the list's
 * order.
 */
#include "registry_paths.h"

#include <string_view>

namespace automation::internal {

std::vector<std::string> MachineRegistryFolders(const char* xdg_data_dirs) {
  const std::string_view list = xdg_data_dirs != nullptr && xdg_data_dirs[0] != '\0'
                                    ? xdg_data_dirs
                                    : "/usr/local/share:/usr/share";
  std::vector<std::string> out;
  // start may equal the size after a trailing colon, which reads one last empty entry that is
  // skipped; end + 1 then passes the size and ends the loop.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view dir = list.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
    out.push_back(std::string(dir) + "/automation");
  }
  return out;
}

}  // namespace automation::internal

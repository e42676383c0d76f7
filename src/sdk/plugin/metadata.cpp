// Operations of the self-description records.
#include <fmt/format.h>

#include "base/trim.h"
#include "sdk/plugin/plugin.h"

namespace zt {

std::string VersionType::String() const { return fmt::format("{}.{}.{}", major, minor, build); }

// Trimming drops the joining blank when the namespace is empty: " " + "list" becomes "list".
std::string Command::FullName() const { return std::string(TrimSpace(namespaceName + " " + name)); }

std::vector<std::string> Command::FullNames() const {
  std::vector<std::string> names{FullName()};
  // Without this check an empty alias would add the bare namespace as a name.
  if (!alias.empty()) names.emplace_back(TrimSpace(namespaceName + " " + alias));
  return names;
}

}  // namespace zt

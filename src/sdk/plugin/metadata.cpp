// Operations of the self-description records.
#include <fmt/format.h>

#include "base/trim.h"
#include "sdk/plugin/plugin.h"

namespace zt {

std::string VersionType::String() const { return fmt::format("{}.{}.{}", Major, Minor, Build); }

std::string Command::FullName() const { return std::string(TrimSpace(Namespace + " " + Name)); }

std::vector<std::string> Command::FullNames() const {
  std::vector<std::string> names{FullName()};
  if (!Alias.empty()) names.emplace_back(TrimSpace(Namespace + " " + Alias));
  return names;
}

}  // namespace zt

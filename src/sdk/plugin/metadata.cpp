// Operations of the self-description records.
#include <fmt/format.h>

#include "sdk/plugin/plugin.h"

namespace zt {

namespace {

std::string TrimSpace(std::string text) {
  const char* blanks = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string VersionType::String() const { return fmt::format("{}.{}.{}", Major, Minor, Build); }

std::string Command::FullName() const { return TrimSpace(Namespace + " " + Name); }

std::vector<std::string> Command::FullNames() const {
  std::vector<std::string> names{FullName()};
  if (!Alias.empty()) names.push_back(TrimSpace(Namespace + " " + Alias));
  return names;
}

}  // namespace zt

// Strict semantic versions (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]) and their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers
  std::string build;                    // ignored by precedence

  // nullopt unless the text is a strict semantic version.
  static std::optional<SemVer> Parse(std::string_view text);
};

// Precedence: numbers first; a pre-release ranks below its release; identifiers compare
// numerically when both are numeric, numeric below alphanumeric, otherwise by bytes; a shorter
// list of equal identifiers ranks below a longer one. Build metadata is ignored.
std::strong_ordering ComparePrecedence(const SemVer& a, const SemVer& b);

}  // namespace zt

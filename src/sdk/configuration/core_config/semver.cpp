/*
 * Parse peels a version from its right end: it cuts off the build part, then the pre-release, and
 * reads what remains as three numbers. The helper checks decide which identifiers and numbers are
 * acceptable, and one bad piece refuses the whole text. ComparePrecedence then works on the parsed
 * fields and leaves out the build text.
 */
#include "base/split.h"
#include "sdk/configuration/core_config/semver.h"

#include <charconv>

namespace zt {

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IdentifierChars(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A numeric part: digits without a leading zero (except "0" itself).
std::optional<uint64_t> Number(std::string_view text) {
  if (!AllDigits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value beyond 64 bits ends here: 18446744073709551616 is refused, not wrapped to 0.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SemVer> SemVer::Parse(std::string_view text) {
  SemVer version;
  // The build part must go first because it may itself hold hyphens: in "1.0.0+a-b" the later
  // search for '-' would otherwise find a pre-release.
  if (size_t plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    for (std::string_view identifier : Split(build, '.')) {
      if (!IdentifierChars(identifier)) return std::nullopt;
    }
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first hyphen separates, so "1.0.0-x-y" gives the single identifier "x-y".
  if (size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view identifier : Split(text.substr(dash + 1), '.')) {
      if (!IdentifierChars(identifier)) return std::nullopt;
      if (AllDigits(identifier) && !Number(identifier)) return std::nullopt;  // leading zero
      version.preRelease.emplace_back(identifier);
    }
    text = text.substr(0, dash);
  }
  std::vector<std::string_view> numbers = Split(text, '.');
  if (numbers.size() != 3) return std::nullopt;
  auto major = Number(numbers[0]), minor = Number(numbers[1]), patch = Number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering ComparePrecedence(const SemVer& a, const SemVer& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  if (a.preRelease.empty() || b.preRelease.empty()) {
    // Here true means a release, and false orders below true, so 1.0.0-rc.1 ranks below 1.0.0; two
    // releases come out equal.
    return a.preRelease.empty() <=> b.preRelease.empty();
  }
  for (size_t i = 0; i < a.preRelease.size() && i < b.preRelease.size(); ++i) {
    const std::string& x = a.preRelease[i];
    const std::string& y = b.preRelease[i];
    const bool xNumeric = AllDigits(x), yNumeric = AllDigits(y);
    std::strong_ordering order = std::strong_ordering::equal;
    if (xNumeric && yNumeric) {
      // Without leading zeros, which Parse refuses, the longer number is the larger: "9" < "10" by
      // length, "10" < "12" by bytes. This needs no conversion to integers.
      order = x.size() != y.size() ? x.size() <=> y.size() : x <=> y;
    } else if (xNumeric != yNumeric) {
      order = xNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      order = x <=> y;
    }
    if (order != 0) return order;
  }
  return a.preRelease.size() <=> b.preRelease.size();
}

}  // namespace zt

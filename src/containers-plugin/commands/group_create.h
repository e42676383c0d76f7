// Helpers of group creation that group update shares, and the pieces of a creation request that
// are worth checking on their own.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zt {

// The memory sizes (MB) a group may have. The first is also the memory per processor.
inline constexpr std::array<int, 9> MEM_FLAVORS = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};

// Instance counts as decimal texts; an empty count is left out of the JSON object.
struct Instance {
  std::string Desired;
  std::string Max;
  std::string Min;
};
nlohmann::json InstanceJson(const Instance& counts);

// A count as the user typed it, normalised: the empty text stays empty; otherwise surrounding
// single quotes, then surrounding double quotes are removed and the rest is read as a decimal
// integer with an optional sign, written back without plus sign or leading zeros ("'07'" -> "7").
// A text that is not an integer gives "0" and an error.
std::pair<std::optional<Error>, std::string> trimQuote(std::string_view text);

// Ends the command with the count message when there is an error.
void notANumber(const std::optional<Error>& error);

// The entries of every environment file, in file and line order, followed by the overrides.
// The first file that cannot be read or holds a malformed line fails the whole lookup.
Result<std::vector<std::string>> readKVStrings(const std::vector<std::string>& files,
                                               const std::vector<std::string>& overrides);

// The service's answer to a creation request: the new group's id and its warnings. Whatever does
// not decode stays empty.
struct CreateInfo {
  std::string ID;
  nlohmann::ordered_json Warnings = nlohmann::ordered_json::array();
};
CreateInfo DecodeCreateInfo(const std::string& body);

// Whether the image is one of the service's public images, which live in the registry although
// their names hold no namespace.
bool isPublicImage(std::string_view image);

// The image as the service must be given it: a name with a namespace, or a public image, is
// prefixed with the registry host unless it already names that host somewhere.
std::string CompleteImageName(const std::string& image, const std::string& registryHost);

}  // namespace zt

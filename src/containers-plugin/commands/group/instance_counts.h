// The instance counts of a group (minimum, maximum, desired) as create and update send them.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zt {

class UI;

// Instance counts as decimal texts; an empty count is left out of the JSON object.
struct Instance {
  std::string desired;
  std::string max;
  std::string min;
};
nlohmann::json InstanceJson(const Instance& counts);

// A count as the user typed it, normalised: the empty text stays empty; otherwise surrounding
// single quotes, then surrounding double quotes are removed and the rest is read as a decimal
// integer with an optional sign, written back without plus sign or leading zeros ("'07'" -> "7").
// A text that is not an integer fails.
Result<std::string> TrimQuote(std::string_view text);

// Normalises the count in place (TrimQuote); one that is not an integer ends the command with the
// count message.
void NormaliseCount(std::string& count, UI& ui);

}  // namespace zt

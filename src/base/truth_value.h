// The truth values a user writes, in options and in the start-up environment.
#pragma once

#include <optional>
#include <string_view>

namespace zt {

// "1", "t", "T", "TRUE", "true", "True" and "0", "f", "F", "FALSE", "false", "False"; anything else
// is no truth value.
std::optional<bool> ParseTruthValue(std::string_view text);

}  // namespace zt

// Environment files of group creation: one NAME=VALUE per line, comments with a leading "#", and
// bare names that take their value from this process's environment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zt {

// The white space that a variable name must not contain: blank and tab.
inline constexpr std::string_view kWhiteSpaces = " \t";

// The failure of a variable name with white space in it (kind ErrorKind::kBadEnvVariable); its
// text is "poorly formatted environment: " followed by the message.
Error ErrBadEnvVariable(std::string_view msg);

// The file's entries as NAME=VALUE texts in line order. Values are taken exactly as written (no
// unquoting, trimming or expansion). Fails when the file cannot be opened or read, when a line is
// longer than 64 KiB, or with ErrBadEnvVariable when a name holds white space.
Result<std::vector<std::string>> ParseEnvFile(const std::string& filename);

}  // namespace zt

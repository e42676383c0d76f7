// The user's home folder by the platform's rule.
#pragma once

#include <string>

#include "base/error.h"

namespace zt::platform {

// POSIX: the value of HOME; when it is unset or empty, the home folder of the user running the
// process from the password database, as a shell takes it (empty when that has none either).
// Windows: HOMEDRIVE immediately followed by HOMEPATH when that is non-empty, otherwise
// USERPROFILE. Empty when nothing is set.
std::string UserHomeDir();

// A HOME that names no absolute path cannot be used: every folder below it would depend on the
// working folder. The error says so and names the value; an unset or empty HOME is fine.
Result<void> CheckUserHomeDir();

}  // namespace zt::platform

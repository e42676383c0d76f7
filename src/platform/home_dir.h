// The user's home folder by the platform's rule.
#pragma once

#include <string>

namespace zt::platform {

// POSIX: the value of HOME. Windows: HOMEDRIVE immediately followed by HOMEPATH when that is
// non-empty, otherwise USERPROFILE. Empty when nothing is set.
std::string UserHomeDir();

}  // namespace zt::platform

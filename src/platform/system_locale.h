// The language the user chose for the system, where the system keeps one apart from the
// environment.
#pragma once

#include <string>

namespace zt::platform {

// Windows: the user's default locale name ("de-DE"). POSIX: empty (the environment's variables
// are the system's setting there).
std::string SystemLocaleName();

}  // namespace zt::platform

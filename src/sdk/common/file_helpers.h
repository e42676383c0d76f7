// Small file queries shared by the configuration code and the commands.
#pragma once

#include <string>

namespace zt {

// True exactly when the file system can report the path's metadata; a missing path and any other
// failure (for example no permission to look) are both false.
bool FileExists(const std::string& path);

}  // namespace zt

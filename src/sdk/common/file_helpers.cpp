/*
 * Answers whether a path exists by asking the platform layer.
 */
#include "sdk/common/file_helpers.h"

#include "platform/filesystem.h"

namespace zt {

bool FileExists(const std::string& path) { return platform::PathExists(path); }

}  // namespace zt

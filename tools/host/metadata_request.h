// Asking a plug-in for its self-description, as a host does when it installs the plug-in.
#pragma once

#include <optional>
#include <string>

namespace zt::host {

// Runs PLUGIN SendMetadata with our standard input and error and returns what it printed, or
// nothing when it could not be started or did not end with status 0.
std::optional<std::string> RequestMetadata(const std::string& plugin);

}  // namespace zt::host

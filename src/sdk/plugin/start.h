// The host protocol: answers the metadata request or starts a command run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sdk/common/ending.h"
#include "sdk/plugin/plugin.h"

namespace zt {

// The status of a configuration error found while the run is being set up, before the command
// starts: its Failure is shown on standard error.
inline constexpr int kConfigurationErrorStatus = 2;

// Whether a command run (its arguments, the program path left out) uses the login state of the
// Cloud Foundry configuration file.
using UsesLoginState = std::function<bool(const std::vector<std::string>& commandArgs)>;

// `args` is the whole process command line, program path first. Exactly {program, "SendMetadata"}
// prints the metadata document on standard output; anything else is a command run of every
// argument after the program path. A run that uses the login state reads the Cloud Foundry file
// before the command starts, so a broken file ends it with a Failure of status
// kConfigurationErrorStatus; any other run reads
// it only if the command asks for one of its values.
void Start(Plugin& plugin, const std::vector<std::string>& args, const UsesLoginState& usesLoginState);

}  // namespace zt

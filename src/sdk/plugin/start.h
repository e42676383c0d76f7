// The host protocol: answers the metadata request or starts a command run.
#pragma once

#include <string>
#include <vector>

#include "base/ending.h"
#include "sdk/plugin/plugin.h"

namespace zt {

// The status of a configuration error found while the run is being set up, before the command
// starts: its Failure is shown on standard error.
inline constexpr int kConfigurationErrorStatus = 2;

// `args` is the whole process command line, program path first. Exactly {program, "SendMetadata"}
// prints the metadata document on standard output; anything else is a command run of every
// argument after the program path. The Cloud Foundry file is read when the plug-in first asks for
// one of its values; a failure to set up the context ends the run with a Failure of status
// kConfigurationErrorStatus before the command starts. A run that does not start from the login
// state (`usesLoginState` false: help above all) needs no configuration to start: what cannot be
// found while the context is made leaves the defaults.
void Start(Plugin& plugin, const std::vector<std::string>& args, bool usesLoginState);

}  // namespace zt

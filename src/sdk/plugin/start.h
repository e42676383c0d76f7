// The host protocol: answers the metadata request or starts a command run.
#pragma once

#include <string>
#include <vector>

#include "sdk/common/abort.h"
#include "sdk/plugin/plugin.h"

namespace zt {

// A configuration error raised while the run is being set up, before the command's own recovery is
// in place. main reports its text on standard error and ends the process with status 2.
class ConfigurationAbort : public Abort {
 public:
  using Abort::Abort;
};

// `args` is the whole process command line, program path first. Exactly {program, "SendMetadata"}
// prints the metadata document on standard output; anything else is a command run of every
// argument after the program path.
void Start(Plugin& plugin, const std::vector<std::string>& args);

}  // namespace zt

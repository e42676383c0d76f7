// Reading the Cloud Foundry configuration file as it stands, for a caller that only needs a value
// from it and must not create or change the file (the store creates a missing file and reads only
// the current version; this reads whatever version is there).
#pragma once

#include <functional>

#include "base/error.h"
#include "sdk/configuration/core_config/cf_config_data.h"

namespace zt {

// Never fails and never writes. When the file cannot be located or read, the failure is passed to
// `warn` and the record is empty; when a member has the wrong kind, the failure is passed to `warn`
// and the fields read before it are kept.
CFConfigData ReadCFConfigFile(const std::function<void(const Error&)>& warn);

}  // namespace zt

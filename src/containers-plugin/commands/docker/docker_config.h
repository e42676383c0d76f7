// The local docker client's configuration file, which `init` inspects and `devinit` extends with
// the token headers of developer mode, and the settings file older versions of the plug-in left.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zt {

// The home folder followed by "/.docker/config.json".
std::string DockerConfigPath();
// The home folder followed by "/.ztcli/zt-cfg.ini".
std::string LegacyConfigPath();

// The configuration as a JSON object, members in file order. A file holding nothing but blanks is
// an empty object (docker treats it the same way); anything else that is not a JSON object fails
// with the decoder's text.
Result<nlohmann::ordered_json> ParseDockerConfig(std::string_view text);

// Sets the headers in the configuration's "HttpHeaders" object, keeping the headers already there.
// Returns false when an "HttpHeaders" member that was not an object had to be replaced.
bool MergeHttpHeaders(nlohmann::ordered_json& config, const std::map<std::string, std::string>& headers);

}  // namespace zt

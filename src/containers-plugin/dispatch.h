// Host names the run derives from the API endpoint.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// The address with its first "://<label>." turned into "://<replacement>." (unchanged when it has
// none): the containers API host and the registry host sit beside the API host this way.
std::string ReplaceHostLabel(std::string_view address, std::string_view label, std::string_view replacement);

}  // namespace zt

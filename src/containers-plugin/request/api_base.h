// The base address of the containers API, below which every request path lies.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// ccsHost + ":" + port + "/" + version; in developer mode ccsHost + "/" + version.
std::string ApiBaseAddress(std::string_view ccsHost, bool devMode, std::string_view version, std::string_view port);

}  // namespace zt

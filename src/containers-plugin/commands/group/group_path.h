// Where the service keeps a group: the path that remove, update, bind and wait-status address.
#pragma once

#include <string>

namespace zt {

// The service's path of the named group.
std::string GroupPath(const std::string& name);

}  // namespace zt

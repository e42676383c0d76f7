// The headers of a request that binds an application to a group.
#pragma once

#include <string>

#include "containers-plugin/state/run_context.h"

namespace zt {

// The headers that let the service act for the user when an application is bound.
HeaderMap BindingHeaders(const std::string& bind, const std::string& tok);

}  // namespace zt

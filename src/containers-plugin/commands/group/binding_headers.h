// The headers of a request that binds an application to a group.
#pragma once

#include <string>

#include "containers-plugin/state/run_context.h"

namespace zt {

// The headers that let the service act for the user when an application is bound: the run's
// token and application key (API_KEY).
HeaderMap BindingHeaders(const RunContext& run, const std::string& bind);

}  // namespace zt

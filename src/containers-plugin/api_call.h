// The standard containers API call as handlers use it: the run context gives the host, the space
// and the token headers, the start-up state the mode and the trace switch, so a handler names
// only method, path and body. Every operand a handler puts into the path or a query is escaped
// first (request/escape.h).
//
//   const std::string body = ContainersApiCall(run, "GET", "/containers/groups");
//
// Handlers that deviate from the standard sequence build a RequestClient themselves with
// ContainersApiBase and RunHeaders.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "containers-plugin/request/standard_call.h"
#include "containers-plugin/run_context.h"
#include "sdk/terminal/ui.h"

namespace zt {

// A copy of the run's token headers for one request: what the request adds stays with it.
std::shared_ptr<HeaderMap> RunHeaders(const RunContext& run);

// ccsHost:8443/v3, or ccsHost/v3 in developer mode.
std::string ContainersApiBase(const RunContext& run);

// The settings of a standard call to `address` in this run: the certificate folder of the
// address's host and the run's space, developer mode and trace from start-up, the run's headers.
StandardCallSettings CallSettings(const RunContext& run, const std::string& address);

// Sends method to the API base followed by path (starting with "/"), with the client certificate
// of the address's host and the space, or in developer mode with the token headers, and returns
// the body of an accepted response; any other outcome has ended the command. A body is sent
// only with POST and PATCH. Failures are reported through the run's UI.
std::string ContainersApiCall(const RunContext& run, std::string_view method, std::string_view path,
                              std::optional<nlohmann::ordered_json> body = std::nullopt);
// The same, reporting failures through ui (a task's holding UI, for example).
std::string ContainersApiCall(const RunContext& run, std::string_view method, std::string_view path,
                              std::optional<nlohmann::ordered_json> body, UI& ui);

}  // namespace zt

// The standard containers API call as handlers use it: the run's state (developer mode, trace
// switch, token headers) is filled in here, so a handler names only method, path and body.
// Every operand a handler puts into the path or a query is escaped first (escape.h).
//
//   const std::string body = ContainersApiCall(ccsHost, spaceId, "GET", "/containers/groups");
//
// Handlers that deviate from the standard sequence build a RequestClient themselves with
// ContainersApiBase and RunHeader.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "containers-plugin/module_state.h"
#include "containers-plugin/request/standard_call.h"
#include "containers-plugin/util.h"

namespace zt {

// The run's token headers, shared rather than copied: a developer-mode request that sends a body
// adds the JSON headers to them, and the later requests of the run carry those too.
inline std::shared_ptr<HeaderMap> RunHeader() { return std::shared_ptr<HeaderMap>(std::shared_ptr<void>(), &header); }

// ccsHost:8443/v3, or ccsHost/v3 in developer mode.
inline std::string ContainersApiBase(const std::string& ccsHost) {
  return ApiBaseAddress(ccsHost, icDev, VerNum, nginxPort);
}

// Sends method to the API base followed by path (starting with "/"), with the client certificate
// of the address's host and the space, or in developer mode with the token headers, and returns
// the body of an accepted response; any other outcome has ended the command. A body is sent
// only with POST and PATCH. Failures are reported through ui (a task's holding UI, for example).
inline std::string ContainersApiCall(const std::string& ccsHost, const std::string& spaceId, std::string_view method,
                                     std::string_view path, std::optional<nlohmann::ordered_json> body = std::nullopt,
                                     UI& ui = StdUI()) {
  std::string address = ContainersApiBase(ccsHost) + std::string(path);
  std::string certFolder = getCertHome(UrlParsing(address).host, spaceId);
  return SendStandardCall({.devMode = icDev, .debug = debugValue, .certFolder = std::move(certFolder), .header = RunHeader()},
                          method, std::move(address), std::move(body), ui);
}

}  // namespace zt

// The standard containers API call: one fixed sequence of steps with which handlers send a
// request and get back the body of an accepted response. Handlers normally use
// ContainersApiCall, which fills these settings from the run context.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "containers-plugin/request/request_client.h"

namespace zt {

// ccsHost + ":" + port + "/" + version; in developer mode ccsHost + "/" + version.
std::string ApiBaseAddress(std::string_view ccsHost, bool devMode, std::string_view version, std::string_view port);

struct StandardCallSettings {
  bool devMode = false;    // token headers instead of the client certificate
  bool debug = false;      // trace request and response
  std::string certFolder;  // where cert.pem, key.pem and ca.pem are
  HeaderMap headers;       // the run's token headers (developer mode), copied per request
  int timeoutSeconds = 0;  // the limit of the exchange (HTTPTimeout); zero: none
};

// Sends method ("GET", "PUT", "DELETE", "POST" or "PATCH") to address and returns the body of
// an accepted response; any other outcome has ended the command. A body is sent, with the JSON
// headers, only with POST and PATCH; without one the request's body is null.
std::string SendStandardCall(const StandardCallSettings& settings, std::string_view method, std::string address,
                             std::optional<nlohmann::ordered_json> body = std::nullopt, UI& ui = StdUI());

}  // namespace zt

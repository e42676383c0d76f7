// The one way a command sends a request to the containers service. A request names its method,
// its path below the run's API base (or a whole address), an optional body, extra headers and how
// it authenticates; the run context supplies the rest: host, space, token headers, developer mode,
// trace, time-out and the UI. Every operand a command puts into a path or query is escaped first
// (request/escape.h).
//
//   const std::string body = ContainersApiCall(run, {.method = "GET", .path = "/containers/groups"});
//
// ContainersApiCall returns the body of an accepted answer and ends the command on any other
// outcome. The few commands that judge the answer themselves (a failed lookup that only warns, an
// answer with messages of its own, one outcome per item of a batch) use SendApiRequest, which
// sends the same request and returns it unjudged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "containers-plugin/request/request_client.h"
#include "containers-plugin/state/run_context.h"

namespace zt {

// How a request proves who sends it.
enum class Auth {
  // The client certificate of the address's host and the run's space; in developer mode the
  // run's token headers instead.
  kByMode,
  // The run's token headers in every mode, never a certificate: the operations the service
  // authorises by the user's token rather than by the space's certificate.
  kToken,
};

struct ApiRequest {
  std::string method;  // GET, PUT, DELETE, POST or PATCH
  std::string path{};  // below the run's API base, starting with "/"
  // Sent, with the JSON headers, only with POST and PATCH; without one the body is null.
  std::optional<nlohmann::ordered_json> body{};
  HeaderMap headers{};  // set after the authentication's and the JSON headers
  Auth auth = Auth::kByMode;
  // A whole address to send to instead of the API base and path (a host the run does not know
  // yet as its API host).
  std::string address{};
  // The folder of the key pair (Auth::kByMode outside developer mode); empty: the folder of the
  // address's host and the run's space.
  std::string certFolder{};
};

// The authentication of requests, settled before any of them is sent.
struct Credentials {
  std::optional<ClientCertificate> certificate;  // none: the run's token headers
};

// ccsHost:8443/v3, or ccsHost/v3 in developer mode.
std::string ContainersApiBase(const RunContext& run);

// The credentials with which the run sends to address with auth: the certificate folder is worked
// out (and its names checked) for Auth::kByMode in every mode, and outside developer mode its key
// pair is read and checked; a missing or broken pair ends the command through ui.
Credentials CredentialsFor(const RunContext& run, Auth auth, std::string_view address, const std::string& certFolder,
                           UI& ui);

// Sends the request with the credentials and returns it with its response or the failures that
// kept one from arriving, unjudged. Trace lines go to ui.
RequestClient SendApiRequest(const RunContext& run, const ApiRequest& request, const Credentials& credentials, UI& ui);
// The same with the request's own credentials.
RequestClient SendApiRequest(const RunContext& run, const ApiRequest& request, UI& ui);

// Sends the request and returns the body of an accepted answer; any other outcome has ended the
// command, reported through the run's UI, or through ui (a task's holding UI, for example).
std::string ContainersApiCall(const RunContext& run, const ApiRequest& request);
std::string ContainersApiCall(const RunContext& run, const ApiRequest& request, UI& ui);

}  // namespace zt

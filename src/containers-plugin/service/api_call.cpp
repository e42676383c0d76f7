/*
 * Turns a run context and a request description into a sent request. ContainersApiCall uses the
 * SendApiRequest overload that settles credentials itself and then passes them to the overload
 * taking ready ones. A batch calls that second overload directly, so its key pair is loaded once
 * for all items.
 */
#include "containers-plugin/service/api_call.h"

#include <utility>

#include "containers-plugin/state/module_state.h"
#include "containers-plugin/request/api_base.h"
#include "containers-plugin/service/plugin_folders.h"

namespace zt {

namespace {

// A whole address wins over the path, which is then ignored.
std::string AddressOf(const RunContext& run, const ApiRequest& request) {
  return request.address.empty() ? ContainersApiBase(run) + request.path : request.address;
}

}  // namespace

std::string ContainersApiBase(const RunContext& run) {
  return ApiBaseAddress(run.ccsHost, run.devMode, kVerNum, kNginxPort);
}

Credentials CredentialsFor(const RunContext& run, Auth auth, std::string_view address, const std::string& certFolder,
                           UI& ui) {
  if (auth == Auth::kToken) return {};
  const std::string folder =
      certFolder.empty() ? CertFolder(UrlParsing(address).host, run.spaceId, run.devMode, ui) : certFolder;
  // Returning only after the folder is worked out lets an unusable space name end the command in
  // developer mode too; a given certFolder skips that check.
  if (run.devMode) return {};
  return {LoadClientCertificate(folder, ui)};
}

RequestClient SendApiRequest(const RunContext& run, const ApiRequest& request, const Credentials& credentials, UI& ui) {
  RequestClient client(ui, run.httpTimeout);
  // Only POST and PATCH carry a body; the other methods send null whatever they are given.
  const bool sendsBody = (request.method == "POST" || request.method == "PATCH") && request.body.has_value();
  client.Open(request.method, AddressOf(run, request), sendsBody ? request.body : std::nullopt);
  client.SetDebug(run.debug);
  if (credentials.certificate) {
    client.PresentCertificate(*credentials.certificate);
  } else {
    // Reached both for token authentication and in developer mode, as CredentialsFor returns no
    // certificate for either.
    client.AddHeaders(run.headers);
  }
  if (sendsBody) client.SetJson();
  // Added last, so a request's own header replaces one of the same name set above.
  client.AddHeaders(request.headers);
  client.Do();
  return client;
}

RequestClient SendApiRequest(const RunContext& run, const ApiRequest& request, UI& ui) {
  const Credentials credentials = CredentialsFor(run, request.auth, AddressOf(run, request), request.certFolder, ui);
  return SendApiRequest(run, request, credentials, ui);
}

std::string ContainersApiCall(const RunContext& run, const ApiRequest& request, UI& ui) {
  return SendApiRequest(run, request, ui).Parse().body;
}

std::string ContainersApiCall(const RunContext& run, const ApiRequest& request) {
  return ContainersApiCall(run, request, run.ui);
}

}  // namespace zt

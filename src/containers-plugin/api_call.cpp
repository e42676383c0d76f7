/*
 * Builds one API request from the run context and the start-up state and hands it to
 * SendStandardCall. The call joins API base and path into an address, and CallSettings parses that
 * address again to choose the certificate folder by its host. The overload without a UI passes the
 * run's own.
 */
#include "containers-plugin/api_call.h"

#include <utility>

#include "containers-plugin/module_state.h"
#include "containers-plugin/plugin_folders.h"

namespace zt {

std::shared_ptr<HeaderMap> RunHeaders(const RunContext& run) { return std::make_shared<HeaderMap>(run.headers); }

std::string ContainersApiBase(const RunContext& run) { return ApiBaseAddress(run.ccsHost, icDev, kVerNum, kNginxPort); }

StandardCallSettings CallSettings(const RunContext& run, const std::string& address) {
  return {.devMode = icDev,
          .debug = debugValue,
          .certFolder = CertFolder(UrlParsing(address).host, run.spaceId),
          .headers = run.headers,
          .timeoutSeconds = run.httpTimeout};
}

std::string ContainersApiCall(const RunContext& run, std::string_view method, std::string_view path,
                              std::optional<nlohmann::ordered_json> body, UI& ui) {
  std::string address = ContainersApiBase(run) + std::string(path);
  // The settings read the host out of address, so they must be built before address is moved into
  // the call.
  const StandardCallSettings settings = CallSettings(run, address);
  return SendStandardCall(settings, method, std::move(address), std::move(body), ui);
}

std::string ContainersApiCall(const RunContext& run, std::string_view method, std::string_view path,
                              std::optional<nlohmann::ordered_json> body) {
  return ContainersApiCall(run, method, path, std::move(body), run.ui);
}

}  // namespace zt

/*
 * Builds the base address of the API and runs one exchange from start to finish on a local request
 * client, which is opened, configured, sent and then judged.
 */
#include "containers-plugin/request/standard_call.h"

namespace zt {

std::string ApiBaseAddress(std::string_view ccsHost, bool devMode, std::string_view version, std::string_view port) {
  std::string base(ccsHost);
  if (!devMode) {
    base += ':';
    base += port;
  }
  base += '/';
  base += version;
  return base;
}

std::string SendStandardCall(const StandardCallSettings& settings, std::string_view method, std::string address,
                             std::optional<nlohmann::ordered_json> body, UI& ui) {
  RequestClient client(ui, settings.timeoutSeconds);
  // Only POST and PATCH carry a body; the other methods send null whatever they are given.
  const bool sendsBody = (method == "POST" || method == "PATCH") && body.has_value();
  // Open has to come first: it starts a new request without headers, certificate or trace, so
  // settings made before it would be lost.
  client.Open(std::string(method), std::move(address), sendsBody ? std::move(body) : std::nullopt);
  client.SetDebug(settings.debug);
  client.PickAuth(settings.devMode, settings.certFolder, std::make_shared<HeaderMap>(settings.headers));
  if (sendsBody) client.SetJson();
  client.Do();
  // Do only collects failures; it is Parse that ends the command on them.
  return client.Parse().body;
}

}  // namespace zt

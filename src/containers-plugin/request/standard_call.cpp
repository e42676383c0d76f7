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
  bool sendsBody = false;
  if (method == "GET") {
    client.Get(std::move(address));
  } else if (method == "PUT") {
    client.Put(std::move(address));
  } else if (method == "DELETE") {
    client.Delete(std::move(address));
  } else if (method == "POST" || method == "PATCH") {
    sendsBody = body.has_value();
    if (method == "POST") {
      client.Post(std::move(address), std::move(body));
    } else {
      client.Patch(std::move(address), std::move(body));
    }
  } else {
    client.Url = std::move(address);  // no method: Do collects the error, Parse reports it
  }
  client.SetDebug(settings.debug);
  client.PickAuth(settings.devMode, settings.certFolder, std::make_shared<HeaderMap>(settings.headers));
  if (sendsBody) client.SetJson();
  client.Do();
  return client.Parse().body;
}

}  // namespace zt

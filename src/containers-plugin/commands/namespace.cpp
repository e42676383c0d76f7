// namespace-get and namespace-set: the organisation's registry namespace on the service.
#include <string>

#include <nlohmann/json.hpp>

#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/request/containers_api.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/request/request_client.h"
#include "containers-plugin/util.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// The "namespace" text of the service's answer; the empty text when the answer is not a JSON
// object or holds no such text. Other members are ignored.
std::string NamespaceOf(const std::string& body) {
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) return {};
  const auto name = answer.find("namespace");
  return name != answer.end() && name->is_string() ? name->get<std::string>() : std::string();
}

}  // namespace

void MultiCmd::GetNamespace(const std::string& /*tok*/, const std::string& spaceId) {
  StdUI().Say(NamespaceOf(ContainersApiCall(ccsHost, spaceId, "GET", "/registry/namespaces")));
}

void MultiCmd::SetNamespace(const std::string& /*tok*/, const std::string& /*spaceId*/, const Args& rest) {
  if (rest.size() != 2) commandFail();  // the dispatcher passes exactly: set NAME
  // Setting the namespace always authenticates with the token headers, never a certificate.
  // The name is one path segment, so no name can address another resource.
  RequestClient client;
  client.Put(ContainersApiBase(ccsHost) + "/registry/namespaces/" + EscapePathSegment(rest[1]))
      .SetDebug(debugValue)
      .SetHeader(RunHeader());
  client.Do();
  StdUI().Say(NamespaceOf(client.Parse().body));
}

}  // namespace zt

// namespace-get and namespace-set: the organisation's registry namespace on the service.
#include <string>

#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/registry_namespace.h"
#include "containers-plugin/request/containers_api.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/request/request_client.h"
#include "containers-plugin/util.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

void MultiCmd::GetNamespace(const std::string& /*tok*/, const std::string& spaceId) {
  StdUI().Say(PrintableText(NamespaceOf(ContainersApiCall(ccsHost, spaceId, "GET", "/registry/namespaces"))));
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
  StdUI().Say(PrintableText(NamespaceOf(client.Parse().body)));
}

}  // namespace zt

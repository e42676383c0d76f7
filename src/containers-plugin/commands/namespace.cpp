// namespace-get and namespace-set: the organisation's registry namespace on the service.
#include <string>

#include "containers-plugin/args/flags.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/commands/registry/registry_namespace.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/service/command_failure.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

void GetNamespace(RunContext& run, const Args& /*args*/) {
  if (run.json) return PrintAnswerAsJson(run, "/registry/namespaces");
  run.ui.Say(PrintableText(NamespaceOf(ContainersApiCall(run, {"GET", "/registry/namespaces"}))));
}

void SetNamespace(RunContext& run, const Args& /*rest*/) {
  if (run.operands.size() != 1) CommandFail(run.ui);  // the dispatcher passes exactly one name
  // Setting the namespace always authenticates with the token headers, never a certificate.
  // The name is one path segment, so no name can address another resource.
  const std::string body = ContainersApiCall(
      run,
      {.method = "PUT", .path = "/registry/namespaces/" + EscapePathSegment(run.operands[0]), .auth = Auth::kToken});
  if (run.json) return PrintBodyAsJson(run, body);
  run.ui.Say(PrintableText(NamespaceOf(body)));
}

}  // namespace zt

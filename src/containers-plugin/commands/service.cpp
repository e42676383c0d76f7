// service-bind and service-unbind: the services bound to a running container group.
#include <string>

#include <nlohmann/json.hpp>

#include "containers-plugin/service/api_call.h"
#include "containers-plugin/commands/group/group_create_options.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/state/debug_log.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// Adds the service to the group or, with "unbind", takes it away; args end with the group's and
// the service's names.
void ServiceBindAction(RunContext& run, const std::string& action, const Args& args) {
  const std::string& groupName = args.at(args.size() - 2);
  const std::string& serviceName = args.back();
  nlohmann::ordered_json operation = nlohmann::ordered_json::object();
  if (!action.empty()) operation["Action"] = action;
  operation["Services"] = nlohmann::ordered_json::array({serviceName});
  const nlohmann::ordered_json body = {{"SkyloftServices", operation}};
  DebugLog("response body:", ContainersApiCall(run, {"PATCH", GroupPath(groupName), body}));
  run.ui.Ok();
  run.ui.Say(T("Service {{.ServiceName}} successfully requested.", {{"ServiceName", action}}));
}

}  // namespace

void ServiceBind(RunContext& run, const Args& args) { ServiceBindAction(run, "bind", args); }

void ServiceUnbind(RunContext& run, const Args& args) { ServiceBindAction(run, "unbind", args); }

}  // namespace zt

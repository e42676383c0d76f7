// group-update, group-remove, service-bind and service-unbind: the commands that change groups
// that exist already.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/batch_report.h"
#include "containers-plugin/usage.h"
#include "containers-plugin/commands/group_create.h"
#include "containers-plugin/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/run_context.h"
#include "containers-plugin/api_call.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/usage.h"
#include "containers-plugin/util.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

std::string GroupPath(const std::string& name) { return "/containers/groups/" + EscapePathSegment(name); }

// Builds and sends the deletion of one group on the client it is given; the response is judged
// by the caller together with the other deletions. Runs concurrently with the other deletions:
// it only reads the run's state.
void groupRemove(const std::string& apiBase, const BatchAuth& auth, const std::string& groupName, bool force,
                 RequestClient& client) {
  std::string address = apiBase + GroupPath(groupName);
  if (force) address += "?force=true";
  client.Delete(std::move(address)).SetDebug(debugValue);
  auth.ApplyTo(client);
  client.Do();
}

}  // namespace

void GroupUpdate(RunContext& run, const Args& rest) {
  Instance counts;
  arrayFlags env;
  FlagSet flags;
  flags.Var(counts.Min, "min", T("Minimum Instances"));
  flags.Var(counts.Max, "max", T("Maximum Instances"));
  flags.Var(counts.Desired, "desired", T("Desired Instances"));
  flags.Var(env, "e", T("Environment Variables (shorthand)"));
  flags.ParseAfterWord(rest);

  if (counts.Min.empty() && counts.Max.empty() && counts.Desired.empty() && env.empty()) {
    FailedWithUsage(run);
  }
  DebugLog("env-vars:", env);
  const std::string& groupName = rest.back();
  for (std::string* count : {&counts.Desired, &counts.Max, &counts.Min}) {
    auto [error, normalised] = trimQuote(*count);
    *count = std::move(normalised);
    notANumber(error);
  }

  const nlohmann::ordered_json body = {
      {"Environment", env.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(env)},
      {"NumberInstances", nlohmann::ordered_json(InstanceJson(counts))},
  };
  DebugLog("response body:", ContainersApiCall(run, "PATCH", GroupPath(groupName), body));
  StdUI().Ok();
  StdUI().Say(T("Group update was requested."));
}

void GroupRemove(RunContext& run, const Args& rest) {
  bool force = false;
  FlagSet flags;
  flags.Var(force, "force", T("Force Deletion"), "f", T("Force Deletion"));
  const Args names = flags.ParseAfterWord(rest);
  // Options alone name no group: succeeding quietly would hide the mistake.
  if (names.empty()) FailedWithUsage(run);

  // Every deletion goes to the same host with the same key pair: both are worked out once, here.
  const std::string apiBase = ContainersApiBase(run);
  const BatchAuth auth(icDev, getCertHome(UrlParsing(apiBase).host, run.spaceId), RunHeaders(run));
  const MultipleOutcome outcome = SendConcurrently(names.size(), [&](std::size_t position, RequestClient& client) {
    groupRemove(apiBase, auth, names[position], force, client);
  });
  ReportBatchOutcome(outcome, [&](std::size_t position) {
    return T("Group removal for '{{.Name}}' was requested.", {{"Name", PrintableText(names[position])}});
  });
}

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
  DebugLog("response body:", ContainersApiCall(run, "PATCH", GroupPath(groupName), body));
  StdUI().Ok();
  StdUI().Say(T("Service {{.ServiceName}} successfully requested.", {{"ServiceName", action}}));
}

}  // namespace

void ServiceBind(RunContext& run, const Args& args) { ServiceBindAction(run, "bind", args); }

void ServiceUnbind(RunContext& run, const Args& args) { ServiceBindAction(run, "unbind", args); }

}  // namespace zt

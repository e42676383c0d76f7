// group-update, group-remove, service-bind and service-unbind: the commands that change groups
// that exist already.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/batch_report.h"
#include "containers-plugin/catalogue.h"
#include "containers-plugin/commands/group_create.h"
#include "containers-plugin/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/request/containers_api.h"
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

void MultiCmd::GroupUpdate(const std::string& /*tok*/, const std::string& spaceId, const Args& rest) {
  Instance counts;
  arrayFlags env;
  FlagSet flags;
  flags.Var(counts.Min, "min", T("Minimum Instances"));
  flags.Var(counts.Max, "max", T("Maximum Instances"));
  flags.Var(counts.Desired, "desired", T("Desired Instances"));
  flags.Var(env, "e", T("Environment Variables (shorthand)"));
  flags.ParseAfterWord(rest);

  if (counts.Min.empty() && counts.Max.empty() && counts.Desired.empty() && env.empty()) {
    FailedWithUsage(getUsageForCommand("group-update"));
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
  DebugLog("response body:", ContainersApiCall(ccsHost, spaceId, "PATCH", GroupPath(groupName), body));
  StdUI().Ok();
  StdUI().Say(T("Group update was requested."));
}

void MultiCmd::GroupRemove(const std::string& /*tok*/, const std::string& spaceId, const Args& rest) {
  bool force = false;
  FlagSet flags;
  flags.Var(force, "force", T("Force Deletion"), "f", T("Force Deletion"));
  const Args names = flags.ParseAfterWord(rest);
  // Options alone name no group: succeeding quietly would hide the mistake.
  if (names.empty()) FailedWithUsage(getUsageForCommand("group-remove"));

  // Every deletion goes to the same host with the same key pair: both are worked out once, here.
  const std::string apiBase = ContainersApiBase(ccsHost);
  const BatchAuth auth(icDev, getCertHome(UrlParsing(apiBase).host, spaceId), RunHeader());
  const MultipleOutcome outcome = SendConcurrently(names.size(), [&](std::size_t position, RequestClient& client) {
    groupRemove(apiBase, auth, names[position], force, client);
  });
  ReportBatchOutcome(outcome, [&](std::size_t position) {
    return T("Group removal for '{{.Name}}' was requested.", {{"Name", PrintableText(names[position])}});
  });
}

void MultiCmd::ServiceBindAction(const std::string& /*tok*/, const std::string& spaceId, const std::string& action,
                                 const Args& all) {
  const std::string& groupName = all.at(all.size() - 2);
  const std::string& serviceName = all.back();
  nlohmann::ordered_json operation = nlohmann::ordered_json::object();
  if (!action.empty()) operation["Action"] = action;
  operation["Services"] = nlohmann::ordered_json::array({serviceName});
  const nlohmann::ordered_json body = {{"SkyloftServices", operation}};
  DebugLog("response body:", ContainersApiCall(ccsHost, spaceId, "PATCH", GroupPath(groupName), body));
  StdUI().Ok();
  StdUI().Say(T("Service {{.ServiceName}} successfully requested.", {{"ServiceName", action}}));
}

}  // namespace zt

// route-map and route-unmap: a host name in a domain of the platform, mapped to a group or taken
// from it. The service judges the host name and domain; the plug-in only passes them on.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "containers-plugin/commands/options.h"
#include "containers-plugin/args/usage.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/args/usage.h"
#include "containers-plugin/state/debug_log.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

void DeclareRouteOptions(FlagSet& flags, RouteOptions& o) {
  flags.Var(o.domain, "domain", T("domain name for the route"), "d", T("domain name for the route (shorthand)"));
  flags.Var(o.host, "hostname", T("host name for the route"), "n", T("host name for the route (shorthand)"));
}

namespace {

struct Route {
  std::string domain;
  std::string host;
  std::string groupName;
};

// Sends the route of the options to the path of the one group name ending in `action`.
Route SendRoute(const RunContext& run, std::string_view action) {
  Route route;
  RouteOptions options = OptionValues<RouteOptions>(run);
  route.domain = std::move(options.domain);
  route.host = std::move(options.host);
  DebugLog("parsedDomain", route.domain);
  DebugLog("parsedHost", route.host);
  route.groupName = run.operands.at(0);  // exactly one
  DebugLog("parsedGroupName", route.groupName);

  const nlohmann::ordered_json body = {{"domain", route.domain}, {"host", route.host}};
  const std::string path = "/containers/groups/" + EscapePathSegment(route.groupName) + "/" + std::string(action);
  DebugLog("response body:", ContainersApiCall(run, {"POST", path, body}));
  return route;
}

}  // namespace

void RouteMap(RunContext& run, const Args& /*rest*/) {
  const Route route = SendRoute(run, "maproute");
  const std::string fullName = route.host.empty() ? route.domain : route.host + "." + route.domain;
  run.ui.Ok();
  run.ui.Say(T("Map route request was submitted for mapping '{{.Name}}' to '{{.FullName}}'.",
               {{"Name", PrintableText(route.groupName)}, {"FullName", PrintableText(fullName)}}));
}

void RouteUnmap(RunContext& run, const Args& /*rest*/) {
  const Route route = SendRoute(run, "unmaproute");
  run.ui.Ok();
  run.ui.Say(T("Unmap route request was submitted for '{{.Name}}'.", {{"Name", PrintableText(route.groupName)}}));
}

}  // namespace zt

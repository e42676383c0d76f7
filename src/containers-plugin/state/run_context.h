// The state of one command run, handed by reference to every command handler: what the run
// derived from the plug-in context before routing (token, space, organisation, hosts, the
// authentication headers), the context itself, the command the user typed, the UI the run
// speaks through, and all a request needs besides (developer mode, trace, time-out), so that the
// containers API call (api_call.h) reads nothing process-wide.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt {

class DeclaredOptions;
class PluginContext;
class UI;
struct CommandRow;
using Args = std::vector<std::string>;
using HeaderMap = std::map<std::string, std::string>;

struct RunContext {
  // Everything the run shows or asks goes through this UI; tests hand in a recording one.
  UI& ui;
  std::shared_ptr<PluginContext> context{};
  const CommandRow* command = nullptr;  // the row the command line was routed to

  // The words after the command's name, parsed once by the dispatcher with the options its row
  // declares: their values (OptionValues, commands/options.h; none for a command without
  // options of its own) and the operands, options and "--" taken out.
  std::shared_ptr<DeclaredOptions> options{};
  Args operands{};
  // --format json: standard output carries JSON alone; ui is the run's JSON-mode UI, which says
  // everything else, failures and the request trace included, on standard error.
  bool json = false;

  std::string tok{};  // the access token without its type word
  std::string spaceId{};
  std::string spaceName{};
  std::string orgId{};
  std::string orgName{};
  std::string email{};
  std::string cfApi{};  // the API endpoint, plain http turned into https
  std::string apiVersion{};
  std::string ccsHost{};  // the containers API host; init and devinit may point it elsewhere

  // The token headers (X-Auth-Token, X-Auth-Project-Id, and for init X-Auth-RefreshToken).
  // Every request copies them: what one request adds stays with that request.
  HeaderMap headers{};
  // The host configuration's HTTPTimeout in seconds; zero or less: none.
  int httpTimeout = 0;
  // Developer mode (ZT_DEV at start-up): the token headers instead of the client certificate, and
  // no port in the API address.
  bool devMode = false;
  // Trace every request and its answer (SKYLOFT_TRACE at start-up, or the verbose switch).
  bool debug = false;
};

}  // namespace zt

// MultiCmd::Run: the plug-in's side of a command run. It turns every abort into an exit status,
// normalises the command line, answers help, checks endpoint and login, derives the values every
// handler needs and routes the command word (and the sub-word of compound commands) to its handler.
#include "containers-plugin/dispatch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "containers-plugin/catalogue.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/request/request_client.h"
#include "containers-plugin/usage.h"
#include "platform/environment.h"
#include "sdk/common/abort.h"
#include "sdk/plugin/guards.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/logger.h"

namespace zt {

namespace {

// Docker commands handed to the local docker client.
constexpr std::array<std::string_view, 24> supported_docker_cmds = {
    "attach", "build", "cp",      "create",  "exec", "images", "inspect", "kill",
    "logs",   "pause", "port",    "ps",      "rename", "restart", "rm",   "rmi",
    "run",    "start", "stats",   "stop",    "top",  "unpause", "version", "wait"};

// Docker commands the service cannot serve; the user is pointed to docker itself.
constexpr std::array<std::string_view, 17> not_supported_docker_cmds = {
    "daemon", "commit", "diff",   "events", "export", "history", "import", "load", "login",
    "logout", "network", "pull",  "push",   "search", "save",    "tag",    "update"};

constexpr std::string_view kPrivilegedFlag = "--privileged";
constexpr std::size_t kTokenTypeLength = 7;  // "bearer" and the blank after it

// The values every run derives once from the context and hands to its handler.
struct RunValues {
  std::string tok;
  std::string spaceId;
  std::string spaceName;
  std::string orgId;
  std::string orgName;
  std::string email;
  std::string cfApi;
  std::string apiVersion;
};

// The command line after the verbose switch and the split of a compound word.
struct CommandLine {
  std::string word;  // the first argument as typed, for messages and usage lookups
  Args list;
};

using Handler = void (*)(MultiCmd&, const RunValues&, const Args& all, const Args& rest);

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kNoPrivilegedCheck = kUnlimited;

struct CommandRoute {
  std::string_view word;
  std::string_view subWord;  // empty: the row takes any second element
  std::string_view typedAs;  // non-empty: the row applies only when the user typed this word
  std::size_t minArgs;       // bounds of the argument count n, the main word included
  std::size_t maxArgs;
  std::size_t privilegedFrom;  // first argument position checked for --privileged
  Handler call;
};

Args DockerArgs(const Args& all) {
  Args args{"zt"};
  args.insert(args.end(), all.begin(), all.end());
  return args;
}

// Tried from top to bottom; the first row whose words match decides.
const std::array kRoutes = std::to_array<CommandRoute>({
    {"init", "", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) {
       m.ShellInit(v.tok, v.spaceId, v.orgId, v.email, v.cfApi, true, all);
     }},
    {"groups", "", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) { m.GroupList(v.tok, v.spaceId, all); }},
    {"group", "remove", "", 3, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.GroupRemove(v.tok, v.spaceId, rest); }},
    {"group", "create", "", 4, kUnlimited, 2,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.GroupCreate(v.tok, v.spaceId, rest); }},
    {"group", "inspect", "", 3, 3, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.GroupInspect(v.tok, v.spaceId, rest); }},
    {"group", "update", "", 4, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.GroupUpdate(v.tok, v.spaceId, rest); }},
    {"group", "instances", "", 3, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.GroupInstances(v.tok, v.spaceId, rest); }},
    {"volumes", "", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) { m.VolumeList(v.tok, v.spaceId, all); }},
    {"volume", "remove", "", 3, 3, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.VolumeRemove(v.tok, v.spaceId, rest); }},
    {"volume", "create", "", 3, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.VolumeCreate(v.tok, v.spaceId, rest); }},
    {"volume", "inspect", "", 3, 4, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.VolumeInspect(v.tok, v.spaceId, rest); }},
    {"volume", "space-add", "", 4, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.VolumeAddSpace(v.tok, v.spaceId, rest); }},
    {"volume", "space-remove", "", 4, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) {
       m.VolumeRemoveSpace(v.tok, v.spaceId, rest);
     }},
    {"volume", "fs", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args&) { m.VolumeFsList(v.tok, v.spaceId); }},
    {"volume", "fs-create", "", 5, 5, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.VolumeFsCreate(v.tok, v.spaceId, rest); }},
    {"volume", "fs-remove", "", 3, 3, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.VolumeFsRemove(v.tok, v.spaceId, rest); }},
    {"volume", "fs-inspect", "", 3, 3, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.VolumeFsInspect(v.tok, v.spaceId, rest); }},
    {"volume", "fs-flavors", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) {
       m.VolumeFsFlavorList(v.tok, v.spaceId, rest);
     }},
    {"ips", "", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) { m.IPList(v.tok, v.spaceId, all); }},
    {"ip", "request", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.IPRequest(v.tok, v.spaceId, rest); }},
    {"ip", "release", "", 3, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.IPRelease(v.tok, v.spaceId, rest); }},
    {"ip", "bind", "", 4, 4, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.IPBind(v.tok, v.spaceId, rest); }},
    {"ip", "unbind", "", 4, 4, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.IPUnbind(v.tok, v.spaceId, rest); }},
    {"namespace", "set", "", 3, 3, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.SetNamespace(v.tok, v.spaceId, rest); }},
    {"namespace", "get", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args&) { m.GetNamespace(v.tok, v.spaceId); }},
    {"route", "map", "", 3, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.RouteMap(v.tok, v.spaceId, rest); }},
    {"route", "unmap", "", 3, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.RouteUnmap(v.tok, v.spaceId, rest); }},
    {"service", "bind", "", 4, 4, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) {
       m.ServiceBindAction(v.tok, v.spaceId, "bind", all);
     }},
    {"service", "unbind", "", 4, 4, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) {
       m.ServiceBindAction(v.tok, v.spaceId, "unbind", all);
     }},
    {"info", "", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args&) {
       m.GetInfo(v.tok, v.spaceId, v.spaceName, v.orgId, v.orgName, v.cfApi, v.apiVersion);
     }},
    {"build", "", "", 2, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) { m.ZtDocker(v.spaceId, DockerArgs(all)); }},
    {"cpi", "", "", 3, 3, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) { m.CopyImage(v.tok, v.spaceId, all); }},
    {"run", "", "", 0, kUnlimited, 1,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) { m.ZtDocker(v.spaceId, DockerArgs(all)); }},
    {"wait", "status", "wait-status", 3, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args&, const Args& rest) { m.WaitStatus(v.tok, v.spaceId, rest); }},
    {"devinit", "", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) {
       m.DevInit(v.tok, v.spaceId, v.orgId, v.email, v.cfApi, all);
     }},
    {"reprovision", "", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) {
       m.ReprovisionSpace(v.tok, v.spaceId, v.orgId, v.email, v.cfApi, all);
     }},
    {"unprovision", "", "", 0, kUnlimited, kNoPrivilegedCheck,
     [](MultiCmd& m, const RunValues& v, const Args& all, const Args&) { m.UnprovisionSpace(v.tok, v.spaceId, all); }},
});

bool InList(const auto& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

const CommandRoute* FindRoute(const CommandLine& line) {
  const Args& list = line.list;
  for (const CommandRoute& route : kRoutes) {
    if (list[0] != route.word) continue;
    if (!route.subWord.empty() && (list.size() < 2 || list[1] != route.subWord)) continue;
    if (!route.typedAs.empty() && line.word != route.typedAs) continue;
    return &route;
  }
  return nullptr;
}

// A status carried by an abort text: a decimal integer with an optional sign, nothing else.
std::optional<int> StatusFromText(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int status = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), status);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return status;
}

// Ends the run for an abort: its text is the exit status when it is an integer; otherwise it is
// shown (unless it is the quiet abort) and the run ends with status 1.
[[noreturn]] void EndForAbort(std::string_view text) {
  if (std::optional<int> status = StatusFromText(text)) throw ExitRequest(*status);
  if (text != kQuietAbortText) StdUI().Say(text);
  throw ExitRequest(1);
}

// -v or --verbose as the second argument switches tracing on for the whole process, child
// processes included, and for this run's own request trace.
void ApplyVerboseSwitch(Args& args) {
  if (args.size() < 2 || (args[1] != "-v" && args[1] != "--verbose")) return;
  args.erase(args.begin() + 1);
  platform::SetEnv("SKYLOFT_TRACE", "true");
  debugValue = true;
}

// group-create becomes group and create; the typed word stays for messages and usages.
CommandLine SplitCommandWord(Args args) {
  if (args.empty()) return {"help", {}};
  std::string word = args[0];
  if (std::size_t dash = word.find('-'); dash != std::string::npos) {
    args[0] = word.substr(0, dash);
    args.insert(args.begin() + 1, word.substr(dash + 1));
  }
  return {std::move(word), std::move(args)};
}

std::string WithoutTokenType(const std::string& accessToken) {
  return accessToken.size() < kTokenTypeLength ? std::string() : accessToken.substr(kTokenTypeLength);
}

RunValues DeriveRunValues(PluginContext& context) {
  RunValues values;
  values.cfApi = context.APIEndpoint();
  // An endpoint registered over plain http is still reached over https.
  constexpr std::string_view kPlainApi = "http://api";
  if (values.cfApi.starts_with(kPlainApi)) values.cfApi = "https://api" + values.cfApi.substr(kPlainApi.size());
  values.tok = WithoutTokenType(context.AccessToken());
  values.email = context.Username();
  Organization org = context.CurrentOrg();
  values.orgId = org.GUID;
  values.orgName = org.Name;
  Space space = context.CurrentSpace();
  values.spaceId = space.GUID;
  values.spaceName = space.Name;
  values.apiVersion = context.APIVersion();
  return values;
}

void SayNotRegistered(const std::string& word) {
  StdUI().Say(T("{{.Skyloft}}: '{{.InvalidCommand}}' is not a registered command. See '{{.HelpCommand}}'.\n",
                {{"Skyloft", "skyloft"}, {"InvalidCommand", word}, {"HelpCommand", CommandColor("skyloft zt help")}}));
}

void SayUseDocker(const std::string& word) {
  StdUI().Say(T("{{.Skyloft}}: '{{.InvalidCommand}}' is not a registered command. \n"
                "Use 'docker {{.DockerCommand}}' instead, see 'docker {{.DockerCommand}} --help'\n",
                {{"Skyloft", "skyloft"}, {"InvalidCommand", word}, {"DockerCommand", word}}));
}

// The service refuses privileged containers; say so before anything is sent.
void RefusePrivileged(const Args& list, std::size_t from) {
  for (std::size_t i = from; i < list.size(); ++i) {
    const std::string& arg = list[i];
    if (arg == kPrivilegedFlag || (arg.starts_with(kPrivilegedFlag) && arg[kPrivilegedFlag.size()] == '=')) {
      const TemplateValues flag{{"Flag", std::string(kPrivilegedFlag)}};
      StdUI().Warn(T("The '{{.Flag}}' flag is not supported by Zanthe Containers.", flag));
      StdUI().Failed(T("Please reissue the command without making use of the '{{.Flag}}' flag.", flag));
    }
  }
}

void Dispatch(MultiCmd& cmd, const CommandLine& line, const RunValues& values) {
  const Args& all = line.list;
  if (const auto* route = FindRoute(line)) {
    if (route->privilegedFrom != kNoPrivilegedCheck) RefusePrivileged(all, route->privilegedFrom);
    if (all.size() < route->minArgs || all.size() > route->maxArgs) FailedWithUsage(getUsageForCommand(line.word));
    const Args rest(all.begin() + 1, all.end());
    route->call(cmd, values, all, rest);
  } else if (InList(supported_docker_cmds, all[0])) {
    cmd.ZtDocker(values.spaceId, DockerArgs(all));
  } else {
    // A mistyped or docker-only word runs nothing; status 1 lets a script tell it from success.
    if (InList(not_supported_docker_cmds, all[0])) {
      SayUseDocker(line.word);
    } else {
      SayNotRegistered(line.word);
    }
    throw ExitRequest(1);
  }
}

void RunCommand(MultiCmd& cmd, std::shared_ptr<PluginContext> context, Args args) {
  ApplyVerboseSwitch(args);
  SetLogger(NewLogger(context->Trace()));

  CommandLine line = SplitCommandWord(std::move(args));
  if (line.word == "help") {
    RunHelp(line.list);
    return;
  }

  PanicOnNoEndpoint(*context, StdUI(), [] {
    return T("No API endpoint set. Use '{{.Command}}' to set an endpoint.\n", {{"Command", GetCommandPrompt("api")}});
  });
  PanicOnNotLoggedIn(*context, StdUI(), [] {
    return T("Not logged in. Use '{{.Command}}' to log in.\n", {{"Command", GetCommandPrompt("login")}});
  });

  RunValues values = DeriveRunValues(*context);
  cmd.ccsHost = ReplaceHostLabel(values.cfApi, "api", "containers-api");
  cmd.context = std::move(context);
  header = {{"X-Auth-Token", values.tok}, {"X-Auth-Project-Id", values.spaceId}};
  SetRunHttpTimeout(cmd.context->HTTPTimeout());

  Dispatch(cmd, line, values);
}

}  // namespace

std::string ReplaceHostLabel(std::string_view address, std::string_view label, std::string_view replacement) {
  const std::string from = "://" + std::string(label) + ".";
  std::string result(address);
  if (std::size_t at = result.find(from); at != std::string::npos) {
    result.replace(at, from.size(), "://" + std::string(replacement) + ".");
  }
  return result;
}

void MultiCmd::Run(std::shared_ptr<PluginContext> context, const Args& args) {
  try {
    RunCommand(*this, std::move(context), args);
  } catch (const ExitRequest&) {
    throw;
  } catch (const Abort& abort) {
    EndForAbort(abort.text());
  } catch (const std::exception& fault) {
    EndForAbort(fault.what());
  } catch (...) {
    throw ExitRequest(1);
  }
  (void)CloseLogger();  // only a file logger has anything to close
}

}  // namespace zt

// MultiCmd::Run: the plug-in's side of a command run. It turns every ending into an exit status,
// normalises the command line, routes it through the command table, checks endpoint and login for
// the commands that need them, derives the run context and calls the command's handler.
#include "containers-plugin/dispatch.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "containers-plugin/command_table.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/help.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/json_output.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/request/request_client.h"
#include "containers-plugin/run_context.h"
#include "containers-plugin/usage.h"
#include "containers-plugin/plugin_folders.h"
#include "platform/environment.h"
#include "platform/text_stream.h"
#include "sdk/common/ending.h"
#include "sdk/plugin/guards.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/logger.h"

namespace zt {

namespace {

constexpr std::string_view kPrivilegedFlag = "--privileged";
constexpr std::size_t kTokenTypeLength = 7;  // "bearer" and the blank after it

// The command line after the verbose switch and the split of a compound word.
struct CommandLine {
  std::string word;  // the first argument as typed, for messages and usage lookups
  Args list;
};

bool InList(const auto& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// group-create becomes group and create; the typed word stays for messages and usages.
CommandLine SplitCommandWord(Args args) {
  if (args.empty()) return {std::string(HelpCommand().name), {}};
  std::string word = args[0];
  if (std::size_t dash = word.find('-'); dash != std::string::npos) {
    args[0] = word.substr(0, dash);
    args.insert(args.begin() + 1, word.substr(dash + 1));
  }
  return {std::move(word), std::move(args)};
}

// -v or --verbose as the second argument switches tracing on for the whole process, child
// processes included, and for this run's own request trace; but not for a command that has a -v
// of its own (docker's words, group-create's volume): there it stays the command's.
bool TakeVerboseSwitch(std::span<const CommandRow> rows, Args& args) {
  if (args.size() < 2 || (args[1] != "-v" && args[1] != "--verbose")) return false;
  const CommandLine line = SplitCommandWord(args);
  const CommandRow* row = RouteCommand(rows, line.word, line.list);
  if (row != nullptr && (row->docker || DefinesOption(*row, "v"))) return false;
  args.erase(args.begin() + 1);
  return true;
}

// Whether the switch was given.
bool ApplyVerboseSwitch(std::span<const CommandRow> rows, Args& args) {
  if (!TakeVerboseSwitch(rows, args)) return false;
  platform::SetEnv("SKYLOFT_TRACE", "true");
  debugValue = true;  // for DebugLog; the run's own requests follow run.debug
  return true;
}

bool IsHelpWord(std::string_view arg) { return arg == "-h" || arg == "-help" || arg == "--help"; }

std::string WithoutTokenType(const std::string& accessToken) {
  return accessToken.size() < kTokenTypeLength ? std::string() : accessToken.substr(kTokenTypeLength);
}

// The values every handler of the run needs, derived once from the context.
void DeriveRunValues(RunContext& run) {
  PluginContext& context = *run.context;
  run.cfApi = WithoutUserInfo(context.APIEndpoint());  // a password in the target is never shown or used
  // An endpoint registered over plain http is still reached over https.
  constexpr std::string_view kPlainApi = "http://api";
  if (run.cfApi.starts_with(kPlainApi)) run.cfApi = "https://api" + run.cfApi.substr(kPlainApi.size());
  run.ccsHost = ReplaceHostLabel(run.cfApi, "api", "containers-api");
  run.tok = WithoutTokenType(context.AccessToken());
  run.email = context.Username();
  Organization org = context.CurrentOrg();
  run.orgId = org.guid;
  run.orgName = org.name;
  Space space = context.CurrentSpace();
  run.spaceId = space.guid;
  run.spaceName = space.name;
  run.apiVersion = context.APIVersion();
  run.headers = {{"X-Auth-Token", run.tok}, {"X-Auth-Project-Id", run.spaceId}};
  run.httpTimeout = context.HTTPTimeout();
}

void SayUseDocker(const std::string& word) {
  StdUI().Say(
      T("{{.Skyloft}}: '{{.InvalidCommand}}' is not a registered command. \n"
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

// The usage failure of the command line: the row's own usage when its name was typed, else
// (a two-word form) whatever the typed first word names.
[[noreturn]] void FailWithTypedUsage(const CommandRow& row, const CommandLine& line) {
  FailedWithUsage(line.word == row.name ? UsageOf(row) : GetUsageForCommand(line.word), StdUI());
}

// The arguments a handler receives start with the last word of its command's name.
Args HandlerArgs(const CommandRow& row, const Args& list) {
  if (row.name.find('-') == std::string_view::npos || list.empty()) return list;
  return Args(list.begin() + 1, list.end());
}

// What a help request asks for; the command line is not run.
enum class HelpRequest { kNone, kOverview, kVersion, kCommand };

// -h, -help or --help right after one of the plug-in's own command words asks for that
// command's help (docker's words pass it on: docker answers); alone, for the overview.
HelpRequest HelpRequestOf(std::span<const CommandRow> rows, const Args& args, const CommandRow*& row) {
  row = nullptr;
  if (args.empty()) return HelpRequest::kNone;
  if (args.size() == 1 && IsHelpWord(args[0])) return HelpRequest::kOverview;
  if (args.size() == 1 && args[0] == "--version") return HelpRequest::kVersion;
  const CommandLine line = SplitCommandWord(args);
  row = RouteCommand(rows, line.word, line.list);
  if (row == nullptr || row->docker) return HelpRequest::kNone;
  const Args handlerArgs = HandlerArgs(*row, line.list);
  return handlerArgs.size() >= 2 && IsHelpWord(handlerArgs[1]) ? HelpRequest::kCommand : HelpRequest::kNone;
}

// Answers a help request on standard output; nothing else happens: no login is needed, nothing
// is sent and no file is written.
void AnswerHelpRequest(HelpRequest request, const CommandRow* row, std::shared_ptr<PluginContext> context, UI& ui) {
  switch (request) {
    case HelpRequest::kOverview: {
      RunContext run{ui};
      run.context = std::move(context);
      run.command = &HelpCommand();
      Help(run, {std::string(HelpCommand().name)});
      break;
    }
    case HelpRequest::kVersion:
      ui.Say(PluginVersion());
      break;
    case HelpRequest::kCommand:
      ui.Say(CommandHelp(*row));
      break;
    case HelpRequest::kNone:
      break;
  }
}

// `said` is where the text before the command's own output goes (a login guard's hint).
void RunCommand(std::span<const CommandRow> rows, std::shared_ptr<PluginContext> context, Args args, UI& said) {
  const bool verbose = ApplyVerboseSwitch(rows, args);

  const CommandRow* helpRow = nullptr;
  if (HelpRequest request = HelpRequestOf(rows, args, helpRow); request != HelpRequest::kNone) {
    AnswerHelpRequest(request, helpRow, std::move(context), StdUI());
    return;
  }

  const CommandLine line = SplitCommandWord(std::move(args));
  const CommandRow* row = RouteCommand(rows, line.word, line.list);
  // Help reads no configuration: a broken file does not keep it from being shown.
  if (row != &HelpCommand()) SetLogger(NewLogger(context->Trace()));
  RunContext run{StdUI()};
  run.context = std::move(context);
  run.command = row;
  run.devMode = icDev;
  run.debug = verbose || debugValue;
  if (row == nullptr || row->needsLogin) {
    RequireAPIEndpoint(*run.context, said, [] {
      return T("No API endpoint set. Use '{{.Command}}' to set an endpoint.\n", {{"Command", GetCommandPrompt("api")}});
    });
    RequireLogin(*run.context, said, [] {
      return T("Not logged in. Use '{{.Command}}' to log in.\n", {{"Command", GetCommandPrompt("login")}});
    });
    DeriveRunValues(run);
  }

  if (row == nullptr) {
    // A mistyped or docker-only word runs nothing; status 1 lets a script tell it from success.
    if (InList(DockerOnlyWords(), line.list[0])) {
      SayUseDocker(line.word);
    } else {
      SayNotRegistered(line.word, StdUI());
    }
    throw QuietEnd();
  }
  if (row->privilegedFrom != kNoLimit) RefusePrivileged(line.list, row->privilegedFrom);
  const Args handlerArgs = HandlerArgs(*row, line.list);
  // The handler's arguments start with the last word of the command's name; the rest are operands.
  const std::size_t operands = handlerArgs.size() - 1;
  if (operands < row->minOperands || operands > row->maxOperands) FailWithTypedUsage(*row, line);
  row->handler(run, handlerArgs);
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

bool IsHelpRequest(std::span<const CommandRow> rows, Args args) {
  (void)TakeVerboseSwitch(rows, args);
  const CommandRow* row = nullptr;
  return HelpRequestOf(rows, args, row) != HelpRequest::kNone;
}

bool StartsFromLoginState(std::span<const CommandRow> rows, const Args& args) {
  if (args.empty()) return false;  // runs help
  const CommandLine line = SplitCommandWord(args);
  const CommandRow* row = RouteCommand(rows, line.word, line.list);
  return (row == nullptr || row->needsLogin) && !IsHelpRequest(rows, args);
}

PluginMetadata MultiCmd::GetMetadata() { return BuildPluginMetadata(); }

void MultiCmd::Run(std::shared_ptr<PluginContext> context, const Args& args) {
  RunCommandLine(Commands(), std::move(context), args);
}

void RunCommandLine(std::span<const CommandRow> rows, std::shared_ptr<PluginContext> context, const Args& args) {
  // In JSON mode standard output carries JSON alone: what is said before the command takes over,
  // and a failure's text, go to standard error.
  ScriptUI scriptUI(StdUI(), platform::StandardError());
  UI& said = AsksForJson(args) ? static_cast<UI&>(scriptUI) : StdUI();
  try {
    RunCommand(rows, std::move(context), args, said);
  } catch (...) {
    // A failure's text is said where the command's other texts go.
    throw Exit(EndingStatus(std::current_exception(), [&said](std::string_view text) { said.Say(text); }));
  }
  (void)CloseLogger();  // only a file logger has anything to close
}

}  // namespace zt

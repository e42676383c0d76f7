// MultiCmd::Run: the plug-in's side of a command run. It turns every ending into an exit status,
// normalises the command line, routes it through the command table, checks endpoint and login for
// the commands that need them, derives the run context and calls the command's handler.
#include "containers-plugin/cli/dispatch.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "containers-plugin/cli/command_table.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/cli/help.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/state/module_state.h"
#include "containers-plugin/cli/multi_cmd.h"
#include "containers-plugin/request/request_client.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/state/startup_flags.h"
#include "containers-plugin/args/usage.h"
#include "containers-plugin/service/plugin_folders.h"
#include "platform/environment.h"
#include "platform/text_stream.h"
#include "sdk/common/ending.h"
#include "sdk/plugin/guards.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/start.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/logger.h"

namespace zt {

namespace {

constexpr std::string_view kPrivilegedFlag = "--privileged";
constexpr std::size_t kTokenTypeLength = 7;  // "bearer" and the blank after it

bool InList(const auto& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool IsHelpWord(std::string_view arg) { return arg == "-h" || arg == "-help" || arg == "--help"; }

bool IsOptionWord(std::string_view word) { return word.size() >= 2 && word[0] == '-'; }

// group-create becomes group and create; the typed word stays for messages and usages.
void SplitCommandWord(Args args, CommandLine& line) {
  if (args.empty()) {
    line.word = std::string(HelpCommand().name);
    line.list.clear();
    return;
  }
  line.word = args[0];
  if (std::size_t dash = line.word.find('-'); dash != std::string::npos) {
    args[0] = line.word.substr(0, dash);
    args.insert(args.begin() + 1, line.word.substr(dash + 1));
  }
  line.list = std::move(args);
}

// The words of the command's own, as far as the command reads them: up to "--" and, for
// group-create, up to its image (what follows is the container's command). The value of an option
// is the option's, not an operand, so an image is found after it.
Args OwnWords(const CommandRow& row, std::span<const std::string> words) {
  const std::unique_ptr<DeclaredOptions> declared = row.options != nullptr ? row.options() : nullptr;
  bool valueNext = false;
  std::size_t pos = 0;
  for (; pos < words.size(); ++pos) {
    const std::string& word = words[pos];
    if (valueNext) {
      valueNext = false;
    } else if (word == "--") {
      break;
    } else if (IsOptionWord(word)) {
      valueNext = declared != nullptr && declared->Flags().TakesNextWord(words, pos);
    } else if (row.commandAfterFirstOperand) {
      break;
    }
  }
  return {words.begin(), words.begin() + static_cast<std::ptrdiff_t>(pos)};
}

// The words after the command's name in the routed list: a handler's arguments start with the
// last word of its command's name.
Args WordsAfterName(const CommandRow& row, const Args& list) {
  const std::size_t nameWords = row.name.find('-') == std::string_view::npos ? 1 : 2;
  return list.size() <= nameWords ? Args() : Args(list.begin() + static_cast<std::ptrdiff_t>(nameWords), list.end());
}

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
  // The endpoint's port is the API endpoint's own: the containers service listens on its own port,
  // which the request adds. In developer mode the endpoint's address is the service's, port and all.
  run.ccsHost = ReplaceHostLabel(run.devMode ? run.cfApi : SchemeAndHost(run.cfApi), "api", "containers-api");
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

void SayUseDocker(const std::string& word, UI& ui) {
  ui.Say(
      T("{{.Skyloft}}: '{{.InvalidCommand}}' is not a registered command. \n"
        "Use 'docker {{.DockerCommand}}' instead, see 'docker {{.DockerCommand}} --help'\n",
        {{"Skyloft", "skyloft"}, {"InvalidCommand", word}, {"DockerCommand", word}}));
}

// The service refuses privileged containers; say so before anything is sent.
void RefusePrivileged(const Args& list, std::size_t from, UI& ui) {
  for (std::size_t i = from; i < list.size(); ++i) {
    const std::string& arg = list[i];
    if (arg == kPrivilegedFlag || (arg.starts_with(kPrivilegedFlag) && arg[kPrivilegedFlag.size()] == '=')) {
      const TemplateValues flag{{"Flag", std::string(kPrivilegedFlag)}};
      ui.Warn(T("The '{{.Flag}}' flag is not supported by Zanthe Containers.", flag));
      ui.Failed(T("Please reissue the command without making use of the '{{.Flag}}' flag.", flag));
    }
  }
}

// Parses the words after the command's name once, with the options its row declares, into the
// run: the values, the operands and whether --format asked for JSON. A parse error ends the
// command (status 2, standard error).
void ParseCommandWords(const CommandLine& line, RunContext& run) {
  const CommandRow& row = *line.row;
  if (row.options == nullptr) {
    run.operands = line.words;
    return;
  }
  run.options = row.options();
  FlagSet& flags = run.options->Flags();
  run.operands = flags.Parse(line.words);
  if (flags.Defines("format")) run.json = JsonRequested(flags.TextOf("format"), flags);
}

// Answers a help request on standard output; nothing else happens: no login is needed, nothing
// is sent and no file is written.
void AnswerHelpRequest(const CommandLine& line, std::shared_ptr<PluginContext> context, UI& ui) {
  switch (line.help) {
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
      ui.Say(CommandHelp(*line.row));
      break;
    case HelpRequest::kNone:
      break;
  }
}

// Whether the run is in JSON mode, decided once for everything it says: a command of the plug-in's
// own whose words ask for JSON with its --format, or a word that names no command asked for it
// (its message then goes to standard error). A docker word's --format is docker's.
bool RunsInJsonMode(const CommandLine& line) {
  if (line.row == nullptr) return AsksForJson(line.list);
  if (line.row->docker || !DefinesOption(*line.row, "format")) return false;
  // group-create's words after its image are the container's command, --format among them.
  return AsksForJson(OwnWords(*line.row, line.words));
}

void RunCommand(const CommandLine& line, std::shared_ptr<PluginContext> context, UI& ui) {
  if (line.verbose) {
    // Tracing for the whole process, child processes included, and for this run's requests.
    platform::SetEnv("SKYLOFT_TRACE", "true");
    debugValue = true;  // for DebugLog
  }
  // Help reads no configuration: a broken file does not keep it from being shown.
  if (AsksForHelpOnly(line)) {
    if (line.help != HelpRequest::kNone) return AnswerHelpRequest(line, std::move(context), StdUI());
  } else {
    SetLogger(NewLogger(context->Trace()));
  }

  const CommandRow* row = line.row;
  RunContext run{ui};
  run.context = std::move(context);
  run.command = row;
  run.devMode = GetDevValue();  // read once: a process runs one command
  run.debug = line.verbose || debugValue;
  if (row == nullptr || row->needsLogin) {
    RequireAPIEndpoint(*run.context, ui, [] {
      return T("No API endpoint set. Use '{{.Command}}' to set an endpoint.\n", {{"Command", GetCommandPrompt("api")}});
    });
    RequireLogin(*run.context, ui, [] {
      return T("Not logged in. Use '{{.Command}}' to log in.\n", {{"Command", GetCommandPrompt("login")}});
    });
    // Every request names the targeted space by its id; without one the service would only answer
    // that its headers are missing. (A space without a name is still one: info leaves its row out.)
    // A word that names no command sends nothing, so it needs no space.
    if (row != nullptr && run.context->CurrentSpace().guid.empty()) {
      ui.Say(T("No space targeted. Use '{{.Command}}' to target a space.\n",
               {{"Command", GetCommandPrompt("target -s SPACE")}}));
      throw QuietEnd();
    }
    DeriveRunValues(run);
  }

  if (row == nullptr) {
    // A mistyped or docker-only word runs nothing; status 1 lets a script tell it from success.
    if (InList(DockerOnlyWords(), line.list[0])) {
      SayUseDocker(line.word, ui);
    } else {
      SayNotRegistered(line.word, ui);
    }
    throw QuietEnd();
  }
  if (row->privilegedFrom != kNoLimit) RefusePrivileged(line.list, row->privilegedFrom, ui);
  ParseCommandWords(line, run);
  // The usage failure of the typed word: the row's own usage when its name was typed, else (a
  // two-word form) whatever the typed first word names. --format json written among the operands
  // asked for JSON that the command would not give.
  const std::size_t operands = run.operands.size();
  if (operands < row->minOperands || operands > row->maxOperands || run.json != line.json) {
    FailedWithUsage(line.word == row->name ? UsageOf(*row) : GetUsageForCommand(line.word), ui,
                    OptionsFirstLine(*row, line.words));
  }
  if (row->commandAfterFirstOperand) WarnOptionsInTheCommand(*row, run.operands, ui);
  // The handler's arguments start with the last word of the command's name.
  Args handlerArgs;
  if (!line.list.empty()) handlerArgs.push_back(line.list[row->name.find('-') == std::string_view::npos ? 0 : 1]);
  handlerArgs.insert(handlerArgs.end(), line.words.begin(), line.words.end());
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

CommandLine ReadCommandLine(std::span<const CommandRow> rows, const Args& args) {
  CommandLine line;
  if (args.size() == 1 && IsHelpWord(args[0])) {
    line.help = HelpRequest::kOverview;
    return line;
  }
  if (args.size() == 1 && args[0] == "--version") {
    line.help = HelpRequest::kVersion;
    return line;
  }
  // -v or --verbose as the second argument is the verbose switch, taken out before routing; but
  // a command with a -v of its own (docker's words, group-create's volume) keeps it.
  line.verbose = args.size() >= 2 && (args[1] == "-v" || args[1] == "--verbose");
  Args routed = args;
  if (line.verbose) routed.erase(routed.begin() + 1);
  SplitCommandWord(routed, line);
  line.row = RouteCommand(rows, line.word, line.list);
  if (line.verbose && line.row != nullptr && (line.row->docker || DefinesOption(*line.row, "v"))) {
    line.verbose = false;
    SplitCommandWord(args, line);
  }
  if (line.row == nullptr) {
    line.json = RunsInJsonMode(line);
    return line;
  }
  line.words = WordsAfterName(*line.row, line.list);
  line.json = RunsInJsonMode(line);
  // A help request among the command's own words is answered wherever it is written: it never
  // acts. Docker's words pass it on to docker.
  if (!line.row->docker) {
    const Args own = OwnWords(*line.row, line.words);
    if (std::any_of(own.begin(), own.end(), IsHelpWord)) line.help = HelpRequest::kCommand;
  }
  return line;
}

bool AsksForHelpOnly(const CommandLine& line) {
  return line.help != HelpRequest::kNone || line.list.empty() || line.row == &HelpCommand();
}

bool StartsFromLoginState(const CommandLine& line) {
  if (line.help != HelpRequest::kNone || line.list.empty()) return false;  // help, or an empty line: help
  return line.row == nullptr || line.row->needsLogin;
}

PluginMetadata MultiCmd::GetMetadata() { return BuildPluginMetadata(); }

void MultiCmd::Run(std::shared_ptr<PluginContext> context, const Args& args) {
  if (line_) return RunCommandLine(*line_, std::move(context));
  RunCommandLine(Commands(), std::move(context), args);
}

void RunCommandLine(std::span<const CommandRow> rows, std::shared_ptr<PluginContext> context, const Args& args) {
  RunCommandLine(ReadCommandLine(rows, args), std::move(context));
}

void RunCommandLine(const CommandLine& line, std::shared_ptr<PluginContext> context) {
  // The login state is read before the command starts: a broken configuration file ends the run
  // there, on standard error, with the status of a configuration error.
  if (StartsFromLoginState(line)) {
    try {
      (void)context->APIEndpoint();  // the first query reads the whole file
    } catch (const Failure& failure) {
      throw Failure(failure.Text(), kConfigurationErrorStatus);
    }
  }
  // The run's one UI: in JSON mode standard output carries JSON alone, and everything else the
  // run says, a failure's text included, goes to standard error.
  ScriptUI scriptUI(StdUI(), platform::StandardError());
  UI& ui = line.json ? static_cast<UI&>(scriptUI) : StdUI();
  try {
    RunCommand(line, std::move(context), ui);
  } catch (...) {
    throw Exit(EndingStatus(std::current_exception(), [&ui](std::string_view text) { ui.Say(text); }));
  }
  (void)CloseLogger();  // only a file logger has anything to close
}

}  // namespace zt

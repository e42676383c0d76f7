// A command run from the command line to the handler: the recovery that turns every way a
// command ends into an exit status, the verbose switch, the routing through the command table,
// the endpoint and login guards and the run context.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "containers-plugin/cli/command_table.h"

namespace zt {

class PluginContext;

// What a help request asks for; such a command line is answered, not run.
enum class HelpRequest { kNone, kOverview, kVersion, kCommand };

// A command line as the dispatcher reads it, once per run: the verbose switch taken out, the
// compound word split, the row it routes to and whether it only asks for help.
struct CommandLine {
  std::string word;                 // the first argument as typed, for messages and usage lookups
  Args list;                        // the arguments, the typed word split at its first dash
  const CommandRow* row = nullptr;  // none: a word that names no command
  Args words;                       // the words after the command's name (after group and create for group-create)
  // -h, -help or --help among the words of one of the plug-in's own commands (before "--", and
  // before group-create's image) asks for its help; alone, for the overview; --version alone.
  HelpRequest help = HelpRequest::kNone;
  bool verbose = false;  // -v or --verbose was the second argument
  // JSON mode: the command's --format asks for JSON (a word that names no command: the line
  // asks for it). The run's UI then keeps standard output for JSON.
  bool json = false;
};

// Reads a command line (the host's arguments) with the rows of a command table.
CommandLine ReadCommandLine(std::span<const CommandRow> rows, const Args& args);

// Whether the command line only asks for help (the overview, a command's help, the version, or
// the help command): it is answered whatever the configuration holds.
bool AsksForHelpOnly(const CommandLine& line);

// Whether the command line starts from the login state: not when it is empty (it runs help), runs
// a command that needs no login (row.needsLogin) or only asks for help.
bool StartsFromLoginState(const CommandLine& line);

// Runs one command line (the host's arguments) with the rows of a command table: MultiCmd::Run
// gives the plug-in's own, tests a copy with handlers of their own. A line that uses the login
// state reads it first: a broken configuration file ends the run with a Failure of status
// kConfigurationErrorStatus. Returns when the handler returns; every other ending
// (sdk/common/ending.h) becomes an Exit with its status, a failure's text said through the run's UI.
void RunCommandLine(std::span<const CommandRow> rows, std::shared_ptr<PluginContext> context, const Args& args);
// The same, for a command line read already.
void RunCommandLine(const CommandLine& line, std::shared_ptr<PluginContext> context);

// The address with its first "://<label>." turned into "://<replacement>." (unchanged when it has
// none): the containers API host and the registry host sit beside the API host this way.
std::string ReplaceHostLabel(std::string_view address, std::string_view label, std::string_view replacement);

}  // namespace zt

// A command run from the command line to the handler: the recovery that turns every way a
// command ends into an exit status, the verbose switch, the routing through the command table,
// the endpoint and login guards and the run context.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "containers-plugin/command_table.h"

namespace zt {

class PluginContext;

// Runs one command line (the host's arguments) with the rows of a command table: MultiCmd::Run
// gives the plug-in's own, tests a copy with handlers of their own. Returns when the handler
// returns; every other ending (sdk/common/ending.h) becomes an Exit with its status, a failure's
// text said through the standard UI.
void RunCommandLine(std::span<const CommandRow> rows, std::shared_ptr<PluginContext> context, const Args& args);

// Whether the command line only asks for help or the version (-h, -help, --help after one of the
// plug-in's own command words or alone, --version alone): such a run needs no login state.
bool IsHelpRequest(std::span<const CommandRow> rows, Args args);

// Whether the command line starts from the login state: not when it is empty (it runs help), runs
// a command that needs no login (row.needsLogin) or only asks for help (IsHelpRequest).
bool StartsFromLoginState(std::span<const CommandRow> rows, const Args& args);

// The address with its first "://<label>." turned into "://<replacement>." (unchanged when it has
// none): the containers API host and the registry host sit beside the API host this way.
std::string ReplaceHostLabel(std::string_view address, std::string_view label, std::string_view replacement);

}  // namespace zt

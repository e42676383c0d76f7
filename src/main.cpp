// Process entry: start-up in one explicit order, then the host protocol. Every way a command ends
// (sdk/common/ending.h) becomes the process's exit status through EndingStatus.
#include <cerrno>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "containers-plugin/cli/command_table.h"
#include "containers-plugin/cli/dispatch.h"
#include "containers-plugin/cli/help.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/i18n/startup.h"
#include "containers-plugin/state/module_state.h"
#include "containers-plugin/cli/multi_cmd.h"
#include "platform/descriptors.h"
#include "platform/home_dir.h"
#include "platform/program_arguments.h"
#include "platform/text_stream.h"
#include "sdk/common/ending.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/plugin/start.h"
#include "sdk/terminal/startup.h"
#include "sdk/trace/logger.h"

namespace {

// A message for the user on standard error, after everything standard output still holds.
void SayOnStandardError(std::string_view text) {
  zt::platform::StandardOutput().Flush();
  zt::platform::TextWriter& err = zt::platform::StandardError();
  err << text << '\n';
  err.Flush();
}

// Every process runs this, the metadata request included. The order matters: the terminal writes
// through the trace logger, and the locale is read from the host configuration in the scratch
// folder's home. The help overview, which needs both the locale and the colour decision, is built
// when help first shows it.
void StartUp(bool helpOnly) {
  zt::platform::ReopenClosedStandardDescriptors();  // before anything opens a file
  zt::platform::RaiseOpenFileLimit();               // a batch of requests needs descriptors: take what is allowed
  zt::InitTrace();
  zt::InitTerminal();
  // Every folder of the plug-in and of the host lies below the home folders: a relative one would
  // put them below the working folder, so nothing is read or made before it is refused. Help and
  // the version need none of them.
  if (auto home = zt::CheckHomeFolders(); !home && !helpOnly) {
    throw zt::Failure("Configuration error: " + home.error().message, zt::kConfigurationErrorStatus);
  }
  zt::InitSkyloftTmpDir();
  zt::InitTranslation();
  zt::InitModuleState();
}

int Main(int argc, char** argv) {
  try {
    const std::vector<std::string> args = zt::platform::ProgramArguments(argc, argv);
    // The command line is read once, here; the plug-in object runs what was read.
    zt::CommandLine line = zt::ReadCommandLine(zt::Commands(), {args.begin() + (args.empty() ? 0 : 1), args.end()});
    // Help and the version are answered whatever the home folders and configuration files hold.
    StartUp(zt::AsksForHelpOnly(line));
    const bool startsFromLoginState = zt::StartsFromLoginState(line);
    zt::MultiCmd plugin(std::move(line));
    zt::Start(plugin, args, startsFromLoginState);
    return 0;
  } catch (...) {
    // A command run has turned its own endings into an Exit already; any failure still to show
    // comes from outside one, where standard output belongs to the host protocol.
    return zt::EndingStatus(std::current_exception(), SayOnStandardError);
  }
}

// A command whose output was lost did not do what it was asked: a listing sent to a full disk
// is no success. A closed pipe is the reader's choice (`zt groups | head -1`) and stays quiet.
int WithOutputChecked(int status) {
  zt::platform::FlushStandardWriters();
  const int error = zt::platform::StandardOutputWriteError();
  if (error == 0 || error == EPIPE) return status;
  zt::platform::TextWriter& err = zt::platform::StandardError();
  err << zt::T("write error: {{.Reason}}", {{"Reason", std::generic_category().message(error)}}) << '\n';
  err.Flush();
  return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) { return WithOutputChecked(Main(argc, argv)); }

// Process entry: start-up in one explicit order, then the host protocol. Every way a command ends
// (sdk/common/ending.h) becomes the process's exit status through EndingStatus.
#include <cerrno>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "containers-plugin/command_table.h"
#include "containers-plugin/dispatch.h"
#include "containers-plugin/help.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/i18n/startup.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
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
void StartUp() {
  zt::platform::RaiseOpenFileLimit();  // a batch of requests needs descriptors: take what is allowed
  zt::InitTrace();
  zt::InitTerminal();
  // Every folder of the plug-in and of the host lies below the home folder: a relative HOME would
  // put them below the working folder, so nothing is read or made before it is refused.
  if (auto home = zt::platform::CheckUserHomeDir(); !home) {
    throw zt::Failure("Configuration error: " + home.error().message, zt::kConfigurationErrorStatus);
  }
  zt::InitSkyloftTmpDir();
  zt::InitTranslation();
  zt::InitModuleState();
}

// Help shows the plug-in's own texts only: a run of it, or a help request of any command, needs
// nothing from the login state, and a broken Cloud Foundry file does not stop it. Every other
// command starts from that state.
bool CommandUsesLoginState(const std::vector<std::string>& commandArgs) {
  return zt::StartsFromLoginState(zt::Commands(), commandArgs);
}

int Main(int argc, char** argv) {
  try {
    StartUp();
    zt::MultiCmd plugin;
    zt::Start(plugin, zt::platform::ProgramArguments(argc, argv), CommandUsesLoginState);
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

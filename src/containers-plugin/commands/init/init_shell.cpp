// init: how to use docker with the service afterwards; the shell lines themselves and the wrapper
// script are the platform's (init_shell_posix.cpp, init_shell_win32.cpp).
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "containers-plugin/commands/init/init_steps.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/service/command_failure.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace zt {

// Prints the two ways of using docker with the service, as plain text on the UI; it sets no
// variable and runs nothing. Option 1 goes through the plug-in's own command, so it needs neither
// argument. Option 2 needs both: endpoint and certDir go unchanged to SayShellBlocks, which each
// platform implements for its own shells.
void SayUsageInstructions(const DockerEndpoint& endpoint, const std::string& certDir, UI& ui) {
  ui.Say(T("\nYou can choose from two ways to use the Docker CLI with Zanthe Containers:\n"));
  ui.Say(
      T("\nOption 1: This option allows you to use '{{.Command}}' for managing containers on Zanthe Containers "
        "while still using the Docker CLI directly to manage your local Docker host.\n\tUse this Cloud Foundry "
        "Zanthe Containers plug-in without affecting the local Docker environment:\n",
        {{"Command", CommandColor("skyloft zt")}}));
  // The command lines stay outside T, so a translation can change the heading but not what the
  // user types.
  ui.Writer() << T("\n\tExample Usage:") << fmt::format("\n\t{} ps", "skyloft zt")
              << fmt::format("\n\t{} images\n", "skyloft zt");
  ui.Writer().Flush();
  ui.Say(
      T("\nOption 2: Use the Docker CLI directly. In this shell, override the local Docker environment to "
        "connect to Zanthe Containers by setting these variables. Copy and paste the following commands:\n\tNote: "
        "Only Docker commands followed by (Docker) are supported with this option."));
  // Must come between the Option 2 text, which announces commands to copy, and the docker
  // examples, which work against the service only once those variables are set.
  SayShellBlocks(endpoint, certDir, ui);
  ui.Writer() << T("\n\tExample Usage:") << "\n\tdocker ps"
              << "\n\tdocker images\n"
              << "\n";
  ui.Writer().Flush();
}

}  // namespace zt

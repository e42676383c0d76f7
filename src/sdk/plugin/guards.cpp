#include "sdk/plugin/guards.h"

#include "containers-plugin/i18n/i18n.h"
#include "sdk/common/abort.h"
#include "sdk/terminal/colors.h"

namespace zt {

std::string getCommandPrompt(const std::string& subCommand) { return CommandColor("skyloft " + subCommand); }

void PanicOnNoEndpoint(const configChecker& config, UI& ui) {
  if (config.HasAPIEndpoint()) return;
  ui.Say(T("No API endpoint set. Use '{{.Command}}' to set an endpoint.\n", {{"Command", getCommandPrompt("api")}}));
  PanicQuietly();
}

void PanicOnNotLoggedIn(const configChecker& config, UI& ui) {
  if (config.IsLoggedIn()) return;
  ui.Say(T("Not logged in. Use '{{.Command}}' to log in.\n", {{"Command", getCommandPrompt("login")}}));
  PanicQuietly();
}

}  // namespace zt

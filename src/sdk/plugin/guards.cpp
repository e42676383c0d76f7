#include "sdk/plugin/guards.h"

#include "sdk/common/abort.h"
#include "sdk/terminal/colors.h"

namespace zt {

std::string GetCommandPrompt(const std::string& subCommand) { return CommandColor("skyloft " + subCommand); }

void PanicOnNoEndpoint(const ConfigChecker& config, UI& ui, const GuardHint& hint) {
  if (config.HasAPIEndpoint()) return;
  ui.Say(hint());
  PanicQuietly();
}

void PanicOnNotLoggedIn(const ConfigChecker& config, UI& ui, const GuardHint& hint) {
  if (config.IsLoggedIn()) return;
  ui.Say(hint());
  PanicQuietly();
}

}  // namespace zt

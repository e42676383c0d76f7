/*
 * Each guard returns on success; on failure it shows the hint before throwing QuietEnd, so the
 * caller's code after the guard runs only when the check passed.
 */
#include "sdk/plugin/guards.h"

#include "base/ending.h"
#include "sdk/terminal/colors.h"

namespace zt {

std::string GetCommandPrompt(const std::string& subCommand) { return CommandColor("skyloft " + subCommand); }

void RequireAPIEndpoint(const ConfigChecker& config, UI& ui, const GuardHint& hint) {
  if (config.HasAPIEndpoint()) return;
  ui.Say(hint());
  throw QuietEnd();
}

void RequireLogin(const ConfigChecker& config, UI& ui, const GuardHint& hint) {
  if (config.IsLoggedIn()) return;
  ui.Say(hint());
  throw QuietEnd();
}

}  // namespace zt

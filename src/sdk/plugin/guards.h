// Guards that end a command early, with a hint, when no API endpoint is set or nobody is logged in.
#pragma once

#include <functional>
#include <string>

#include "sdk/configuration/config_helpers/config_checker.h"
#include "sdk/terminal/ui.h"

namespace zt {

// "skyloft <subCommand>" in the command colour.
std::string GetCommandPrompt(const std::string& subCommand);

// The text a guard says, written and translated by its caller; asked for only when the check fails,
// so that a command that passes does no translating for it.
using GuardHint = std::function<std::string()>;

// Each returns when the check passes; otherwise it says the hint (how to fix it) and ends the
// command quietly (zt::QuietEnd).
void RequireAPIEndpoint(const ConfigChecker& config, UI& ui, const GuardHint& hint);
void RequireLogin(const ConfigChecker& config, UI& ui, const GuardHint& hint);

}  // namespace zt

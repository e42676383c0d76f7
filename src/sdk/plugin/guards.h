// Guards that end a command early, with a hint, when no API endpoint is set or nobody is logged in.
#pragma once

#include <string>

#include "sdk/configuration/config_helpers/config_checker.h"
#include "sdk/terminal/ui.h"

namespace zt {

// "skyloft <subCommand>" in the command colour.
std::string getCommandPrompt(const std::string& subCommand);

// Each returns when the check passes; otherwise it says how to fix it and ends the command with
// the quiet abort.
void PanicOnNoEndpoint(const configChecker& config, UI& ui);
void PanicOnNotLoggedIn(const configChecker& config, UI& ui);

}  // namespace zt

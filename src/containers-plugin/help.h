// What the plug-in tells about its commands, all derived from the command table: the metadata
// document the host reads, the overview of all commands and the help command (commands/handlers.h).
#pragma once

#include <string>
#include <string_view>

#include "sdk/plugin/plugin.h"

namespace zt {

class UI;

// The plug-in's self-description with the catalogue entries, texts in the start-up locale.
// Built afresh on every call; MultiCmd::GetMetadata returns it.
PluginMetadata BuildPluginMetadata();

// The overview of all commands, built by InitHelpContent (at the latest by the first call of
// HelpContent, which must come after the locale and the colour decision are made).
const std::string& HelpContent();
void InitHelpContent();

// The answer through ui to a word that names no command: it is not registered, see the help.
void SayNotRegistered(std::string_view word, UI& ui);

}  // namespace zt

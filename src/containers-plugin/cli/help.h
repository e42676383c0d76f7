// What the plug-in tells about its commands, all derived from the command table: the metadata
// document the host reads, the overview of all commands and the help command (commands/handlers.h).
#pragma once

#include <string>
#include <string_view>

#include "sdk/plugin/plugin.h"

namespace zt {

class UI;
struct CommandRow;

// The plug-in's self-description with the catalogue entries, texts in the start-up locale.
// Built afresh on every call; MultiCmd::GetMetadata returns it.
PluginMetadata BuildPluginMetadata();

// The overview of all commands, built by InitHelpContent (at the latest by the first call of
// HelpContent, which must come after the locale and the colour decision are made).
const std::string& HelpContent();
void InitHelpContent();

// The answer through ui to a word that names no command: it is not registered, see the help;
// and the command the user probably meant, when one is close enough.
void SayNotRegistered(std::string_view word, UI& ui);
// The command a mistyped word most likely meant (within two edits, the closest, on a tie the
// first in the table); empty when none is close.
std::string_view MeantCommand(std::string_view word);

// The help of one command, as `help COMMAND` and COMMAND --help show it: its name and
// description, its usage, when it has options each option's forms, help text and note
// (option_notes.h), and its examples (help_examples.h).
std::string CommandHelp(const CommandRow& row);

// The plug-in's version as the metadata gives it, e.g. 1.0.0.
std::string PluginVersion();

}  // namespace zt

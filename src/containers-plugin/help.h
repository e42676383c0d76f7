// The command catalogue (what the host learns through the metadata request), the overview of all
// commands, and the help command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sdk/plugin/plugin.h"

namespace zt {

// The plug-in's self-description with the sixty catalogue entries, texts in the start-up locale.
// Built afresh on every call; MultiCmd::GetMetadata returns it.
PluginMetadata BuildPluginMetadata();

// Usage / description of the catalogue entry named exactly `name`; empty when there is none.
std::string getUsageForCommand(std::string_view name);
std::string getDescriptionForCommand(std::string_view name);

// The overview of all commands, built by InitHelpContent (at the latest by the first call of
// helpContent, which must come after the locale and the colour decision are made).
const std::string& helpContent();
void InitHelpContent();

// The help command. `args` is the command line starting with the word help (or empty):
// alone it prints the overview; with one word it shows that command's name, description and usage
// (status 1 through ExitRequest when the word is not a command); otherwise it is a usage failure.
void RunHelp(const std::vector<std::string>& args);

}  // namespace zt

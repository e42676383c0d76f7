// What the stand-in host takes from a plug-in's self-description: the names of the commands the
// plug-in offers in the namespace zt.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zt::host {

using CommandNames = std::vector<std::string>;

// The names of the commands of the namespace zt in the metadata document, or the message that
// says why the plug-in cannot serve zt (not JSON, or no namespace zt).
std::expected<CommandNames, std::string> ZtCommandsFromMetadata(std::string_view document);

// Whether the plug-in runs the word: it names it, or it offers the catch-all "*".
bool Offers(const CommandNames& names, std::string_view word);

}  // namespace zt::host

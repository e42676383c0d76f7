// The commands of the plug-in, described once. The metadata the host reads, the help overview,
// `help COMMAND`, the usage failures and the routing of a command line are all derived from
// kCommands; adding a command is one row here, its handler in commands/ and its catalogue texts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "containers-plugin/args/command_row.h"
#include "containers-plugin/state/run_context.h"

namespace zt {

// Every command in the order of the catalogue the host reads.
std::span<const CommandRow> Commands();
// Docker commands the service cannot serve; the user is pointed to docker itself.
std::span<const std::string_view> DockerOnlyWords();
// The names of the commands the help overview lists, in its order (help is not among them).
std::span<const std::string_view> OverviewOrder();
// The help command, which an empty command line runs.
const CommandRow& HelpCommand();

// The row named exactly `name` (case-sensitive), or nullptr.
const CommandRow* FindCommand(std::string_view name);

// The row a command line is routed to: the typed word itself when a row has that name;
// otherwise, for the line split at the first dash of the typed word, the first row whose main
// word is the first element and whose sub-word (if it has one) is the second. nullptr: none.
// Tests route through a table of their own.
const CommandRow* RouteCommand(std::span<const CommandRow> rows, std::string_view typed, const Args& line);

// The usage and description of the row named exactly `name`; empty when there is none.
std::string GetUsageForCommand(std::string_view name);
std::string GetDescriptionForCommand(std::string_view name);

}  // namespace zt

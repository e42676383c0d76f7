// The commands of the plug-in, described once. The metadata the host reads, the help overview,
// `help COMMAND`, the usage failures and the routing of a command line are all derived from
// kCommands; adding a command is one row here, its handler in commands/ and its catalogue texts.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "containers-plugin/args/flags.h"
#include "containers-plugin/state/run_context.h"

namespace zt {

// A handler receives the arguments from the last word of its command's name on: groups -q gives
// {groups, -q}; group-remove a b and group remove a b give {remove, a, b}.
using CommandHandler = void (*)(RunContext& run, const Args& args);

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// A line of a command's EXAMPLES block in its help (help_examples.h holds them).
struct CommandExample {
  std::string_view purpose;  // message ID: what the line does
  std::string_view line;     // the command line as typed, never translated
};

// What an option's help text leaves out, shown after it in the command's help: its default, unit
// or the form of its value (option_notes.h holds them).
struct OptionNote {
  std::string_view option;  // the long name, without dashes
  std::string (*text)();    // the translated note
};

struct CommandRow {
  std::string_view name;         // as typed, e.g. group-create
  std::string_view description;  // message ID of the catalogue; empty for the catch-all entry
  std::string_view usage;        // message ID, or shown as it stands when fixedUsage
  bool fixedUsage = false;
  // The overview's text where it differs from the description (the docker commands without
  // "(docker is required)"); empty: the overview shows the description. Which rows the overview
  // lists, and in which order, is OverviewOrder().
  std::string_view overviewDescription;
  bool docker = false;  // run by the local docker client: "(Docker)" in the overview
  // Bounds of the number of operands after the command's name, its options and "--" not counted
  // (group-create --name web img sh has two). The dispatcher checks them before the handler runs.
  std::size_t minOperands = 0;
  std::size_t maxOperands = kNoLimit;
  // First argument position checked for --privileged; kNoLimit: not checked.
  std::size_t privilegedFrom = kNoLimit;
  bool needsLogin = true;
  // The words after its first operand are another program's (group-create's image is followed by
  // the container's command): the command's options, and a help request, end at that operand.
  bool commandAfterFirstOperand = false;
  // Reached only when typed as this one word: "wait status" is docker's wait, "help-me" no help.
  bool onlyAsTyped = false;
  bool hidden = false;               // routed, but not offered to the host nor listed (a developer's command)
  CommandHandler handler = nullptr;  // none: listed for the host, never run (the catch-all *)
  // The command's options as its handler declares them (commands/options.h); none: it takes no
  // options of the plug-in's own.
  OptionsLister options = nullptr;
  // For people learning the command: examples at the end of its help, and notes after its
  // options' help texts.
  std::span<const CommandExample> examples{};
  std::span<const OptionNote> optionNotes{};
};

// Every command in the order of the catalogue the host reads.
std::span<const CommandRow> Commands();
// Docker commands the service cannot serve; the user is pointed to docker itself.
std::span<const std::string_view> DockerOnlyWords();
// The names of the commands the help overview lists, in its order (help is not among them).
std::span<const std::string_view> OverviewOrder();
// The help command, which an empty command line runs.
const CommandRow& HelpCommand();

// The help of a row's options, in the order they are declared; empty when it has none.
std::vector<OptionHelp> OptionsHelpOf(const CommandRow& row);
// Whether the row declares an option of this name (without dashes).
bool DefinesOption(const CommandRow& row, std::string_view name);

// The row named exactly `name` (case-sensitive), or nullptr.
const CommandRow* FindCommand(std::string_view name);

// The row a command line is routed to: the typed word itself when a row has that name;
// otherwise, for the line split at the first dash of the typed word, the first row whose main
// word is the first element and whose sub-word (if it has one) is the second. nullptr: none.
// Tests route through a table of their own.
const CommandRow* RouteCommand(std::span<const CommandRow> rows, std::string_view typed, const Args& line);

// The catalogue texts of a row, translated unless fixed.
std::string DescriptionOf(const CommandRow& row);
std::string UsageOf(const CommandRow& row);
// The row's text in the help overview: its overview description, else its description.
std::string OverviewDescriptionOf(const CommandRow& row);

// The usage and description of the row named exactly `name`; empty when there is none.
std::string GetUsageForCommand(std::string_view name);
std::string GetDescriptionForCommand(std::string_view name);

}  // namespace zt

// What one command is: its name, texts, operand bounds, options, handler and help extras. The
// rows themselves are the command table (cli/command_table.h); what is read from one row alone
// lives here, so that a command's usage failure needs no table.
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

// The help of a row's options, in the order they are declared; empty when it has none.
std::vector<OptionHelp> OptionsHelpOf(const CommandRow& row);
// Whether the row declares an option of this name (without dashes).
bool DefinesOption(const CommandRow& row, std::string_view name);

// The catalogue texts of a row, translated unless fixed.
std::string DescriptionOf(const CommandRow& row);
std::string UsageOf(const CommandRow& row);
// The row's text in the help overview: its overview description, else its description.
std::string OverviewDescriptionOf(const CommandRow& row);

}  // namespace zt

// The usage failure: tells the user the command line was wrong and shows the right form.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zt {

struct RunContext;
struct CommandRow;
class UI;

// Says through ui "Incorrect Usage.", the advice, "USAGE:" and the usage indented by three
// blanks, then, when given, the line with the options first (OptionsFirstLine); then ends the
// command with status 1 (throws UsageFailure; no FAILED banner).
[[noreturn]] void FailedWithUsage(std::string_view usage, UI& ui, std::string_view optionsFirst = {});
// The same with the usage of the command the run was routed to, through the run's UI.
[[noreturn]] void FailedWithUsage(const RunContext& run);

// The command line written with the command's own options, which the user wrote after an operand
// where they are taken as operands, moved before the operands: "skyloft zt group-inspect --format
// json web" for the words "web --format json". Empty when no operand is one of its options.
std::string OptionsFirstLine(const CommandRow& row, std::span<const std::string> words);

// group-create's words after the image are the container's command: one of group-create's own
// options among them goes to the container, which the user may not have meant; a warning says so.
void WarnOptionsInTheCommand(const CommandRow& row, std::span<const std::string> operands, UI& ui);

}  // namespace zt

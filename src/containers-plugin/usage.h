// The usage failure: tells the user the command line was wrong and shows the right form.
#pragma once

#include <string_view>

namespace zt {

struct RunContext;
class UI;

// Says through ui "Incorrect Usage.", the advice, "USAGE:" and the usage indented by three
// blanks, then ends the command with status 1 (throws UsageFailure; no FAILED banner).
[[noreturn]] void FailedWithUsage(std::string_view usage, UI& ui);
// The same with the usage of the command the run was routed to, through the run's UI.
[[noreturn]] void FailedWithUsage(const RunContext& run);

}  // namespace zt

#include "containers-plugin/usage.h"

#include "containers-plugin/command_table.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/run_context.h"
#include "sdk/common/ending.h"
#include "sdk/terminal/ui.h"

namespace zt {

void FailedWithUsage(std::string_view usage, UI& ui) {
  ui.Say(T("Incorrect Usage."));
  ui.Say(
      T("The command options or arguments were specified incorrectly. Review the following usage "
        "information and try entering the command again.\n"));
  ui.Say(T("USAGE:"));
  std::string line = "   ";
  line.append(usage);
  line.push_back('\n');
  ui.Say(line);
  throw UsageFailure();
}

void FailedWithUsage(const RunContext& run) {
  FailedWithUsage(run.command != nullptr ? UsageOf(*run.command) : std::string(), run.ui);
}

}  // namespace zt

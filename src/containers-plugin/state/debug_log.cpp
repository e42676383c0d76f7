#include "containers-plugin/state/debug_log.h"

#include "containers-plugin/state/run_context.h"
#include "sdk/trace/logger.h"

namespace zt {

void DebugLog(const RunContext& run, std::string_view title, const std::vector<std::string>& values) {
  if (!run.debug) return;
  std::string list = ListText(values);
  Logger().Println({title, list});
}

void DebugLog(const RunContext& run, std::string_view title, std::string_view value) {
  DebugLog(run, title, std::vector<std::string>{std::string(value)});
}

}  // namespace zt

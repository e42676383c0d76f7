#include "containers-plugin/state/debug_log.h"

#include "containers-plugin/state/module_state.h"
#include "sdk/trace/logger.h"

namespace zt {

void DebugLog(std::string_view title, const std::vector<std::string>& values) {
  if (!debugValue) return;
  std::string list = ListText(values);
  Logger().Println({title, list});
}

void DebugLog(std::string_view title, std::string_view value) {
  DebugLog(title, std::vector<std::string>{std::string(value)});
}

}  // namespace zt

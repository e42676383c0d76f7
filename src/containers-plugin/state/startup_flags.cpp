#include "containers-plugin/state/startup_flags.h"

#include "containers-plugin/args/flags.h"
#include "platform/environment.h"

namespace zt {

StartupFlags ReadStartupFlags() {
  StartupFlags flags;
  flags.traceSetting = platform::GetEnvOrEmpty("SKYLOFT_TRACE");
  flags.trace = ParseTruthValue(flags.traceSetting).value_or(false);
  flags.devMode = ParseTruthValue(platform::GetEnvOrEmpty("ZT_DEV")).value_or(false);
  flags.apiKey = platform::GetEnvOrEmpty("API_KEY");
  return flags;
}

}  // namespace zt

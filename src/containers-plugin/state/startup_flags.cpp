#include "containers-plugin/state/startup_flags.h"

#include "containers-plugin/args/flags.h"
#include "platform/environment.h"

namespace zt {

namespace {

bool TruthValueOf(const char* variable) {
  return ParseTruthValue(platform::GetEnv(variable).value_or("")).value_or(false);
}

}  // namespace

bool GetDevValue() { return TruthValueOf("ZT_DEV"); }

bool GetDefaultDebugValue() { return TruthValueOf("SKYLOFT_TRACE"); }

}  // namespace zt

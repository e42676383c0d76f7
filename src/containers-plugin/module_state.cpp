#include "containers-plugin/module_state.h"

#include "containers-plugin/startup_flags.h"

namespace zt {

bool icDev = false;
bool debugValue = false;

void InitModuleState() {
  icDev = GetDevValue();
  debugValue = GetDefaultDebugValue();
}

}  // namespace zt

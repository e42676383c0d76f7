#include "containers-plugin/state/module_state.h"

#include "containers-plugin/state/startup_flags.h"

namespace zt {

bool debugValue = false;

void InitModuleState() { debugValue = GetDefaultDebugValue(); }

}  // namespace zt

/*
 * Holds the tracing switch, false until InitModuleState sets its default.
 */
#include "containers-plugin/module_state.h"

#include "containers-plugin/startup_flags.h"

namespace zt {

bool debugValue = false;

void InitModuleState() { debugValue = GetDefaultDebugValue(); }

}  // namespace zt

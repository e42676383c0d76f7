#include "containers-plugin/module_state.h"

#include "containers-plugin/util.h"

namespace zt {

bool icDev = false;
bool debugValue = false;
std::map<std::string, std::string> header;

void InitModuleState() {
  icDev = GetDevValue();
  debugValue = GetDefaultDebugValue();
}

}  // namespace zt

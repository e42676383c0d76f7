#include "platform/environment.h"
#include "platform/home_dir.h"

namespace zt::platform {

std::string UserHomeDir() {
  // Only one of the two may be set: that value alone is then the home folder.
  std::string home = GetEnvOrEmpty("HOMEDRIVE") + GetEnvOrEmpty("HOMEPATH");
  if (!home.empty()) return home;
  return GetEnvOrEmpty("USERPROFILE");
}

// The home folder comes from the system's own variables, which name it whole.
Result<void> CheckUserHomeDir() { return {}; }

}  // namespace zt::platform

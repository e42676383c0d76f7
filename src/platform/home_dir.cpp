#include "platform/home_dir.h"

#include "platform/environment.h"

namespace zt::platform {

std::string UserHomeDir() {
#ifdef _WIN32
  // Only one of the two may be set: that value alone is then the home folder.
  std::string home = GetEnvOrEmpty("HOMEDRIVE") + GetEnvOrEmpty("HOMEPATH");
  if (!home.empty()) return home;
  return GetEnvOrEmpty("USERPROFILE");
#else
  return GetEnvOrEmpty("HOME");
#endif
}

}  // namespace zt::platform

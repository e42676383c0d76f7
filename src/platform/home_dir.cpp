#include "platform/home_dir.h"

#include <cstdlib>

namespace zt::platform {

namespace {
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

std::string UserHomeDir() {
#ifdef _WIN32
  // Only one of the two may be set: that value alone is then the home folder.
  std::string home = Env("HOMEDRIVE") + Env("HOMEPATH");
  if (!home.empty()) return home;
  return Env("USERPROFILE");
#else
  return Env("HOME");
#endif
}

}  // namespace zt::platform

/*
 * Works directly on the C library's environment, the state these functions share.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace zt::platform {

std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied, because a later setenv or unsetenv may invalidate getenv's pointer.
  return std::string(value);
}

std::string GetEnvOrEmpty(const std::string& name) { return GetEnv(name).value_or(""); }

// The 1 overwrites an existing value; 0 would keep it.
void SetEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void UnsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace zt::platform

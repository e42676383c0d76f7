// Reading and changing the process's environment variables.
#pragma once

#include <optional>
#include <string>

namespace zt::platform {

// The variable's value, or nothing when it is not set.
std::optional<std::string> GetEnv(const std::string& name);

// The variable's value; empty when it is not set or set to nothing.
std::string GetEnvOrEmpty(const std::string& name);

// Sets the variable for the rest of the process; child processes inherit it.
void SetEnv(const std::string& name, const std::string& value);

void UnsetEnv(const std::string& name);

}  // namespace zt::platform

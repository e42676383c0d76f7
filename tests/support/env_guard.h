// Sets or clears environment variables for one test and restores each as it was afterwards.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#ifdef _WIN32
#include "platform/environment.h"
#endif

namespace zt::test {

class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) Apply(name, value);
  }

  // No value clears the variable.
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      saved_[name] = Current(name);
    }
    Apply(name, value);
  }
  void Unset(const std::string& name) { Set(name, std::nullopt); }

 private:
#ifdef _WIN32
  // The system's block in UTF-16 and the C library's copy, both, as the code under test reads them.
  static std::optional<std::string> Current(const std::string& name) { return platform::GetEnv(name); }
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      platform::SetEnv(name, *value);
    } else {
      platform::UnsetEnv(name);
    }
  }
#else
  static std::optional<std::string> Current(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    return old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
#endif
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace zt::test

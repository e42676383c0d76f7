#include <cstdlib>

#include "platform/environment.h"
#include "platform/wide_text_win32.h"

namespace zt::platform {

// The process's own environment block, in UTF-16: the C library's narrow copy is in the ANSI code
// page, which cannot hold every character of a user name or a folder.
std::optional<std::string> GetEnv(const std::string& name) {
  const std::wstring wideName = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Narrow(value);
    }
    value.resize(length);
  }
}

std::string GetEnvOrEmpty(const std::string& name) { return GetEnv(name).value_or(""); }

// Both copies change: child processes inherit the system's block, and code that reads the C
// library's copy sees the same values.
void SetEnv(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str());
  _wputenv_s(Widen(name).c_str(), Widen(value).c_str());
}

void UnsetEnv(const std::string& name) {
  SetEnvironmentVariableW(Widen(name).c_str(), nullptr);
  _wputenv_s(Widen(name).c_str(), L"");
}

}  // namespace zt::platform

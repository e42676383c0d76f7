#include "sdk/configuration/config_helpers/locations.h"

#include <fmt/format.h>

#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/home_dir.h"

namespace zt {

namespace {

std::string& TmpDirSlot() {
  static std::string path;
  return path;
}

}  // namespace

std::string UserHomeDir() { return platform::UserHomeDir(); }

std::string ConfigDir() {
  std::string base = platform::GetEnvOrEmpty("SKYLOFT_HOME");
  if (base.empty()) base = UserHomeDir();
  return platform::JoinPath({base, ".skyloft"});
}

std::string ConfigFilePath() { return platform::JoinPath({ConfigDir(), "config.json"}); }

std::string PluginRepoDir() { return platform::JoinPath({ConfigDir(), "plugins"}); }

std::string PluginDir(const std::string& name) { return platform::JoinPath({PluginRepoDir(), name}); }

Result<std::string> CFConfigFilePath() {
  std::string base = platform::GetEnvOrEmpty("CF_HOME");
  if (!base.empty()) {
    if (!platform::PathExists(base)) return Fail(fmt::format("Error locating CF_HOME folder '{}'", base));
  } else {
    base = UserHomeDir();
  }
  return platform::JoinPath({base, ".cf", "config.json"});
}

void InitSkyloftTmpDir() {
  std::string path = platform::JoinPath({ConfigDir(), "tmp"});
  // A relative home would put the folder below the working folder; that run ends with a
  // configuration error before it uses the folder.
  if (platform::CheckUserHomeDir() || !platform::GetEnvOrEmpty("SKYLOFT_HOME").empty()) {
    (void)platform::MakeDirs(path, 0755);  // a failure is ignored
  }
  TmpDirSlot() = std::move(path);
}

const std::string& SkyloftTmpDir() { return TmpDirSlot(); }

}  // namespace zt

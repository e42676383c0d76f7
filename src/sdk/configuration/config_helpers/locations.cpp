/*
 * Works out the per-user folders and files from environment variables and the home folder. The
 * path functions build on one another, from ConfigDir down to PluginDir, and read the environment
 * on each call. The scratch folder is the exception: InitSkyloftTmpDir stores it in a static slot,
 * and SkyloftTmpDir only reads that slot.
 */
#include "sdk/configuration/config_helpers/locations.h"

#include <fmt/format.h>

#include <filesystem>

#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/home_dir.h"

namespace zt {

namespace {

// Being local to the function, the string is constructed on first use, whatever the order of
// static initialisation elsewhere.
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
    // Only a folder named by CF_HOME is checked; the home folder used otherwise is not.
    if (!platform::PathExists(base)) return Fail(fmt::format("Error locating CF_HOME folder '{}'", base));
  } else {
    base = UserHomeDir();
  }
  return platform::JoinPath({base, ".cf", "config.json"});
}

// The character after the prefix must be a separator: with home /home/ann, /home/ann/x is below it
// but /home/annex is not. The size test comes first so that this character exists, and the home
// folder itself does not count as below.
bool BelowMissingHome(const std::string& path) {
  const std::string home = UserHomeDir();
  const bool below =
      path.size() > home.size() && path.starts_with(home) && (path[home.size()] == '/' || path[home.size()] == '\\');
  return !home.empty() && below && !platform::IsDirectory(home);
}

Result<void> CheckHomeFolders() {
  if (auto home = platform::CheckUserHomeDir(); !home) return home;
  for (const char* name : {"SKYLOFT_HOME", "CF_HOME"}) {
    const std::string value = platform::GetEnvOrEmpty(name);
    // An empty variable counts as unset, as it does in the path functions.
    if (!value.empty() && !std::filesystem::path(value).is_absolute()) {
      return Fail(fmt::format("{} must be an absolute path, not \"{}\"", name, value));
    }
  }
  return {};
}

void InitSkyloftTmpDir() {
  std::string path = platform::JoinPath({ConfigDir(), "tmp"});
  // A relative home would put the folder below the working folder; that run ends with a
  // configuration error before it uses the folder. A home that does not exist is not made.
  std::string base = platform::GetEnvOrEmpty("SKYLOFT_HOME");
  if (base.empty()) base = UserHomeDir();
  if (CheckHomeFolders() && platform::IsDirectory(base)) {
    (void)platform::MakeDirs(path, 0755);  // a failure is ignored
  }
  // The path is stored even when the folder was not created, so a user of it must be ready for a
  // missing folder.
  TmpDirSlot() = std::move(path);
}

const std::string& SkyloftTmpDir() { return TmpDirSlot(); }

}  // namespace zt

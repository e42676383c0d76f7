// Where the host tool keeps its per-user state. Every path is computed from the environment each
// time it is asked for; only the scratch folder is fixed once, at start-up.
#pragma once

#include <string>

#include "base/error.h"

namespace zt {

std::string UserHomeDir();                       // by the platform's rule (HOME on POSIX)
std::string ConfigDir();                         // SKYLOFT_HOME (when non-empty) or the home, + ".skyloft"
std::string ConfigFilePath();                    // ConfigDir() + "config.json"
std::string PluginRepoDir();                     // ConfigDir() + "plugins"
std::string PluginDir(const std::string& name);  // PluginRepoDir() + name

// The Cloud Foundry configuration file: ".cf/config.json" below CF_HOME when that is non-empty,
// otherwise below the home folder. A CF_HOME naming a missing folder fails with
// "Error locating CF_HOME folder '<folder>'".
Result<std::string> CFConfigFilePath();

// Whether the path lies below a home folder (UserHomeDir) that does not exist: the home folder is
// the user's own, never made by us, so nothing is written below it then.
bool BelowMissingHome(const std::string& path);

// HOME, SKYLOFT_HOME and CF_HOME, where set, must name absolute paths: every folder below them
// would otherwise depend on the working folder. The error says which and names the value.
Result<void> CheckHomeFolders();

// Fixes SkyloftTmpDir: the scratch folder ConfigDir() + "tmp", created (mode 0755) if missing
// below an existing home (HOME or SKYLOFT_HOME is never created itself); a failure is ignored. main calls it during
// start-up, after the terminal and before the first configuration repository is built.
void InitSkyloftTmpDir();

// The scratch folder as fixed by InitSkyloftTmpDir (empty before).
const std::string& SkyloftTmpDir();

}  // namespace zt

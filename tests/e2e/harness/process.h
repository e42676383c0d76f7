// Runs the built programs as real child processes and captures what they print.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zt::test {

struct ProcessResult {
  int status = -1;  // exit status; 128 + signal number when killed by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

struct RunOptions {
  std::vector<std::string> args;                              // without the program itself
  std::map<std::string, std::optional<std::string>> env;      // overrides; nullopt removes a variable
  bool clearEnv = false;                                      // start from an empty environment
  std::string stdinData;                                      // written to standard input, then closed
  std::string cwd;                                            // empty: the current folder
};

ProcessResult RunProcess(const std::string& program, const RunOptions& options);

// Paths of the built programs (from ZT_BUILD_DIR) and of the source tree (ZT_SOURCE_DIR).
std::string BuildDir();
std::string SourceDir();
std::string PluginPath();    // BuildDir() + "/bin/zanthe-containers"
std::string EmulatorPath();  // BuildDir() + "/bin/zt-emulator"

}  // namespace zt::test

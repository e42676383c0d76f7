// Runs the built programs as real child processes and captures what they print.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zt::test {

struct ProcessResult {
  int status = -1;        // exit status; 128 + signal number when killed by a signal
  int signal = 0;         // the signal that ended it; 0 when it exited
  std::string out;        // standard output
  std::string err;        // standard error
  bool timedOut = false;  // killed because RunOptions::timeout passed
  long peakRssKb = 0;     // the child's largest resident memory, in KiB
};

// A resource limit set in the child before it runs the program, e.g. {RLIMIT_NOFILE, 48}.
struct ResourceLimit {
  int resource;
  rlim_t value;  // soft and hard limit
};

struct RunOptions {
  std::vector<std::string> args;                          // without the program itself
  std::map<std::string, std::optional<std::string>> env;  // overrides; nullopt removes a variable
  bool clearEnv = false;                                  // start from an empty environment
  std::string stdinData;                                  // written to standard input, then closed
  std::string cwd;                                        // empty: the current folder
  std::chrono::milliseconds timeout{0};                   // 0: wait as long as it takes
  std::vector<ResourceLimit> limits;                      // set in the child (RunProcess only)
  std::vector<int> ignoredSignals;                        // ignored in the child, e.g. SIGXFSZ
};

// Throws std::runtime_error when the program cannot be started.
ProcessResult RunProcess(const std::string& program, const RunOptions& options);

// A child that runs beside the test (a server): standard input is /dev/null, standard output and
// standard error go to outputPath. The destructor stops it.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const RunOptions& options, const std::string& outputPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status once it has ended (same encoding as ProcessResult::status), without waiting.
  std::optional<int> Poll();
  // SIGTERM, then SIGKILL after the grace period; returns the exit status.
  int Stop(std::chrono::milliseconds grace = std::chrono::seconds(3));

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Paths of the built programs and of the source tree: ZT_BUILD_DIR / ZT_SOURCE_DIR when set,
// otherwise the folders this test program was built from.
std::string BuildDir();
std::string SourceDir();
std::string PluginPath();    // $ZT_PLUGIN, or BuildDir() + "/bin/zanthe-containers"
std::string EmulatorPath();  // BuildDir() + "/bin/zt-emulator"

}  // namespace zt::test

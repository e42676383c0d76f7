#include "e2e/harness/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zt::test {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  return {fds[0], fds[1]};
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child's environment: the parent's (unless cleared) with the overrides applied.
std::vector<std::string> BuildEnvironment(const RunOptions& options) {
  std::map<std::string, std::string> vars;
  if (!options.clearEnv) {
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      auto eq = entry.find('=');
      if (eq == std::string::npos) continue;
      vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
  }
  for (const auto& [name, value] : options.env) {
    if (value) vars[name] = *value;
    else vars.erase(name);
  }
  std::vector<std::string> out;
  out.reserve(vars.size());
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

int DecodeStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

struct ChildArguments {
  std::vector<std::string> argStrings, envStrings;
  std::vector<char*> argv, envp;
};

// Everything the child needs is prepared before fork: only async-signal-safe calls follow it.
ChildArguments PrepareChild(const std::string& program, const RunOptions& options) {
  ChildArguments a;
  a.envStrings = BuildEnvironment(options);
  a.argStrings.push_back(program);
  a.argStrings.insert(a.argStrings.end(), options.args.begin(), options.args.end());
  for (auto& s : a.envStrings) a.envp.push_back(s.data());
  a.envp.push_back(nullptr);
  for (auto& s : a.argStrings) a.argv.push_back(s.data());
  a.argv.push_back(nullptr);
  return a;
}

// In the child: switch folder and exec; on failure report errno through the pipe and exit 127.
[[noreturn]] void ExecChild(const std::string& program, const RunOptions& options, ChildArguments& a, int failureFd) {
  signal(SIGPIPE, SIG_DFL);
  // The program starts as from a terminal's shell, whatever started the tests: a shell that runs
  // them in the background has them ignore SIGINT and SIGQUIT, and an ignored signal stays ignored
  // across exec, for the plug-in and for the docker it runs.
  for (int terminating : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(terminating, SIG_DFL);
  // An ignored signal stays ignored across exec; a limit applies to the program from its first step.
  for (int ignored : options.ignoredSignals) signal(ignored, SIG_IGN);
  bool limited = true;
  for (const ResourceLimit& limit : options.limits) {
    rlimit value{limit.value, limit.value};
    limited = limited && setrlimit(limit.resource, &value) == 0;
  }
  if (limited && (options.cwd.empty() || chdir(options.cwd.c_str()) == 0)) {
    // execvpe looks PATH up in the parent's environment; an explicit path is used as given.
    execvpe(program.c_str(), a.argv.data(), a.envp.data());
  }
  int e = errno;
  (void)!write(failureFd, &e, sizeof e);
  _exit(127);
}

// Reads the exec failure report: 0 when exec succeeded (the pipe closed on exec).
int ReadExecFailure(int fd) {
  int execErrno = 0;
  ssize_t n;
  do n = read(fd, &execErrno, sizeof execErrno);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof execErrno) ? execErrno : 0;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const RunOptions& options) {
  // A child that exits before reading all its input must not kill the test program.
  static const bool sigpipeIgnored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)sigpipeIgnored;
  ChildArguments childArgs = PrepareChild(program, options);
  Pipe in = MakePipe(), out = MakePipe(), err = MakePipe();
  Pipe failure = MakePipe();  // carries errno when exec fails

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    dup2(in.read, 0);
    dup2(out.write, 1);
    dup2(err.write, 2);
    ExecChild(program, options, childArgs, failure.write);
  }

  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  CloseFd(failure.write);

  int execErrno = ReadExecFailure(failure.read);
  CloseFd(failure.read);

  ProcessResult result;
  if (execErrno != 0) {
    CloseFd(in.write);
    CloseFd(out.read);
    CloseFd(err.read);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    throw std::runtime_error("cannot run " + program + ": " + std::strerror(execErrno));
  }

  // Feed standard input and drain both outputs together, so a child that fills one pipe never
  // blocks while we wait on another.
  fcntl(in.write, F_SETFL, fcntl(in.write, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  if (options.stdinData.empty()) CloseFd(in.write);
  char buf[65536];
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (in.write >= 0 || out.read >= 0 || err.read >= 0) {
    pollfd fds[3];
    int count = 0;
    int idxIn = -1, idxOut = -1, idxErr = -1;
    if (in.write >= 0) {
      idxIn = count;
      fds[count++] = {in.write, POLLOUT, 0};
    }
    if (out.read >= 0) {
      idxOut = count;
      fds[count++] = {out.read, POLLIN, 0};
    }
    if (err.read >= 0) {
      idxErr = count;
      fds[count++] = {err.read, POLLIN, 0};
    }
    int waitMs = -1;
    if (options.timeout.count() > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        // Its own children may still hold the pipes open: stop reading rather than wait for them.
        kill(pid, SIGKILL);
        result.timedOut = true;
        break;
      }
      waitMs = static_cast<int>(left.count());
    }
    int ready = poll(fds, count, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    if (idxIn >= 0 && fds[idxIn].revents) {
      if (fds[idxIn].revents & (POLLERR | POLLHUP)) {
        CloseFd(in.write);  // the child closed its input early
      } else {
        ssize_t w = write(in.write, options.stdinData.data() + written, options.stdinData.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        else if (w < 0 && errno != EAGAIN && errno != EINTR) CloseFd(in.write);
        if (written == options.stdinData.size()) CloseFd(in.write);
      }
    }
    auto drain = [&](int idx, int& fd, std::string& into) {
      if (idx < 0 || !fds[idx].revents) return;
      ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) into.append(buf, static_cast<size_t>(r));
      else if (r == 0 || (errno != EINTR && errno != EAGAIN)) CloseFd(fd);
    };
    drain(idxOut, out.read, result.out);
    drain(idxErr, err.read, result.err);
  }
  CloseFd(in.write);
  CloseFd(out.read);
  CloseFd(err.read);

  int st = 0;
  rusage usage{};
  while (wait4(pid, &st, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  result.status = DecodeStatus(st);
  result.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  result.peakRssKb = usage.ru_maxrss;
  return result;
}

ChildProcess::ChildProcess(const std::string& program, const RunOptions& options, const std::string& outputPath) {
  static const bool sigpipeIgnored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)sigpipeIgnored;
  ChildArguments childArgs = PrepareChild(program, options);
  int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) throw std::runtime_error("cannot open " + outputPath + ": " + std::strerror(errno));
  int nullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
  Pipe failure = MakePipe();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    dup2(nullInput, 0);
    dup2(output, 1);
    dup2(output, 2);
    ExecChild(program, options, childArgs, failure.write);
  }
  close(output);
  close(nullInput);
  CloseFd(failure.write);
  int execErrno = ReadExecFailure(failure.read);
  CloseFd(failure.read);
  if (execErrno != 0) {
    Stop();
    throw std::runtime_error("cannot run " + program + ": " + std::strerror(execErrno));
  }
}

ChildProcess::~ChildProcess() { Stop(); }

std::optional<int> ChildProcess::Poll() {
  if (status_ || pid_ < 0) return status_;
  int st = 0;
  pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) status_ = DecodeStatus(st);
  return status_;
}

int ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ < 0) return -1;
  if (Poll()) return *status_;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!Poll() && std::chrono::steady_clock::now() < deadline) usleep(10'000);
  if (!status_) {
    kill(pid_, SIGKILL);
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {}
    status_ = DecodeStatus(st);
  }
  return *status_;
}

std::string BuildDir() { return EnvOr("ZT_BUILD_DIR", ZT_DEFAULT_BUILD_DIR); }
std::string SourceDir() { return EnvOr("ZT_SOURCE_DIR", ZT_DEFAULT_SOURCE_DIR); }
std::string PluginPath() { return EnvOr("ZT_PLUGIN", BuildDir() + "/bin/zanthe-containers"); }
std::string EmulatorPath() { return BuildDir() + "/bin/zt-emulator"; }

}  // namespace zt::test

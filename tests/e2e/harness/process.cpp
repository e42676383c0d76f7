#include "e2e/harness/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const RunOptions& options) {
  // A child that exits before reading all its input must not kill the test program.
  static const bool sigpipeIgnored = [] { signal(SIGPIPE, SIG_IGN); return true; }();
  (void)sigpipeIgnored;
  // Everything the child needs is prepared before fork: only async-signal-safe calls follow it.
  std::vector<std::string> envStrings = BuildEnvironment(options);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings;
  argStrings.push_back(program);
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  Pipe in = MakePipe(), out = MakePipe(), err = MakePipe();
  Pipe failure = MakePipe();  // carries errno when exec fails

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    dup2(in.read, 0);
    dup2(out.write, 1);
    dup2(err.write, 2);
    signal(SIGPIPE, SIG_DFL);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
      int e = errno;
      (void)!write(failure.write, &e, sizeof e);
      _exit(127);
    }
    // execvpe looks PATH up in the parent's environment; an explicit path is used as given.
    execvpe(program.c_str(), argv.data(), envp.data());
    int e = errno;
    (void)!write(failure.write, &e, sizeof e);
    _exit(127);
  }

  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  CloseFd(failure.write);

  int execErrno = 0;
  ssize_t n;
  do n = read(failure.read, &execErrno, sizeof execErrno);
  while (n < 0 && errno == EINTR);
  CloseFd(failure.read);

  ProcessResult result;
  if (n == static_cast<ssize_t>(sizeof execErrno)) {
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
  while (in.write >= 0 || out.read >= 0 || err.read >= 0) {
    pollfd fds[3];
    int count = 0;
    int idxIn = -1, idxOut = -1, idxErr = -1;
    if (in.write >= 0) { idxIn = count; fds[count++] = {in.write, POLLOUT, 0}; }
    if (out.read >= 0) { idxOut = count; fds[count++] = {out.read, POLLIN, 0}; }
    if (err.read >= 0) { idxErr = count; fds[count++] = {err.read, POLLIN, 0}; }
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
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
  while (waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  if (WIFEXITED(st)) result.status = WEXITSTATUS(st);
  else if (WIFSIGNALED(st)) result.status = 128 + WTERMSIG(st);
  return result;
}

std::string BuildDir() { return EnvOr("ZT_BUILD_DIR", "build"); }
std::string SourceDir() { return EnvOr("ZT_SOURCE_DIR", "."); }
std::string PluginPath() { return BuildDir() + "/bin/zanthe-containers"; }
std::string EmulatorPath() { return BuildDir() + "/bin/zt-emulator"; }

}  // namespace zt::test

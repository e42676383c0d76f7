/*
 * Runs a program to its end and reports its output, exit status and an error text, with
 * posix_spawnp or, on Windows, CreateProcessA. Both forms of RunChild connect the child's streams
 * as the command asks, flush our own output, start the child and close our copies of its pipe
 * ends. Captured data is then moved before the wait for the exit, because a child blocked on a
 * full pipe would never end. A failed start returns early with only an error text.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "platform/text_stream.h"

namespace zt::platform {

namespace {

// Text still in our buffers would otherwise appear after what the child writes to the same output.
void FlushOurOutput() {
  FlushStandardWriters();
  std::fflush(nullptr);
}

std::string StartFailureText(const std::string& program, int code) {
  // Only a name without a slash is searched for in PATH, so only then does the message mention it.
  if (code == ENOENT && program.find('/') == std::string::npos) {
    return "exec: \"" + program + "\": executable file not found in $PATH";
  }
  return "exec: \"" + program + "\": " + std::strerror(code);
}

}  // namespace

#ifndef _WIN32

namespace {

// Owns a descriptor and closes it once.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // Forgetting the number makes a second Close harmless; the system may have given it to another
    // file by then.
    fd_ = -1;
  }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A pipe whose ends are close-on-exec and never one of the standard descriptors, so that the
// child's dup2 always makes a fresh, inheritable copy and closes nothing of ours by accident.
bool MakePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd <= 2) {
      int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      fd = moved;
    }
  }
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
  // A failed move above leaves -1 in its Fd, which counts as failure here.
  return readEnd.get() >= 0 && writeEnd.get() >= 0;
}

// Keeps a write to a child that stopped reading from killing us with SIGPIPE: the signal is
// blocked while we write to the child and a pending one is discarded afterwards.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before we started is not ours to discard.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &saved_);
  }
  ~SigpipeBlocked() {
    if (!wasPending_) {
      const timespec noWait{0, 0};
      // The zero timeout only collects what is already pending. This must come before the old mask
      // returns, or the signal would be delivered at that moment.
      while (sigtimedwait(&pipeOnly_, nullptr, &noWait) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  sigset_t pipeOnly_;
  sigset_t saved_;
  bool wasPending_ = false;
};

// Writes `input` to toChild and collects fromChild until the child closes its output.
void Exchange(Fd& toChild, Fd& fromChild, const std::string& input, std::string& output) {
  SigpipeBlocked guard;
  std::size_t written = 0;
  // Non-blocking, since a writable pipe may have room for only part of the remaining input, and a
  // write that waits would keep us from draining the output.
  if (toChild.get() >= 0) {
    ::fcntl(toChild.get(), F_SETFL, ::fcntl(toChild.get(), F_GETFL) | O_NONBLOCK);
    if (input.empty()) toChild.Close();
  }
  char buffer[8192];
  while (fromChild.get() >= 0) {
    pollfd fds[2] = {{fromChild.get(), POLLIN, 0}, {toChild.get(), POLLOUT, 0}};
    const nfds_t count = toChild.get() >= 0 ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event counts, not just POLLOUT: when the child has closed its input, poll reports an
    // error, the write fails and the pipe is closed below.
    if (count == 2 && fds[1].revents != 0) {
      ssize_t n = ::write(toChild.get(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Closing after the last byte is what gives the child its end of input.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) toChild.Close();
    }
    // A hangup may come without POLLIN; the read then returns 0 and ends the loop.
    if (fds[0].revents != 0) {
      ssize_t n = ::read(fromChild.get(), buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fromChild.Close();
      }
    }
  }
  // The child may close its output before taking all the input; the rest is dropped.
  toChild.Close();
}

std::string SignalText(int signal) {
  std::string name = ::strsignal(signal);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return "signal: " + name;
}

void Wait(pid_t pid, ChildOutcome& outcome) {
  int status = 0;
  pid_t ended;
  // A signal handler may interrupt the wait, and giving up then would leave the child unreaped.
  do {
    ended = ::waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended < 0) {
    outcome.errorText = std::string("wait: ") + std::strerror(errno);
  } else if (WIFEXITED(status)) {
    // Set only for a normal exit; a child killed by a signal is told apart by its error text, such
    // as "signal: killed".
    outcome.exitStatus = WEXITSTATUS(status);
    if (outcome.exitStatus != 0) outcome.errorText = "exit status " + std::to_string(outcome.exitStatus);
  } else if (WIFSIGNALED(status)) {
    outcome.errorText = SignalText(WTERMSIG(status));
  } else {
    outcome.errorText = "child ended in an unknown way";
  }
}

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  SpawnSetup() { posix_spawn_file_actions_init(&actions); }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

ChildOutcome RunChild(const ChildCommand& command) {
  ChildOutcome outcome;
  SpawnSetup setup;
  Fd outRead, outWrite, inRead, inWrite;
  constexpr const char* kNullDevice = "/dev/null";

  switch (command.streams) {
    case ChildStreams::None:
      posix_spawn_file_actions_addopen(&setup.actions, 0, kNullDevice, O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&setup.actions, 1, kNullDevice, O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&setup.actions, 2, kNullDevice, O_WRONLY, 0);
      break;
    case ChildStreams::Captured:
      // The input pipe is made only when there is input; otherwise the child reads from the null
      // device. The Fd destructors close whatever was opened on an early return.
      if (!MakePipe(outRead, outWrite) || (!command.input.empty() && !MakePipe(inRead, inWrite))) {
        outcome.errorText = std::string("pipe: ") + std::strerror(errno);
        return outcome;
      }
      if (command.input.empty()) {
        posix_spawn_file_actions_addopen(&setup.actions, 0, kNullDevice, O_RDONLY, 0);
      } else {
        posix_spawn_file_actions_adddup2(&setup.actions, inRead.get(), 0);
      }
      posix_spawn_file_actions_adddup2(&setup.actions, outWrite.get(), 1);
      // Errors go into the same pipe as normal output, so the captured text holds both in the
      // order written.
      posix_spawn_file_actions_adddup2(&setup.actions, outWrite.get(), 2);
      break;
    case ChildStreams::ToOurOutput:
      // Only the error stream is redirected, onto our output; input and output are inherited.
      posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
      break;
  }

  std::vector<char*> argv;
  argv.reserve(command.args.size() + 2);
  // The arguments are borrowed from the command, which must stay unchanged until the spawn
  // returns.
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  FlushOurOutput();
  pid_t pid = -1;
  // The error comes back as the return value, not in errno.
  const int code = posix_spawnp(&pid, command.program.c_str(), &setup.actions, nullptr, argv.data(), environ);
  // While we hold a write end ourselves, reading the output would never reach its end.
  outWrite.Close();
  inRead.Close();
  if (code != 0) {
    outcome.errorText = StartFailureText(command.program, code);
    return outcome;
  }
  outcome.started = true;
  if (command.streams == ChildStreams::Captured) Exchange(inWrite, outRead, command.input, outcome.output);
  Wait(pid, outcome);
  return outcome;
}

#else  // _WIN32

namespace {

// One argument quoted the way the C runtime's command-line parser splits it again.
std::string QuoteArgument(const std::string& arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: n of them become 2n + 1, so one backslash and a
    // quote turn into three backslashes and the quote.
    if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
    else quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled so that the last one does not escape the closing quote.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace

ChildOutcome RunChild(const ChildCommand& command) {
  ChildOutcome outcome;
  std::string line = QuoteArgument(command.program);
  for (const std::string& arg : command.args) line += " " + QuoteArgument(arg);

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nullIn = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
  HANDLE nullOut = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
  HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  switch (command.streams) {
    case ChildStreams::None:
      startup.hStdInput = nullIn;
      startup.hStdOutput = nullOut;
      startup.hStdError = nullOut;
      break;
    case ChildStreams::Captured:
      CreatePipe(&outRead, &outWrite, &inheritable, 0);
      SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
      startup.hStdOutput = outWrite;
      startup.hStdError = outWrite;
      startup.hStdInput = nullIn;
      if (!command.input.empty()) {
        CreatePipe(&inRead, &inWrite, &inheritable, 0);
        // If the child inherited this write end, its own copy would keep its input from ever
        // ending.
        SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
        startup.hStdInput = inRead;
      }
      break;
    case ChildStreams::ToOurOutput:
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = GetStdHandle(STD_OUTPUT_HANDLE);
      break;
  }

  FlushOurOutput();
  PROCESS_INFORMATION process{};
  const BOOL created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // Read at once, because the CloseHandle calls below may overwrite it.
  const DWORD startError = GetLastError();
  // ReadFile reports the end of the output only when no write handle is left, ours included.
  if (outWrite) CloseHandle(outWrite);
  if (inRead) CloseHandle(inRead);
  CloseHandle(nullIn);
  CloseHandle(nullOut);
  if (!created) {
    outcome.errorText = StartFailureText(command.program, startError == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES);
    if (outRead) CloseHandle(outRead);
    if (inWrite) CloseHandle(inWrite);
    return outcome;
  }
  outcome.started = true;
  if (inWrite) {
    DWORD written = 0;
    WriteFile(inWrite, command.input.data(), static_cast<DWORD>(command.input.size()), &written, nullptr);
    CloseHandle(inWrite);
  }
  if (outRead) {
    char buffer[8192];
    DWORD n = 0;
    while (ReadFile(outRead, buffer, sizeof buffer, &n, nullptr) && n > 0) outcome.output.append(buffer, n);
    CloseHandle(outRead);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // Codes above INT_MAX turn negative here but not in the text: 0xC0000005 is stored as
  // -1073741819 and printed as 3221225477.
  outcome.exitStatus = static_cast<int>(code);
  if (code != 0) outcome.errorText = "exit status " + std::to_string(code);
  return outcome;
}

#endif

}  // namespace zt::platform

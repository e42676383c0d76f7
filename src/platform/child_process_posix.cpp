#include "platform/child_process.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "platform/text_stream.h"

namespace zt::platform {

namespace {

void FlushOurOutput() {
  FlushStandardWriters();
  std::fflush(nullptr);
}

// The system's reason a program could not be started.
std::string StartFailureReason(const std::string& program, int code) {
  if (code == ENOENT && program.find('/') == std::string::npos) return "executable file not found in $PATH";
  return std::strerror(code);
}

void RecordStartFailure(const std::string& program, int code, ChildOutcome& outcome) {
  outcome.startFailure = StartFailureReason(program, code);
  outcome.errorText = "exec: \"" + program + "\": " + outcome.startFailure;
}

}  // namespace

int ChildOutcome::ShellStatus() const {
  if (started && exitStatus >= 0) return exitStatus;
  if (started && signal > 0) return 128 + signal;
  return 1;
}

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
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &saved_);
  }
  ~SigpipeBlocked() {
    if (!wasPending_) {
      const timespec noWait{0, 0};
      while (sigtimedwait(&pipeOnly_, nullptr, &noWait) == SIGPIPE) {}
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

using ChildClock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll(): -1 without one, never below 0, rounded up so
// that a wait never ends just short of it.
int MillisecondsLeft(const std::optional<ChildClock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - ChildClock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

bool DeadlinePassed(const std::optional<ChildClock::time_point>& deadline) {
  return deadline && ChildClock::now() >= *deadline;
}

// Whether the running child leads a process group of its own (a child with a time limit does).
std::atomic<bool> gChildLeadsItsGroup{false};

// Who a signal for the child goes to: its whole group when it leads one, so that what it started
// ends with it.
pid_t SignalTarget(pid_t child) { return gChildLeadsItsGroup.load() ? -child : child; }

void StopForTimeout(pid_t pid, ChildOutcome& outcome) {
  if (!outcome.timedOut) ::kill(SignalTarget(pid), SIGKILL);
  outcome.timedOut = true;
}

// Writes `input` to toChild and collects fromChild until the child closes its output, keeping at
// most kCapturedOutputLimit bytes and counting the rest. At the deadline the child is killed and
// whatever it still holds open is no longer read.
void Exchange(pid_t pid, Fd& toChild, Fd& fromChild, const std::string& input,
              const std::optional<ChildClock::time_point>& deadline, ChildOutcome& outcome) {
  SigpipeBlocked guard;
  std::size_t written = 0;
  if (toChild.get() >= 0) {
    ::fcntl(toChild.get(), F_SETFL, ::fcntl(toChild.get(), F_GETFL) | O_NONBLOCK);
    if (input.empty()) toChild.Close();
  }
  char buffer[8192];
  while (fromChild.get() >= 0) {
    if (DeadlinePassed(deadline)) {
      StopForTimeout(pid, outcome);
      break;
    }
    pollfd fds[2] = {{fromChild.get(), POLLIN, 0}, {toChild.get(), POLLOUT, 0}};
    const nfds_t count = toChild.get() >= 0 ? 2 : 1;
    if (::poll(fds, count, MillisecondsLeft(deadline)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 2 && fds[1].revents != 0) {
      ssize_t n = ::write(toChild.get(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) toChild.Close();
    }
    if (fds[0].revents != 0) {
      ssize_t n = ::read(fromChild.get(), buffer, sizeof buffer);
      if (n > 0) {
        const std::size_t got = static_cast<std::size_t>(n);
        const std::size_t room = kCapturedOutputLimit - outcome.output.size();
        outcome.output.append(buffer, got < room ? got : room);
        if (got > room) outcome.droppedBytes += got - room;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fromChild.Close();
      }
    }
  }
  toChild.Close();
  fromChild.Close();
}

std::string SignalText(int signal) {
  std::string name = ::strsignal(signal);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return "signal: " + name;
}

// The child whose end we wait for, and the termination signal we received meanwhile; written
// and read by the signal handler, so lock-free.
std::atomic<pid_t> gRunningChild{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
volatile std::sig_atomic_t gSignalWhileChildRan = 0;
// A signal to pass on that came before the child's process ID was known: another thread of ours,
// which does not block the signals, may take it while the child is being started. Whoever takes
// it from here (the handler once the ID is known, or Watch) passes it on, so it goes exactly once.
std::atomic<int> gSignalToPassOn{0};
constexpr int kSignalsPassedOn[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalsPassedOnCount = sizeof kSignalsPassedOn / sizeof kSignalsPassedOn[0];

void PassSignalToChild(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  gSignalWhileChildRan = signal;
  // Ctrl-C, Ctrl-\ and a hang-up come from the kernel to the terminal's whole foreground process
  // group, which the child shares: those reached it already. A signal sent to us alone (kill,
  // a supervisor stopping us) is passed on, so that it never reaches the child twice. A child in a
  // group of its own gets every one.
  if (info != nullptr && (info->si_code <= 0 || gChildLeadsItsGroup.load())) {
    gSignalToPassOn.store(signal);
    const pid_t child = gRunningChild.load();
    if (child > 0 && gSignalToPassOn.exchange(0) != 0) ::kill(SignalTarget(child), signal);
  }
  errno = savedErrno;
}

// While a child runs, the termination signals are passed on to it instead of ending us at once
// and leaving it running unattended. A signal that whoever started us set to be ignored stays
// ignored, for us and for the child.
class SignalsPassedOnToChild {
 public:
  SignalsPassedOnToChild() {
    sigemptyset(&signals_);
    for (int signal : kSignalsPassedOn) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, &savedMask_);
    gSignalWhileChildRan = 0;
    gSignalToPassOn.store(0);
    sigemptyset(&childDefaults_);
    struct sigaction action {};
    action.sa_sigaction = PassSignalToChild;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    action.sa_mask = signals_;
    for (std::size_t i = 0; i < kSignalsPassedOnCount; ++i) {
      const int signal = kSignalsPassedOn[i];
      if (::sigaction(signal, nullptr, &saved_[i]) != 0) continue;
      if ((saved_[i].sa_flags & SA_SIGINFO) == 0 && saved_[i].sa_handler == SIG_IGN) continue;
      installed_[i] = ::sigaction(signal, &action, nullptr) == 0;
      if (installed_[i]) sigaddset(&childDefaults_, signal);
    }
  }
  ~SignalsPassedOnToChild() { Release(); }
  SignalsPassedOnToChild(const SignalsPassedOnToChild&) = delete;
  SignalsPassedOnToChild& operator=(const SignalsPassedOnToChild&) = delete;

  // What the child starts with: our signal mask as it was, our handlers back to the default.
  const sigset_t& ChildMask() const { return savedMask_; }
  const sigset_t& ChildDefaults() const { return childDefaults_; }

  // From here on a signal is passed on to `child`.
  void Watch(pid_t child) {
    gRunningChild.store(child);
    if (const int early = gSignalToPassOn.exchange(0); early != 0) ::kill(SignalTarget(child), early);
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
  }

  // Our own handling back as it was; call while the ended child is not yet reaped, so that its
  // process ID cannot have been given to another process when a late signal is passed on.
  void Release() {
    if (released_) return;
    released_ = true;
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    gRunningChild.store(0);
    received_ = gSignalWhileChildRan;
    for (std::size_t i = 0; i < kSignalsPassedOnCount; ++i) {
      if (installed_[i]) ::sigaction(kSignalsPassedOn[i], &saved_[i], nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
  }

  int Received() const { return received_; }

 private:
  sigset_t signals_;
  sigset_t savedMask_;
  sigset_t childDefaults_;
  struct sigaction saved_[kSignalsPassedOnCount]{};
  bool installed_[kSignalsPassedOnCount]{};
  bool released_ = false;
  int received_ = 0;
};

// Waits until the child has ended, without reaping it. At the deadline the child is killed and
// waited for. False when waiting itself failed.
bool AwaitEnd(pid_t pid, const std::optional<ChildClock::time_point>& deadline, ChildOutcome& outcome) {
  siginfo_t info{};
  if (deadline && !outcome.timedOut) {
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    Fd ended(pidFd);
    while (!outcome.timedOut) {
      if (ended.get() >= 0) {
        pollfd fd{ended.get(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, MillisecondsLeft(deadline));
        if (ready > 0) break;
        if (ready < 0 && errno != EINTR) ended.Close();
      } else {
        // Without process descriptors (kernels before 5.3): look every 20 ms.
        info.si_pid = 0;
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
          break;
        }
        const timespec pause{0, 20'000'000};
        ::nanosleep(&pause, nullptr);
      }
      if (DeadlinePassed(deadline)) StopForTimeout(pid, outcome);
    }
  }
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Reaps the ended child and records how it ended.
void Reap(pid_t pid, ChildOutcome& outcome) {
  int status = 0;
  pid_t ended;
  do {
    ended = ::waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended < 0) {
    outcome.errorText = std::string("wait: ") + std::strerror(errno);
  } else if (WIFEXITED(status)) {
    outcome.exitStatus = WEXITSTATUS(status);
    if (outcome.exitStatus != 0) outcome.errorText = "exit status " + std::to_string(outcome.exitStatus);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
    outcome.errorText = SignalText(outcome.signal);
  } else {
    outcome.errorText = "child ended in an unknown way";
  }
}

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The pipes of a captured child: the ends the parent keeps and those the child is given.
struct ChildPipes {
  Fd outRead, outWrite, inRead, inWrite;
};

// Plans the child's streams as the command asks; false when a pipe cannot be made (errno says why).
bool PlanStreams(const ChildCommand& command, SpawnSetup& setup, ChildPipes& pipes) {
  constexpr const char* kNullDevice = "/dev/null";
  switch (command.streams) {
    case ChildStreams::kNone:
      posix_spawn_file_actions_addopen(&setup.actions, 0, kNullDevice, O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&setup.actions, 1, kNullDevice, O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&setup.actions, 2, kNullDevice, O_WRONLY, 0);
      break;
    case ChildStreams::kCaptured:
      if (!MakePipe(pipes.outRead, pipes.outWrite) ||
          (!command.input.empty() && !MakePipe(pipes.inRead, pipes.inWrite))) {
        return false;
      }
      if (command.input.empty()) {
        posix_spawn_file_actions_addopen(&setup.actions, 0, kNullDevice, O_RDONLY, 0);
      } else {
        posix_spawn_file_actions_adddup2(&setup.actions, pipes.inRead.get(), 0);
      }
      posix_spawn_file_actions_adddup2(&setup.actions, pipes.outWrite.get(), 1);
      posix_spawn_file_actions_adddup2(&setup.actions, pipes.outWrite.get(), 2);
      break;
    case ChildStreams::kToOurOutput:
      posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
      break;
  }
  return true;
}

// The program's name and its arguments, as posix_spawn takes them (pointing into `command`).
std::vector<char*> ArgumentVector(const ChildCommand& command) {
  std::vector<char*> argv;
  argv.reserve(command.args.size() + 2);
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ChildOutcome RunChild(const ChildCommand& command) {
  ChildOutcome outcome;
  SpawnSetup setup;
  ChildPipes pipes;
  if (!PlanStreams(command, setup, pipes)) {
    outcome.errorText = std::string("pipe: ") + std::strerror(errno);
    return outcome;
  }
  std::vector<char*> argv = ArgumentVector(command);

  FlushOurOutput();
  SignalsPassedOnToChild signals;
  posix_spawnattr_setsigmask(&setup.attributes, &signals.ChildMask());
  posix_spawnattr_setsigdefault(&setup.attributes, &signals.ChildDefaults());
  // A child with a time limit leads a process group of its own, so that when the limit passes
  // everything it started (a wrapper script's children) is ended with it.
  const bool ownGroup = command.timeout.count() > 0;
  gChildLeadsItsGroup.store(ownGroup);
  if (ownGroup) posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                                 (ownGroup ? POSIX_SPAWN_SETPGROUP : 0)));
  std::optional<ChildClock::time_point> deadline;
  if (command.timeout.count() > 0) deadline = ChildClock::now() + command.timeout;
  pid_t pid = -1;
  const int code = posix_spawnp(&pid, command.program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  pipes.outWrite.Close();
  pipes.inRead.Close();
  if (code != 0) {
    RecordStartFailure(command.program, code, outcome);
    return outcome;
  }
  outcome.started = true;
  signals.Watch(pid);
  if (command.streams == ChildStreams::kCaptured)
    Exchange(pid, pipes.inWrite, pipes.outRead, command.input, deadline, outcome);
  (void)AwaitEnd(pid, deadline, outcome);  // when even waiting fails, reaping says why
  signals.Release();
  outcome.signalReceived = signals.Received();
  Reap(pid, outcome);
  if (outcome.timedOut) {
    outcome.errorText = "did not end within " +
                        std::to_string(std::chrono::ceil<std::chrono::seconds>(command.timeout).count()) +
                        " s and was stopped";
  }
  return outcome;
}

}  // namespace zt::platform

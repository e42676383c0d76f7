/*
 * Answers terminal queries through isatty, ioctl and termios, and keeps a text ready for a signal
 * handler to write before the process ends. A handler is given just the signal number, so the
 * text, its size, the descriptor and the earlier signal actions are globals, which is why one
 * WrittenOnInterrupt may live at a time. InputEcho keeps its state in the object instead, and its
 * destructor goes through Restore.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace zt::platform {

bool IsTerminal(int fd) { return isatty(fd) == 1; }

std::size_t TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// What the handler writes, and where: read in the handler, so lock-free.
char gInterruptText[WrittenOnInterrupt::kLongest];
std::atomic<std::size_t> gInterruptTextSize{0};
std::atomic<int> gInterruptFd{-1};
struct sigaction gSavedActions[kEndingSignalCount];
// Marks the signals whose action was really replaced, so that the destructor leaves the others
// alone.
bool gInstalled[kEndingSignalCount];

// Besides reading atomics this calls write, sigaction and raise, which POSIX permits in a handler.
// The raised signal stays blocked while the handler runs and is delivered, under the earlier
// action, once it returns.
void WriteThenEnd(int signal) {
  const int fd = gInterruptFd.load();
  const std::size_t size = gInterruptTextSize.load();
  if (fd >= 0 && size > 0) (void)!::write(fd, gInterruptText, size);
  // The signal again, handled as it was before: the process ends as that signal ends it.
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    if (kEndingSignals[i] == signal) ::sigaction(signal, &gSavedActions[i], nullptr);
  }
  ::raise(signal);
}

}  // namespace

WrittenOnInterrupt::WrittenOnInterrupt(int fd) {
  gInterruptTextSize.store(0);
  gInterruptFd.store(fd);
  struct sigaction action {};
  action.sa_handler = WriteThenEnd;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    gInstalled[i] = false;
    // Reads the current action without replacing it, so an ignored signal is not caught even
    // briefly.
    if (::sigaction(kEndingSignals[i], nullptr, &gSavedActions[i]) != 0) continue;
    // sa_handler is meaningful only while SA_SIGINFO is clear.
    if ((gSavedActions[i].sa_flags & SA_SIGINFO) == 0 && gSavedActions[i].sa_handler == SIG_IGN) continue;
    gInstalled[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

WrittenOnInterrupt::~WrittenOnInterrupt() {
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    if (gInstalled[i]) ::sigaction(kEndingSignals[i], &gSavedActions[i], nullptr);
  }
  gInterruptFd.store(-1);
}

void WrittenOnInterrupt::Set(std::string_view text) {
  gInterruptTextSize.store(0);  // the handler writes nothing while the text changes
  const std::size_t size = text.size() < kLongest ? text.size() : kLongest;
  std::memcpy(gInterruptText, text.data(), size);
  // Stored last, when the bytes are in place.
  gInterruptTextSize.store(size);
}

void EnableColorSequences(int) {}

struct InputEcho::State {
  int fd;
  termios saved;
  bool changed = false;
};

std::unique_ptr<InputEcho> InputEcho::Save(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return nullptr;
  return std::unique_ptr<InputEcho>(new InputEcho(std::make_unique<State>(State{fd, mode})));
}

bool InputEcho::TurnOff() {
  termios silent = state_->saved;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // Set before the attempt, so Restore writes the saved settings back even after a failed call.
  state_->changed = true;
  return tcsetattr(state_->fd, TCSANOW, &silent) == 0;
}

void InputEcho::Restore() {
  if (state_->changed) tcsetattr(state_->fd, TCSANOW, &state_->saved);
  state_->changed = false;
}

InputEcho::InputEcho(std::unique_ptr<State> state) : state_(std::move(state)) {}

InputEcho::~InputEcho() { Restore(); }

}  // namespace zt::platform

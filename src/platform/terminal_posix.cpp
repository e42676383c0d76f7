#include "platform/terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace zt::platform {

#ifdef _WIN32

namespace {
HANDLE HandleOf(int fd) {
  switch (fd) {
    case kStdinFd:
      return GetStdHandle(STD_INPUT_HANDLE);
    case kStdoutFd:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case kStderrFd:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  }
}
constexpr DWORD kEchoInput = 0x0004;
}  // namespace

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

void EnableColorSequences(int fd) {
  HANDLE handle = HandleOf(fd);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

struct InputEcho::State {
  HANDLE handle;
  DWORD saved;
  bool changed = false;
};

std::unique_ptr<InputEcho> InputEcho::Save(int fd) {
  HANDLE handle = HandleOf(fd);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return nullptr;
  return std::unique_ptr<InputEcho>(new InputEcho(std::make_unique<State>(State{handle, mode})));
}

bool InputEcho::TurnOff() {
  state_->changed = true;
  return SetConsoleMode(state_->handle, state_->saved & ~kEchoInput) != 0;
}

void InputEcho::Restore() {
  if (state_->changed) SetConsoleMode(state_->handle, state_->saved);
  state_->changed = false;
}

#else

bool IsTerminal(int fd) { return isatty(fd) == 1; }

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
  state_->changed = true;
  return tcsetattr(state_->fd, TCSANOW, &silent) == 0;
}

void InputEcho::Restore() {
  if (state_->changed) tcsetattr(state_->fd, TCSANOW, &state_->saved);
  state_->changed = false;
}

#endif

InputEcho::InputEcho(std::unique_ptr<State> state) : state_(std::move(state)) {}

InputEcho::~InputEcho() { Restore(); }

}  // namespace zt::platform

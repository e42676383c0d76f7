#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

namespace zt::platform {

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

InputEcho::InputEcho(std::unique_ptr<State> state) : state_(std::move(state)) {}

InputEcho::~InputEcho() { Restore(); }

}  // namespace zt::platform

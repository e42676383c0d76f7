/*
 * Implements the terminal operations on console handles, which HandleOf finds from the stream
 * number. A successful GetConsoleMode is what marks a stream as a console. Colour and echo are
 * single bits of the console mode, so each is switched by changing that bit in the mode read
 * earlier and writing the whole back.
 */
#include <io.h>
#include <windows.h>

#include "platform/terminal.h"

namespace zt::platform {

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
      // Other numbers are C library descriptors, whose handles the runtime knows.
      return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  }
}

constexpr DWORD kEchoInput = 0x0004;

}  // namespace

// A console answers GetConsoleMode; the C library's isatty also says yes for the NUL device.
bool IsTerminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(fd), &mode) != 0;
}

std::size_t TerminalColumns(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(HandleOf(fd), &info)) return 0;
  // Window edges are inclusive: Left 0 and Right 79 give 80 columns. The visible window is
  // measured because the screen buffer can be wider.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

// The console ends the process on Ctrl-C without a word from us.
WrittenOnInterrupt::WrittenOnInterrupt(int) {}
WrittenOnInterrupt::~WrittenOnInterrupt() {}
void WrittenOnInterrupt::Set(std::string_view) {}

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
  // Set first, so Restore puts the saved mode back even when the change fails.
  state_->changed = true;
  // Clears the echo bit alone; the other input modes stay as saved.
  return SetConsoleMode(state_->handle, state_->saved & ~kEchoInput) != 0;
}

void InputEcho::Restore() {
  if (state_->changed) SetConsoleMode(state_->handle, state_->saved);
  state_->changed = false;
}

InputEcho::InputEcho(std::unique_ptr<State> state) : state_(std::move(state)) {}

InputEcho::~InputEcho() { Restore(); }

}  // namespace zt::platform

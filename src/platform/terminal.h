// What the terminal UI needs from the operating system: whether a standard stream is a terminal,
// a console that shows colour sequences, and switching off the echo of typed input.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace zt::platform {

// Standard stream numbers (file descriptors on POSIX; mapped to the standard handles on Windows).
inline constexpr int kStdinFd = 0;
inline constexpr int kStdoutFd = 1;
inline constexpr int kStderrFd = 2;

bool IsTerminal(int fd);

// The width of the terminal behind the stream, in columns; 0 when it is none or does not say.
std::size_t TerminalColumns(int fd);

// While it lives, a signal that ends the process at a user's request (interrupt, termination,
// hang-up) first writes the text last given to Set to the stream, so that a line kept up to date
// in place is left blank, and then ends the process as that signal does. A signal that is ignored
// stays ignored. One at a time.
class WrittenOnInterrupt {
 public:
  explicit WrittenOnInterrupt(int fd);
  ~WrittenOnInterrupt();
  WrittenOnInterrupt(const WrittenOnInterrupt&) = delete;
  WrittenOnInterrupt& operator=(const WrittenOnInterrupt&) = delete;

  // At most kLongest bytes are kept; empty: nothing is written.
  static constexpr std::size_t kLongest = 256;
  void Set(std::string_view text);
};

// Makes the console behind the stream render colour escape sequences itself. Terminals on POSIX
// already do, so there this is nothing; Windows consoles need virtual-terminal processing.
void EnableColorSequences(int fd);

// The echo setting of a terminal's input: saved, switched off while a password is typed, and put
// back afterwards (also by the destructor, so an exception cannot leave the terminal silent).
class InputEcho {
 public:
  // Null when the stream is not a terminal or its settings cannot be read.
  static std::unique_ptr<InputEcho> Save(int fd);
  ~InputEcho();
  InputEcho(const InputEcho&) = delete;
  InputEcho& operator=(const InputEcho&) = delete;

  [[nodiscard]] bool TurnOff();  // false when the terminal refuses the change
  void Restore();                // puts back the saved setting; harmless when called twice

 private:
  struct State;
  explicit InputEcho(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zt::platform

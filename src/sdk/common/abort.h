// How a command ends early. Building blocks return errors as values; only command handlers
// (and the terminal operations they call: Failed, the usage failure, the option parser) end a
// command, by throwing one of these. main() is the one place that turns them into an exit status.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace zt {

// Text of the quiet abort: the recovery ends the process with status 1 and prints nothing.
inline constexpr std::string_view kQuietAbortText = "This shouldn't print anything";

// An abort carrying a text. The recovery of a command run treats the text as an exit status when
// it is a decimal integer, stays silent for the quiet abort, and otherwise prints it.
class Abort : public std::exception {
 public:
  explicit Abort(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const noexcept { return text_; }
  bool quiet() const noexcept { return text_ == kQuietAbortText; }

 private:
  std::string text_;
};

// Ends the process at once with the given status, bypassing the recovery's printing
// (the usage failure: 1; an option parse error: 2).
class ExitRequest : public std::exception {
 public:
  explicit ExitRequest(int status) : status_(status) {}
  const char* what() const noexcept override { return "exit request"; }
  int status() const noexcept { return status_; }

 private:
  int status_;
};

[[noreturn]] inline void PanicQuietly() { throw Abort(std::string(kQuietAbortText)); }

}  // namespace zt

// How a command ends early. Building blocks return errors as values (zt::Result); the code that
// decides a command cannot go on throws one of these typed endings, from wherever it stands, and
// EndingStatus is the one place that turns an ending into the process's exit status.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace zt {

// The base of every typed ending: the exit status it asks for.
class Ending : public std::exception {
 public:
  explicit Ending(int status) : status_(status) {}
  const char* what() const noexcept override { return "the command ended"; }
  int Status() const noexcept { return status_; }

 private:
  int status_;
};

// A failure whose text is shown (as it is, not as a template) before the process ends with the
// status: 1, or 2 for a configuration error found before the command starts.
class Failure : public Ending {
 public:
  explicit Failure(std::string text, int status = 1) : Ending(status), text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& Text() const noexcept { return text_; }

 private:
  std::string text_;
};

// A command line that does not fit the command, after the usage was shown: status 1, or 2 for an
// option that cannot be parsed.
class UsageFailure : public Ending {
 public:
  explicit UsageFailure(int status = 1) : Ending(status) {}
};

// An exit with the given status and nothing more to show (a child's status passed on).
class Exit : public Ending {
 public:
  explicit Exit(int status) : Ending(status) {}
};

// A quiet end with status 1: whatever the user needs to know has been said already.
class QuietEnd : public Ending {
 public:
  QuietEnd() : Ending(1) {}
};

// The exit status for an ending (the exception being handled): shows through `show` the text of a
// failure, or of an exception that is no ending (a fault), which ends with status 1 as does
// anything else thrown.
[[nodiscard]] int EndingStatus(const std::exception_ptr& ending, const std::function<void(std::string_view)>& show);

}  // namespace zt

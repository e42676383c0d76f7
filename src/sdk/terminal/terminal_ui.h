// The terminal UI over a line reader and a text writer; StdUI() is the one over the process's
// standard input and output. Every operation flushes what it wrote, so that nothing is lost or
// reordered when the process ends through an abort or a child process writes to the same terminal.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"
#include "platform/text_stream.h"
#include "sdk/terminal/ui.h"

namespace zt {

class TerminalUI final : public UI {
 public:
  // `in` answers the prompts, `out` takes the messages, `promptOut` takes the text of Ask (the
  // process's standard output in production), and `echoFd` is the terminal whose echo is
  // switched off while a password is typed.
  TerminalUI(platform::LineReader& in, platform::TextWriter& out, platform::TextWriter& promptOut,
             int echoFd = platform::kStdinFd);

  void Say(std::string_view message) override;
  void Warn(std::string_view message) override;
  void Ok() override;
  [[noreturn]] void Failed(std::string_view message) override;
  void Prompt(std::string_view message) override;
  std::string Ask(std::string_view prompt) override;
  std::string AskForPassword(std::string_view prompt) override;
  bool Confirm(std::string_view prompt) override;
  bool ConfirmWithDefault(bool defaultValue, std::string_view prompt) override;
  int SelectOne(const std::vector<std::string>& options, std::string_view prompt) override;
  std::unique_ptr<Table> MakeTable(const std::vector<std::string>& headers) override;
  platform::TextWriter& Writer() override;

 private:
  void WriteLine(std::string_view text);

  platform::LineReader& in_;
  platform::TextWriter& out_;
  platform::TextWriter& promptOut_;
  int echoFd_;
};

// A terminal UI over the given reader and writer, its prompts on standard output; when the writer
// is standard output or standard error, its console is first made to show colour sequences.
std::unique_ptr<UI> NewUI(platform::LineReader& in, platform::TextWriter& out);

// Replaces the UI that StdUI() returns (tests capture a command's output this way); null puts
// the standard one back. Returns the UI replaced, or null when it was the standard one.
std::unique_ptr<UI> SetStdUI(std::unique_ptr<UI> ui);

}  // namespace zt

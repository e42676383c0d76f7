/*
 * Puts messages, questions, menus and tables on a terminal, with one writer for output and another
 * for questions. Messages go through WriteLine to out_, while a question goes through Ask, which
 * writes to promptOut_ and reads one line from in_. The yes/no, password and menu prompts build on
 * Ask, and each gives the empty answer its own meaning. StdUI hands out one shared UI: the
 * replacement while SetStdUI has one in place, otherwise a standard UI built by the first call
 * that needs it.
 */
#include "sdk/terminal/terminal_ui.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

#include "base/integer.h"
#include "base/text_case.h"
#include "base/trim.h"
#include "base/ending.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_table.h"
#include "sdk/trace/logger.h"

namespace zt {

namespace {

bool IsYes(std::string_view answer) {
  const std::string lower = ToLower(answer);
  return lower == "y" || lower == "yes";
}

}  // namespace

TerminalUI::TerminalUI(platform::LineReader& in, platform::TextWriter& out, platform::TextWriter& promptOut, int echoFd)
    : in_(in), out_(out), promptOut_(promptOut), echoFd_(echoFd) {}

void TerminalUI::WriteLine(std::string_view text) {
  out_ << text << '\n';
  out_.Flush();  // a failed write is ignored: there is nowhere left to report it
}

void TerminalUI::Say(std::string_view message) { WriteLine(message); }

void TerminalUI::Warn(std::string_view message) { WriteLine(WarningColor(message)); }

void TerminalUI::Ok() { WriteLine(SuccessColor("OK")); }

void TerminalUI::Failed(std::string_view message) {
  out_ << FailureColor("FAILED") << '\n' << message << '\n' << '\n';
  out_.Flush();
  // The trace gets the plain word, without the colouring applied to the terminal's copy.
  Logger().Print("FAILED");
  Logger().Print(message);
  throw QuietEnd();
}

void TerminalUI::Prompt(std::string_view message) { WriteLine(PromptColor(message)); }

std::string TerminalUI::Ask(std::string_view prompt) {
  promptOut_ << '\n' << prompt << PromptColor(">") << ' ';
  promptOut_.Flush();
  // The reader keeps whatever arrived after this line for the next prompt.
  std::string line;
  if (!in_.ReadLine(line)) return "";  // no line end before the input ended
  return std::string(TrimSpace(line));
}

std::string TerminalUI::AskForPassword(std::string_view prompt) {
  auto echo = platform::InputEcho::Save(echoFd_);
  if (!echo) return "";
  // Unless echo could be turned off nothing is asked, so the password is not shown while typed;
  // the caller then gets the same empty answer as at end of input.
  const bool silent = echo->TurnOff();
  std::string answer = silent ? Ask(prompt) : "";
  // The typed line end was not echoed, so the cursor still stands after the prompt.
  Say("");
  echo->Restore();
  return answer;
}

bool TerminalUI::Confirm(std::string_view prompt) { return IsYes(Ask(prompt)); }

bool TerminalUI::ConfirmWithDefault(bool defaultValue, std::string_view prompt) {
  const std::string answer = Ask(prompt);
  // End of input counts as empty too and takes the default. A typed word such as "maybe" is a no
  // even when the default is yes.
  if (answer.empty()) return defaultValue;
  return IsYes(answer);
}

int TerminalUI::SelectOne(const std::vector<std::string>& options, std::string_view prompt) {
  Say("");
  Say(prompt);
  for (std::size_t i = 0; i < options.size(); ++i) out_ << fmt::format("{}. {}\n", i + 1, options[i]);
  // Flushed before Ask, whose question goes through another writer and could otherwise appear
  // ahead of the list.
  out_.Flush();
  for (;;) {
    const std::string answer = Ask("");
    Say("");
    // Ask also returns an empty text at end of input, so leaving here keeps the loop from asking
    // forever.
    if (answer.empty()) return -1;
    const std::optional<std::int64_t> number = ParseDecimal(answer);
    // With three options, "2" returns index 1, while "0" and "4" ask again.
    if (number && *number >= 1 && *number <= static_cast<std::int64_t>(options.size())) {
      return static_cast<int>(*number - 1);
    }
    Say("The selection was invalid. Try again.");
  }
}

std::unique_ptr<Table> TerminalUI::MakeTable(const std::vector<std::string>& headers) {
  return std::make_unique<PrintableTable>(out_, headers);
}

platform::TextWriter& TerminalUI::Writer() { return out_; }

std::unique_ptr<UI> NewUI(platform::LineReader& in, platform::TextWriter& out) {
  if (&out == &platform::StandardOutput()) platform::EnableColorSequences(platform::kStdoutFd);
  if (&out == &platform::StandardError()) platform::EnableColorSequences(platform::kStderrFd);
  return std::make_unique<TerminalUI>(in, out, platform::StandardOutput());
}

namespace {
std::unique_ptr<UI> replacement;
}  // namespace

std::unique_ptr<UI> SetStdUI(std::unique_ptr<UI> ui) { return std::exchange(replacement, std::move(ui)); }

UI& StdUI() {
  if (replacement) return *replacement;
  // Built once and kept while a replacement is in use, so removing the replacement brings the same
  // object back.
  static const std::unique_ptr<UI> standard = NewUI(platform::StandardInput(), platform::StandardOutput());
  return *standard;
}

}  // namespace zt

#include "sdk/terminal/terminal_ui.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

#include "base/integer.h"
#include "base/text_case.h"
#include "base/trim.h"
#include "sdk/common/ending.h"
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

TerminalUi::TerminalUi(platform::LineReader& in, platform::TextWriter& out, platform::TextWriter& promptOut, int echoFd)
    : in(in), out(out), promptOut(promptOut), echoFd(echoFd) {}

void TerminalUi::writeLine(std::string_view text) {
  out << text << '\n';
  out.Flush();  // a failed write is ignored: there is nowhere left to report it
}

void TerminalUi::Say(std::string_view message) { writeLine(message); }

void TerminalUi::Warn(std::string_view message) { writeLine(WarningColor(message)); }

void TerminalUi::Ok() { writeLine(SuccessColor("OK")); }

void TerminalUi::Failed(std::string_view message) {
  out << FailureColor("FAILED") << '\n' << message << '\n' << '\n';
  out.Flush();
  Logger().Print("FAILED");
  Logger().Print(message);
  throw QuietEnd();
}

void TerminalUi::Prompt(std::string_view message) { writeLine(PromptColor(message)); }

std::string TerminalUi::Ask(std::string_view prompt) {
  promptOut << '\n' << prompt << PromptColor(">") << ' ';
  promptOut.Flush();
  // The reader keeps whatever arrived after this line for the next prompt.
  std::string line;
  if (!in.ReadLine(line)) return "";  // no line end before the input ended
  return std::string(TrimSpace(line));
}

std::string TerminalUi::AskForPassword(std::string_view prompt) {
  auto echo = platform::InputEcho::Save(echoFd);
  if (!echo) return "";
  const bool silent = echo->TurnOff();
  std::string answer = silent ? Ask(prompt) : "";
  // The typed line end was not echoed, so the cursor still stands after the prompt.
  Say("");
  echo->Restore();
  return answer;
}

bool TerminalUi::Confirm(std::string_view prompt) { return IsYes(Ask(prompt)); }

bool TerminalUi::ConfirmWithDefault(bool defaultValue, std::string_view prompt) {
  const std::string answer = Ask(prompt);
  if (answer.empty()) return defaultValue;
  return IsYes(answer);
}

int TerminalUi::SelectOne(const std::vector<std::string>& options, std::string_view prompt) {
  Say("");
  Say(prompt);
  for (std::size_t i = 0; i < options.size(); ++i) out << fmt::format("{}. {}\n", i + 1, options[i]);
  out.Flush();
  for (;;) {
    const std::string answer = Ask("");
    Say("");
    if (answer.empty()) return -1;
    const std::optional<std::int64_t> number = ParseDecimal(answer);
    if (number && *number >= 1 && *number <= static_cast<std::int64_t>(options.size())) {
      return static_cast<int>(*number - 1);
    }
    Say("The selection was invalid. Try again.");
  }
}

std::unique_ptr<Table> TerminalUi::MakeTable(const std::vector<std::string>& headers) {
  return std::make_unique<PrintableTable>(out, headers);
}

platform::TextWriter& TerminalUi::Writer() { return out; }

std::unique_ptr<UI> NewUI(platform::LineReader& in, platform::TextWriter& out) {
  if (&out == &platform::StandardOutput()) platform::EnableColorSequences(platform::kStdoutFd);
  if (&out == &platform::StandardError()) platform::EnableColorSequences(platform::kStderrFd);
  return std::make_unique<TerminalUi>(in, out, platform::StandardOutput());
}

namespace {
std::unique_ptr<UI> replacement;
}  // namespace

std::unique_ptr<UI> SetStdUI(std::unique_ptr<UI> ui) { return std::exchange(replacement, std::move(ui)); }

UI& StdUI() {
  if (replacement) return *replacement;
  static const std::unique_ptr<UI> standard = NewUI(platform::StandardInput(), platform::StandardOutput());
  return *standard;
}

}  // namespace zt

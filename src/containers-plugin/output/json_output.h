// Output for scripts: `--format json` on the listings, the inspections and the creations. A listing prints each record
// of the service's answer on a line of its own, exactly as the service sent it (every member, in
// its order); the other commands print one JSON document on one line. Nothing else reaches standard
// output in this mode (no preamble, no OK, no colour, the same in every language): warnings and
// failures ("FAILED" and the message) go to standard error, with the exit status they always have.
// So a script gets JSON or nothing on standard output, and the status says which.
//
//   if (run.json) return PrintAnswerAsJson(run, "/registry/namespaces");
//
// The dispatcher decides JSON mode once for the run (run_context.h) from the command's --format,
// declared with its other options (FormatOptions for a command that has no other).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/state/run_context.h"
#include "platform/text_stream.h"
#include "sdk/terminal/ui.h"

namespace zt {

class FlagSet;

// The help text of the --format option.
std::string FormatOptionHelp();

// The options of an inspection or a command whose only option is --format.
struct FormatOptions {
  std::string format;
};
void DeclareFormatOptions(FlagSet& flags, FormatOptions& values);

// Whether words ask for JSON output: "--format json" or "--format=json", with one dash or two,
// before a "--". The dispatcher asks it once per run, of the words that are the command's own.
bool AsksForJson(std::span<const std::string> args);

// Whether the value of --format asks for JSON: "json" does; "" (not given) and "text" ask for
// the usual text. Any other value ends the command as a malformed option value does, through the
// option set it was parsed with: the message and the option list on standard error, exit
// status 2, nothing sent.
bool JsonRequested(const std::string& format, FlagSet& flags);

// The value as one line of JSON: compact, members in the order they came. Control and invisible
// characters inside strings (C0, DEL, C1, the bidirectional and zero-width format characters, the
// line and paragraph separators U+2028 and U+2029) are
// written as \u escapes, so the line cannot drive a terminal it is shown on and still decodes to
// exactly what the service sent; a text that is not UTF-8 gets U+FFFD in place of its broken bytes.
std::string JsonLine(const nlohmann::ordered_json& value);

// The UI of a run in JSON mode. WriteJson writes to the JSON channel (the inner UI's output,
// standard output in production); everything meant for a person (messages, warnings, failures,
// tables, and the request trace that is written to Writer()) goes to `errors` as plain text, its
// colour sequences removed.
class ScriptUI final : public UI {
 public:
  // Inside the run's own JSON-mode UI, JSON still goes to the channel that UI writes JSON to.
  ScriptUI(UI& inner, platform::TextWriter& errors) : inner_(JsonChannelOf(inner)), errors_(errors) {}

  void Say(std::string_view message) override;
  void Warn(std::string_view message) override;
  void Ok() override;
  [[noreturn]] void Failed(std::string_view message) override;
  void Prompt(std::string_view message) override;
  std::string Ask(std::string_view prompt) override { return inner_.Ask(prompt); }
  std::string AskForPassword(std::string_view prompt) override { return inner_.AskForPassword(prompt); }
  bool Confirm(std::string_view prompt) override { return inner_.Confirm(prompt); }
  bool ConfirmWithDefault(bool defaultValue, std::string_view prompt) override {
    return inner_.ConfirmWithDefault(defaultValue, prompt);
  }
  int SelectOne(const std::vector<std::string>& options, std::string_view prompt) override {
    return inner_.SelectOne(options, prompt);
  }
  std::unique_ptr<Table> MakeTable(const std::vector<std::string>& headers) override;
  platform::TextWriter& Writer() override { return errors_; }

  // Writes the finished JSON lines to the JSON channel and flushes it.
  void WriteJson(std::string_view lines);

 private:
  void WritePlain(std::string_view text);
  static UI& JsonChannelOf(UI& ui) {
    auto* script = dynamic_cast<ScriptUI*>(&ui);
    return script != nullptr ? script->inner_ : ui;
  }

  UI& inner_;
  platform::TextWriter& errors_;
};

// A listing in JSON mode: GET of the API base + path, then each element of the answer's list on a
// line of its own, as it came. With onlyKey (the -q of a listing), only that member of each record
// (found as the text listing finds it, without regard to letter case; null when absent). An answer
// that is JSON but no list prints nothing; one that is not JSON is a failure. Nothing is printed
// before the whole answer has been read and found readable.
void PrintRecordsAsJson(const RunContext& run, std::string_view path, std::string_view onlyKey = {});

// An inspection in JSON mode: GET of the API base + path and the answer as one JSON document on
// one line; an answer that is not JSON is a failure.
void PrintAnswerAsJson(const RunContext& run, std::string_view path);

// The answer a command has already received (a creation's), as one JSON document on one line; an
// answer that is not JSON is a failure.
void PrintBodyAsJson(const RunContext& run, std::string_view body);

}  // namespace zt

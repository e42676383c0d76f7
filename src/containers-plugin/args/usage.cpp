/*
 * Ends a command whose words were wrong by printing the right form and throwing, and spots options
 * typed behind an operand. Both misplaced-option functions build the row's flag set anew and ask
 * it, word by word, whether a declared option is named. OptionsFirstLine returns a corrected line,
 * which FailedWithUsage can print; WarnOptionsInTheCommand only warns and lets the command go on.
 */
#include "containers-plugin/args/usage.h"

#include <memory>
#include <vector>

#include "containers-plugin/cli/command_table.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/state/run_context.h"
#include "sdk/common/ending.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// The name of an option word as the row declares it (-f, --force=true: f, force); empty when the
// word is no option of the row.
std::string DeclaredName(const FlagSet& flags, std::string_view word) {
  // A lone "-" has no name behind the dash and "--" ends the options, so neither counts as an
  // option word.
  if (word.size() < 2 || word[0] != '-' || word == "--") return {};
  std::string_view name = word.substr(word[1] == '-' ? 2 : 1);
  name = name.substr(0, name.find('='));
  return flags.Defines(name) ? std::string(name) : std::string();
}

}  // namespace

void FailedWithUsage(std::string_view usage, UI& ui, std::string_view optionsFirst) {
  ui.Say(T("Incorrect Usage."));
  ui.Say(
      T("The command options or arguments were specified incorrectly. Review the following usage "
        "information and try entering the command again.\n"));
  ui.Say(T("USAGE:"));
  std::string line = "   ";
  line.append(usage);
  line.push_back('\n');
  ui.Say(line);
  if (!optionsFirst.empty()) {
    ui.Say(T("Options go before the operands: {{.Command}}", {{"Command", std::string(optionsFirst)}}));
  }
  throw UsageFailure();
}

void FailedWithUsage(const RunContext& run) {
  FailedWithUsage(run.command != nullptr ? UsageOf(*run.command) : std::string(), run.ui);
}

std::string OptionsFirstLine(const CommandRow& row, std::span<const std::string> words) {
  if (row.options == nullptr) return {};
  const std::unique_ptr<DeclaredOptions> declared = row.options();
  const FlagSet& flags = declared->Flags();
  std::vector<std::string> options;
  std::vector<std::string> operands;
  bool afterOperand = false;
  bool moved = false;
  for (std::size_t pos = 0; pos < words.size(); ++pos) {
    const std::string& word = words[pos];
    if (word == "--") {
      // Everything from "--" on, itself included, stays with the operands in its order, so in the
      // new line it still shields the words behind it.
      operands.insert(operands.end(), words.begin() + static_cast<std::ptrdiff_t>(pos), words.end());
      break;
    }
    if (DeclaredName(flags, word).empty()) {
      // An undeclared word with a dash is kept among the operands but does not count as one, so an
      // option that follows nothing else is not seen as misplaced.
      if (word.empty() || word[0] != '-') afterOperand = true;
      operands.push_back(word);
      continue;
    }
    moved = moved || afterOperand;
    options.push_back(word);
    // The value travels with its option, and the extra step keeps it from being read as an operand
    // on the next pass.
    if (flags.TakesNextWord(words, pos)) options.push_back(words[++pos]);
  }
  if (!moved) return {};
  std::string line = "skyloft zt " + std::string(row.name);
  for (const std::vector<std::string>* part : {&options, &operands}) {
    for (const std::string& word : *part) line += " " + PrintableText(word);
  }
  return line;
}

void WarnOptionsInTheCommand(const CommandRow& row, std::span<const std::string> operands, UI& ui) {
  if (row.options == nullptr || operands.size() < 2) return;
  const std::unique_ptr<DeclaredOptions> declared = row.options();
  // Operand 0 is the image, so the search starts behind it; the first option found gives the
  // single warning.
  for (std::size_t pos = 1; pos < operands.size(); ++pos) {
    if (DeclaredName(declared->Flags(), operands[pos]).empty()) continue;
    ui.Warn(
        T("'{{.Option}}' follows the image '{{.Image}}', so it is passed to the container as part of its "
          "command. To use it as an option of '{{.Command}}', write it before the image.",
          {{"Option", PrintableText(operands[pos])},
           {"Image", PrintableText(operands[0])},
           {"Command", std::string(row.name)}}));
    return;
  }
}

}  // namespace zt

/*
 * Builds the texts that describe the commands: the metadata for the host, the overview, the help
 * of one command and the answer to an unknown word. All of them draw on the command table, so a
 * change to a row shows up here by itself. Help picks the overview or CommandHelp by its argument
 * count and turns to SayNotRegistered for a word it has no help for. The overview is kept in one
 * string for the process; the other texts are made afresh on each call.
 */
#include "containers-plugin/cli/help.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/operator_settings.h"
#include "containers-plugin/cli/command_table.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/cli/help_examples.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/cli/option_notes.h"
#include "containers-plugin/args/suggestion.h"
#include "containers-plugin/args/usage.h"
#include "sdk/common/ending.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

constexpr VersionType kPluginVersion{1, 0, 0};

// The option's name without dashes, from its forms ("-m, --memory": memory).
std::string_view LongNameOf(std::string_view forms) {
  // The last form counts: "-m, --memory" is cut to "--memory" and then to "memory", while a lone
  // "-P" has no blank and gives "P".
  if (const std::size_t blank = forms.rfind(' '); blank != std::string_view::npos) forms.remove_prefix(blank + 1);
  while (forms.starts_with('-')) forms.remove_prefix(1);
  return forms;
}

// A static inside a function is made at its first use, so the text does not depend on the order in
// which files are initialised.
std::string& HelpContentText() {
  static std::string text;
  return text;
}

}  // namespace

PluginMetadata BuildPluginMetadata() {
  PluginMetadata metadata;
  metadata.name = "Zanthe-Containers";
  metadata.version = kPluginVersion;
  metadata.minCliVersion = VersionType{0, 4, 1};
  metadata.namespaces.push_back(Namespace{"zt", T("Manage containers on Skyloft")});
  for (const CommandRow& row : Commands()) {
    // A hidden row stays out of the metadata, so the host is not told of it.
    if (row.hidden) continue;
    Command command;
    command.namespaceName = "zt";
    command.name = row.name;
    command.description = DescriptionOf(row);
    command.usage = UsageOf(row);
    metadata.commands.push_back(std::move(command));
  }
  return metadata;
}

// The reference is to the shared string: a later InitHelpContent changes the text behind it.
const std::string& HelpContent() {
  if (HelpContentText().empty()) InitHelpContent();  // only help shows it: built at its first use
  return HelpContentText();
}

void InitHelpContent() {
  std::string text = "skyloft zt COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n\n";
  text += T("Zanthe Containers commands:");
  text += '\n';
  for (std::string_view name : OverviewOrder()) {
    // Each name in OverviewOrder must have a row in the table, since the pointer is used
    // unchecked.
    const CommandRow* row = FindCommand(name);
    // Command words are ASCII: padding by bytes lines the descriptions up.
    std::string entry(row->name);
    if (row->docker) entry += "(Docker)";
    text += "\n    ";
    text += entry;
    // Descriptions start 20 bytes into the entry: "groups" gets 14 blanks. The size test keeps the
    // unsigned subtraction from wrapping for a longer entry.
    text.append(entry.size() < 20 ? 20 - entry.size() : 0, ' ');
    text += OverviewDescriptionOf(*row);
  }
  text += "\n    help\n\n";
  text += T("You can run \"{{.Command}}\" for more information on commands that are followed by (Docker).\n",
            {{"Command", CommandColor("docker COMMAND --help")}});
  text += T("Use \"{{.ExportCommand}}\" or \"{{.VerboseCommand}}\" to enable debug mode.\n\n",
            {{"ExportCommand", CommandColor(fmt::format("export {}=true", "SKYLOFT_TRACE"))},
             {"VerboseCommand",
              CommandColor(fmt::format("{} COMMAND -v|--verbose [COMMAND OPTIONS] [ARGUMENTS...]", "skyloft zt"))}});
  text += T("For a full list of CLI commands, see the Zanthe Containers documentation at: {{.DocSite}}\n\n",
            {{"DocSite", std::string(settings::kDocSite)}});
  HelpContentText() = std::move(text);
}

void SayNotRegistered(std::string_view word, UI& ui) {
  ui.Say(T("{{.Skyloft}}: '{{.InvalidCommand}}' is not a registered command. See '{{.HelpCommand}}'.\n",
           {{"Skyloft", "skyloft"},
            {"InvalidCommand", PrintableText(word)},
            {"HelpCommand", CommandColor("skyloft zt help")}}));
  if (std::string_view meant = MeantCommand(word); !meant.empty()) {
    ui.Say(T("Did you mean '{{.Command}}'?", {{"Command", std::string(meant)}}));
  }
}

std::string_view MeantCommand(std::string_view word) {
  // The commands a user can type: those the host lists, help included.
  std::vector<std::string_view> names;
  for (const CommandRow& row : Commands()) {
    if (!row.hidden && row.handler != nullptr) names.push_back(row.name);
  }
  return ClosestCandidate(word, names);
}

std::string CommandHelp(const CommandRow& row) {
  std::string text = T("NAME:\n   {{.CommandName}} - {{.CommandDescription}}\n\nUSAGE:\n   {{.CommandUsage}}\n\n",
                       {{"CommandName", std::string(row.name)},
                        {"CommandDescription", DescriptionOf(row)},
                        {"CommandUsage", UsageOf(row)}});
  const std::vector<OptionHelp> options = OptionsHelpOf(row);
  if (options.empty()) return text + ExamplesBlockOf(row);
  // Option forms are ASCII: padding by bytes lines the help texts up.
  std::size_t width = 0;
  for (const OptionHelp& option : options) width = std::max(width, option.forms.size());
  text += T("OPTIONS:");
  text += '\n';
  for (const OptionHelp& option : options) {
    text += "   ";
    text += option.forms;
    // The longest form gets 3 blanks. With a width of 12 ("-m, --memory"), a form of 6 bytes gets
    // 9. The width is the maximum, so the subtraction cannot go below zero.
    text.append(width - option.forms.size() + 3, ' ');
    text += option.usage;
    if (std::string note = OptionNoteOf(row, LongNameOf(option.forms)); !note.empty()) text += " " + note;
    text += '\n';
  }
  text += '\n';
  return text + ExamplesBlockOf(row);
}

std::string PluginVersion() { return kPluginVersion.String(); }

void Help(RunContext& run, const Args& args) {
  UI& ui = run.ui;
  // The command's own name is args[0], so a size of 1 means plain help and 2 means help for one
  // command.
  if (args.size() == 1) {
    ui.Writer() << '\n' << T("USAGE:") << "\n   " << ' ' << HelpContent() << '\n';
    ui.Writer().Flush();
    return;
  }
  if (args.size() == 2) {
    const std::string& word = args[1];
    const CommandRow* row = FindCommand(word);
    // The null test must come first, as the other two read the row. A hidden command gets the same
    // answer as an unknown word.
    if (row == nullptr || row->hidden || UsageOf(*row).empty()) {
      SayNotRegistered(word, ui);
      // The user has had the message by now; the exception only ends the run.
      throw QuietEnd();
    }
    ui.Say(CommandHelp(*row));
    return;
  }
  FailedWithUsage(run);
}

}  // namespace zt

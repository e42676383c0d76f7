/*
 * Turns the rows of the command table into the texts shown to the host and the user.
 * BuildPluginMetadata makes a fresh document per call, while the overview is composed by
 * InitHelpContent and kept in the string that HelpContentText owns. Help picks its answer by the
 * number of arguments: the overview for the command word alone, one command's description and
 * usage for a second word, and the usage failure otherwise.
 */
#include "containers-plugin/help.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/operator_settings.h"
#include "containers-plugin/command_table.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/usage.h"
#include "sdk/common/abort.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// The rows the overview lists, in its own order.
std::vector<const CommandRow*> OverviewRows() {
  std::vector<const CommandRow*> rows;
  for (const CommandRow& row : Commands()) {
    // A place of zero or less keeps a row out of the overview; the hidden mark is not looked at
    // here.
    if (row.overviewPlace > 0) rows.push_back(&row);
  }
  // Orders the pointers by the member they lead to. The sort is not stable, so rows sharing a
  // place come out in no fixed order.
  std::ranges::sort(rows, {}, &CommandRow::overviewPlace);
  return rows;
}

std::string& HelpContentText() {
  static std::string text;
  return text;
}

}  // namespace

PluginMetadata BuildPluginMetadata() {
  PluginMetadata metadata;
  metadata.Name = "Zanthe-Containers";
  metadata.Version = VersionType{1, 0, 0};
  metadata.MinCliVersion = VersionType{0, 4, 1};
  metadata.Namespaces.push_back(Namespace{"zt", T("Manage containers on Skyloft")});
  for (const CommandRow& row : Commands()) {
    if (row.hidden) continue;
    Command command;
    command.Namespace = "zt";
    command.Name = row.name;
    command.Description = DescriptionOf(row);
    command.Usage = UsageOf(row);
    metadata.Commands.push_back(std::move(command));
  }
  return metadata;
}

const std::string& HelpContent() {
  // An empty string means not built yet; InitHelpContent leaves it non-empty, so later calls reuse
  // the text.
  if (HelpContentText().empty()) InitHelpContent();  // only help shows it: built at its first use
  return HelpContentText();
}

void InitHelpContent() {
  std::string text = "skyloft zt COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n\n";
  text += T("Zanthe Containers commands:");
  text += '\n';
  for (const CommandRow* row : OverviewRows()) {
    // Command words are ASCII: padding by bytes lines the descriptions up.
    std::string entry(row->name);
    if (row->docker) entry += "(Docker)";
    text += "\n    ";
    text += entry;
    // The column is 20 bytes wide, marker included: "groups" gets 14 spaces, with "(Docker)" only
    // 6. The size test keeps the unsigned subtraction from wrapping for a longer entry.
    text.append(entry.size() < 20 ? 20 - entry.size() : 0, ' ');
    text += T(row->overviewDescription);
  }
  text += "\n    help\n\n";
  text += T("You can run \"{{.Command}}\" for more information on commands that are followed by (Docker).\n",
            {{"Command", CommandColor("docker COMMAND --help")}});
  text += T("Use \"{{.ExportCommand}}\" or \"{{.VerboseCommand}}\" to enable debug mode.\n\n",
            {{"ExportCommand", CommandColor(fmt::format("export {}=true", "SKYLOFT_TRACE"))},
             {"VerboseCommand",
              CommandColor(fmt::format("{} COMMAND -v|--verbose [COMMAND OPTIONS] [ARGUMENTS...]", "skyloft zt"))}});
  text += T("For a full list of CLI commands, see the Zanthe Containers documentation at: {{.DocSite}}\n\n",
            {{"DocSite", std::string(settings::DocSite)}});
  HelpContentText() = std::move(text);
}

void SayNotRegistered(std::string_view word, UI& ui) {
  ui.Say(T("{{.Skyloft}}: '{{.InvalidCommand}}' is not a registered command. See '{{.HelpCommand}}'.\n",
                {{"Skyloft", "skyloft"}, {"InvalidCommand", std::string(word)}, {"HelpCommand", CommandColor("skyloft zt help")}}));
}

void Help(RunContext& run, const Args& args) {
  UI& ui = run.ui;
  if (args.size() == 1) {
    ui.Writer() << '\n' << T("USAGE:") << "\n   " << ' ' << HelpContent() << '\n';
    ui.Writer().Flush();
    return;
  }
  if (args.size() == 2) {
    const std::string& word = args[1];
    const std::string usage = GetUsageForCommand(word);
    // An empty usage text stands for an unknown word, which ends the command with status 1 after
    // the message.
    if (usage.empty()) {
      SayNotRegistered(word, ui);
      throw ExitRequest(1);
    }
    ui.Say(T("NAME:\n   {{.CommandName}} - {{.CommandDescription}}\n\nUSAGE:\n   {{.CommandUsage}}\n\n",
             {{"CommandName", word}, {"CommandDescription", GetDescriptionForCommand(word)}, {"CommandUsage", usage}}));
    return;
  }
  // Reached with an empty argument list as well as with three or more arguments.
  FailedWithUsage(run);
}

}  // namespace zt

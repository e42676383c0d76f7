// groups, group-inspect, group-instances, group-create, group-update and group-remove: the
// container groups of the space.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/service/api_call.h"
#include "containers-plugin/service/batch_report.h"
#include "containers-plugin/commands/group/group_create_options.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/commands/options.h"
#include "containers-plugin/commands/registry/registry_settings.h"
#include "containers-plugin/commands/group/time_text.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/service/service_records.h"
#include "containers-plugin/args/usage.h"
#include "containers-plugin/state/debug_log.h"
#include "base/split.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

using nlohmann::ordered_json;

// Published ports in decimal; an element that is not an integer shows as 0.
std::vector<std::string> PortTexts(const ordered_json& record) {
  // A record without "Ports", or with one that is not an array, gives an empty list and so an
  // empty cell.
  const ordered_json* ports = FindMember(record, "Ports");
  std::vector<std::string> texts;
  if (ports == nullptr || !ports->is_array()) return texts;
  for (const ordered_json& port : *ports) {
    if (port.is_number_integer()) {
      texts.push_back(std::to_string(port.get<std::int64_t>()));
    } else {
      texts.push_back("0");
    }
  }
  return texts;
}

}  // namespace

void DeclareGroupListOptions(FlagSet& flags, ListOptions& o) {
  flags.Var(o.quiet, "q", "Short ID");  // the parse error's option list keeps the untranslated text
  flags.SetHelpText("q", T("Only display the IDs of the container groups"));
  flags.Var(o.format, "format", FormatOptionHelp());
}

void DeclareGroupRemoveOptions(FlagSet& flags, ForceOptions& o) {
  flags.Var(o.force, "force", T("Force Deletion"), "f", T("Force Deletion"));
  flags.TakeOptionsAmongOperands();  // the usage line writes them after the names
}

void GroupList(RunContext& run, const Args& /*all*/) {
  const bool quiet = OptionValues<ListOptions>(run).quiet;
  // JSON mode is decided before the quiet listing or the table, so quiet here only picks the "Id"
  // argument for PrintRecordsAsJson. The request is then left to that function, not made twice.
  if (run.json) return PrintRecordsAsJson(run, "/containers/groups", quiet ? "Id" : "");

  const std::string body = ContainersApiCall(run, {"GET", "/containers/groups"});
  UI& ui = run.ui;
  // Nothing shows before the whole answer was read and found readable.
  if (quiet) {
    platform::TextWriter& out = ui.Writer();
    // The callback writes one ID per line straight to the writer, without a table or heading,
    // which suits use in scripts.
    ShowRecords(
        body, [&](const ordered_json& group) { out << TextMember(group, "Id") << '\n'; }, ui);
    out.Flush();
    return;
  }
  // The seven headings and the seven cells returned below are matched by position alone, so a
  // column must be added, moved or removed in both lists.
  std::unique_ptr<Table> table =
      ui.MakeTable({T("Group Id"), T("Name"), T("Status"), T("Created"), T("Updated"), T("Port"), T("Routes")});
  PrintRecordRows(
      body, *table,
      [](const ordered_json& group) -> std::vector<std::string> {
        return {TextMember(group, "Id"),
                TextMember(group, "Name"),
                TextMember(group, "Status"),
                ServiceTimeCell(TextMember(group, "Creation_time")),
                ServiceTimeCell(TextMember(group, "Updated_time")),
                std::to_string(IntegerMember(group, "Port")),
                Joined(TextListMember(group, "Routes"), ", ")};
      },
      ui);
}

// The name is escaped as one path segment, so a "/" in it cannot make the request address a
// different resource. Outside JSON mode the service's answer is shown as text, passed through
// PrintableText, without being taken apart. at(0) throws when there is no operand.
void GroupInspect(RunContext& run, const Args& /*rest*/) {
  const std::string path = "/containers/groups/" + EscapePathSegment(run.operands.at(0));
  if (run.json) return PrintAnswerAsJson(run, path);
  run.ui.Say(PrintableText(ContainersApiCall(run, {"GET", path})));
}

// Lists containers through the general container listing, narrowed by a group query. The name is
// escaped as a query value, so that an "&" in it stays part of the name instead of starting
// another parameter.
void GroupInstances(RunContext& run, const Args& /*rest*/) {
  // The first operand names the group; more are ignored.
  const std::string path = "/containers/json?group=" + EscapeQueryValue(run.operands.at(0));
  if (run.json) return PrintRecordsAsJson(run, path);
  const std::string body = ContainersApiCall(run, {"GET", path});
  // Nine headings, paired by position with the nine cells below. The "Updated" column is filled
  // from the record's "Started" time.
  std::unique_ptr<Table> table = run.ui.MakeTable({T("Container ID"), T("Name"), T("Group"), T("Image"), T("Created"),
                                                   T("Updated"), T("State"), T("Private IP"), T("Port")});
  PrintRecordRows(
      body, *table,
      [](const ordered_json& container) -> std::vector<std::string> {
        // Group name and private IP come from nested records, fetched with RecordMember before the
        // text is read. Unlike the group list, whose times are texts, "Created" and "Started" are
        // read here as integers counting epoch seconds.
        return {TextMember(container, "Id"),
                TextMember(container, "Name"),
                TextMember(RecordMember(container, "Group"), "Name"),
                TextMember(container, "Image"),
                EpochSecondsCell(IntegerMember(container, "Created")),
                EpochSecondsCell(IntegerMember(container, "Started")),
                TextMember(container, "ContainerState"),
                TextMember(RecordMember(container, "NetworkSettings"), "IpAddress"),
                Joined(PortTexts(container), ",")};
      },
      run.ui);
}

// Prepares and checks everything before the one POST, then reports from the answer. The options
// are a local copy because NormaliseCounts rewrites the counts in place; the request body and the
// closing report both use the rewritten ones.
void GroupCreate(RunContext& run, const Args& /*args*/) {
  CreateOptions options = OptionValues<CreateOptions>(run);
  const Args& operands = run.operands;
  nlohmann::json env = EnvironmentEntries(options, run.ui);
  NormaliseCounts(options, run.ui);
  const std::string registryHost = ReadRegistrySettings(run).registryHost;

  // Runs after the counts were normalised, so it judges the values that will be sent.
  // operands.front() below is undefined on an empty list, so an image name must be present once
  // this returns.
  CheckCreateOptions(options, operands, run.ui);
  DebugLog("Image", operands.front());
  const std::string image = CompleteImageName(operands.front(), registryHost);
  DebugLog("Processed Image", image);

  // The first operand is the image and the others are the container's command: "img sh -c ls"
  // gives sh, -c, ls, and an image alone gives an empty command.
  const Args cmd(operands.begin() + 1, operands.end());
  // env is moved into the body and must not be used after this line.
  const nlohmann::json body = CreationBody(options, std::move(env), image, cmd);
  // The binding headers go after the JSON headers.
  const std::string answer = ContainersApiCall(
      run, {"POST", "/containers/groups", nlohmann::ordered_json(body), BindingHeaders(options.bind, run.tok)});
  UI& ui = run.ui;
  const FlagSet& flags = run.options->Flags();
  // Works from the option texts as typed, under both the long and the short name, rather than from
  // the parsed options.
  const std::vector<std::string> droppedPorts = DroppedPortWarnings(flags.TextsGiven({"publish", "p"}));
  if (run.json) {
    // The answer is printed before the warnings and is not decoded by DecodeCreateInfo in this
    // mode.
    PrintBodyAsJson(run, answer);
    for (const std::string& warning : droppedPorts) ui.Warn(PrintableText(warning));
    return;
  }
  const CreateInfo created = DecodeCreateInfo(answer);

  ui.Ok();
  ui.Say(T("Group creation was requested."));
  if (!created.warnings.empty()) ui.Warn(PrintableText(PlainValueText(created.warnings)));
  // PrintableText is applied inside CommandColor, so it handles the name and ID only and leaves
  // the colouring around them alone.
  ui.Say(T("Created group \"{{.Name}}\" (id: {{.ID}}).",
           {{"Name", CommandColor(PrintableText(options.name))}, {"ID", CommandColor(PrintableText(created.id))}}));
  ui.Say(T("Minimum container instances: ") + options.min);
  ui.Say(T("Maximum container instances: ") + options.max);
  ui.Say(T("Desired container instances: ") + options.desired);
  // What the request left out of what was typed, after the report so that its lines stay as they
  // are; in JSON mode on standard error.
  for (const std::string& warning : droppedPorts) ui.Warn(PrintableText(warning));
}

void GroupUpdate(RunContext& run, const Args& /*rest*/) {
  GroupUpdateOptions options = OptionValues<GroupUpdateOptions>(run);
  Instance& counts = options.counts;
  const ArrayFlags& env = options.env;

  // An empty text means the count was not given. This is tested before NormaliseCount may rewrite
  // the texts, and a single count or one -e is enough to go on.
  if (counts.min.empty() && counts.max.empty() && counts.desired.empty() && env.empty()) {
    FailedWithUsage(run);
  }
  DebugLog("env-vars:", env);
  const std::string& groupName = run.operands.at(0);  // the one operand, after the options
  // The pointers let NormaliseCount change each text in place; counts refers into options, and
  // InstanceJson below reads the results.
  for (std::string* count : {&counts.desired, &counts.max, &counts.min}) NormaliseCount(*count, run.ui);

  // Both members are sent even when only one was asked for. Without -e, "Environment" is null
  // rather than an empty list, which keeps "not given" apart from a list of entries; with -e A=1
  // -e B=2 it is ["A=1","B=2"].
  const nlohmann::ordered_json body = {
      {"Environment", env.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(env)},
      {"NumberInstances", nlohmann::ordered_json(InstanceJson(counts))},
  };
  // The PATCH request itself is made inside this argument, so removing the log line would also
  // remove the update.
  DebugLog("response body:", ContainersApiCall(run, {"PATCH", GroupPath(groupName), body}));
  run.ui.Ok();
  run.ui.Say(T("Group update was requested."));
  // The service replaces the whole environment of the group with the entries sent.
  if (!env.empty()) {
    run.ui.Warn(
        T("The group's environment variables were replaced by the {{.Count}} given with -e: any other "
          "variable it had is gone.",
          {{"Count", std::to_string(env.size())}}));
  }
}

void GroupRemove(RunContext& run, const Args& /*rest*/) {
  const Args& names = run.operands;  // one at least: options alone name no group
  const bool force = OptionValues<ForceOptions>(run).force;

  // SendBatch gets the names and two callbacks: one builds the request for a name, the other the
  // line for its success. force is captured by value and applies to every name alike.
  SendBatch(run, {.items = names,
                  .request =
                      [force](const std::string& name) {
                        // For a forced removal the query is added behind the finished path, so its
                        // "?" is not escaped with the name.
                        return ApiRequest{"DELETE", GroupPath(name) + (force ? "?force=true" : "")};
                      },
                  .success =
                      [](const std::string& name) {
                        return T("Group removal for '{{.Name}}' was requested.", {{"Name", PrintableText(name)}});
                      }});
}

}  // namespace zt

// volumes, volume-inspect, volume-create, volume-remove, volume-space-add and volume-space-remove:
// the named persistent storage of the space, and which other spaces may see it.
#include "containers-plugin/commands/options.h"
#include "containers-plugin/commands/volume.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/args/usage.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/service/service_records.h"
#include "containers-plugin/args/usage.h"
#include "containers-plugin/state/debug_log.h"
#include "base/split.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

VolumeRecord ReadVolumeRecord(const nlohmann::ordered_json& record) {
  return {TextMember(record, "hostPath"), TextMember(record, "spaceGuid"), TextMember(record, "volName"),
          TextMember(record, "fsId"), TextListMember(record, "otherSpaceVisibility")};
}

VolumeRecords DecodeVolumes(const std::string& body, UI& ui) {
  VolumeRecords volumes;
  VisitRecords(
      body, [&](const nlohmann::ordered_json& record) { volumes.push_back(ReadVolumeRecord(record)); }, ui);
  return volumes;
}

namespace {

std::string VolumePath(const std::string& name) { return "/volumes/" + EscapePathSegment(name); }

// The trace shows this answer as the byte values of its body rather than as text.
std::vector<std::string> ByteValues(std::string_view body) {
  std::vector<std::string> values;
  values.reserve(body.size());
  for (const char byte : body) values.push_back(std::to_string(static_cast<unsigned char>(byte)));
  return values;
}

// volume-space-add and volume-space-remove: arguments are the sub-command word, the volume name and
// the spaces; the body holds the spaces under `listKey`.
void ChangeVisibility(const RunContext& run, const Args& rest, const char* listKey) {
  const std::string& volumeName = rest.at(1);
  const nlohmann::ordered_json body = {{listKey, std::vector<std::string>(rest.begin() + 2, rest.end())}};
  DebugLog("response body:", ByteValues(ContainersApiCall(run, {"POST", VolumePath(volumeName), body})));
  run.ui.Ok();
  run.ui.Say(T("Volume '{{.Name}}' was modified.", {{"Name", PrintableText(volumeName)}}));
}

}  // namespace

void DeclareVolumeListOptions(FlagSet& flags, VolumeListOptions& o) {
  flags.Var(o.table, "table", T("Table format"));
  flags.Var(o.format, "format", FormatOptionHelp());
}

void VolumeList(RunContext& run, const Args& /*all*/) {
  const bool tableFormat = OptionValues<VolumeListOptions>(run).table;
  // Records are records: --table chooses between two text layouts only.
  if (run.json) return PrintRecordsAsJson(run, "/volumes/json");

  const std::string body = ContainersApiCall(run, {"GET", "/volumes/json"});
  UI& ui = run.ui;
  if (!tableFormat) {
    platform::TextWriter& out = ui.Writer();
    ShowRecords(
        body, [&](const nlohmann::ordered_json& record) { out << ReadVolumeRecord(record).volName << '\n'; }, ui);
    out.Flush();
    return;
  }
  std::unique_ptr<Table> table =
      ui.MakeTable({T("Name"), T("Space ID"), T("File System ID"), T("Host Path"), T("Other Space Visibility")});
  PrintRecordRows(
      body, *table,
      [](const nlohmann::ordered_json& record) -> std::vector<std::string> {
        const VolumeRecord volume = ReadVolumeRecord(record);
        return {volume.volName, volume.spaceGuid, volume.fsId, volume.hostPath,
                Joined(volume.otherSpaceVisibility, ",")};
      },
      ui);
}

void VolumeInspect(RunContext& run, const Args& /*rest*/) {
  const Args& operands = run.operands;  // one or two
  // With a space id, it comes last and the volume name before it.
  std::string path;
  if (operands.size() == 2) {
    path = "/volumes/" + EscapePathSegment(operands[1]) + "/" + EscapePathSegment(operands[0]) + "/json";
  } else {
    path = VolumePath(operands[0]) + "/json";
  }
  if (run.json) return PrintAnswerAsJson(run, path);
  run.ui.Say(PrintableText(ContainersApiCall(run, {"GET", path})));
}

void VolumeCreate(RunContext& run, const Args& /*rest*/) {
  // A volume name and, optionally, the file share to create it on; more operands name nothing
  // sensible, and a request for a volume without a name would only be refused by the service.
  const Args& operands = run.operands;
  if (operands.empty() || operands.size() > 2) FailedWithUsage(run);
  const std::string& volumeName = operands[0];
  const std::string shareName = operands.size() == 2 ? operands[1] : "";

  std::string path = "/volumes/create?name=" + EscapeQueryValue(volumeName);
  if (!shareName.empty()) path += "&fsName=" + EscapeQueryValue(shareName);
  const std::string answer = ContainersApiCall(run, {"POST", path});
  if (run.json) return PrintBodyAsJson(run, answer);
  DebugLog("response body:", answer);
  run.ui.Ok();
  run.ui.Say(T("Volume '{{.Name}}' was created.", {{"Name", PrintableText(volumeName)}}));
}

void VolumeRemove(RunContext& run, const Args& rest) {
  const std::string& volumeName = rest.back();
  DebugLog("response body:", ContainersApiCall(run, {"DELETE", VolumePath(volumeName)}));
  run.ui.Ok();
  run.ui.Say(T("Volume '{{.Name}}' was removed.", {{"Name", PrintableText(volumeName)}}));
}

void VolumeAddSpace(RunContext& run, const Args& rest) { ChangeVisibility(run, rest, "addSpaces"); }

void VolumeRemoveSpace(RunContext& run, const Args& rest) { ChangeVisibility(run, rest, "removeSpaces"); }

}  // namespace zt

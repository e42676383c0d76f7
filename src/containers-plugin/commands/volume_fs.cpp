// volume-fs, volume-fs-inspect, volume-fs-create, volume-fs-remove and volume-fs-flavors: the
// ordered network storage on which volumes are created.
#include "containers-plugin/commands/volume_fs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

// Field names must match the answer's own spelling, which mixes created_date and updated_date with
// camel case such as fsName. The initialisers must also stay in the order in which FileShareRecord
// declares its members.
FileShareRecord ReadFileShareRecord(const nlohmann::ordered_json& record) {
  return {.capacity = IntegerMember(record, "capacity"),
          .createdDate = TextMember(record, "created_date"),
          .fsName = TextMember(record, "fsName"),
          .hostPath = TextMember(record, "hostPath"),
          .iops = NumberMember(record, "iops"),
          .orderId = IntegerMember(record, "orderId"),
          .spaceGuid = TextMember(record, "spaceGuid"),
          .state = TextMember(record, "state"),
          .updatedDate = TextMember(record, "updated_date")};
}

// Gathers the whole list in the order VisitRecords hands the records over. VolumeFsList does not
// go through here: it turns each record straight into a row.
FileShareRecords DecodeShares(const std::string& body, UI& ui) {
  FileShareRecords shares;
  VisitRecords(
      body, [&](const nlohmann::ordered_json& record) { shares.push_back(ReadFileShareRecord(record)); }, ui);
  return shares;
}

namespace {

// Escaping keeps the name one path segment, so a slash in it cannot lead to another resource.
std::string SharePath(const std::string& name) { return "/volumes/fs/" + EscapePathSegment(name); }

}  // namespace

// JSON mode returns before the table's own request is made, so the list is not fetched here a
// second time.
void VolumeFsList(RunContext& run, const Args& /*args*/) {
  if (run.json) return PrintRecordsAsJson(run, "/volumes/fs/json");
  const std::string body = ContainersApiCall(run, {"GET", "/volumes/fs/json"});
  std::unique_ptr<Table> table = run.ui.MakeTable({T("Name"), T("Size"), T("IOPS/GB"), T("Created"), T("State")});
  PrintRecordRows(
      body, *table,
      [](const nlohmann::ordered_json& record) -> std::vector<std::string> {
        const FileShareRecord share = ReadFileShareRecord(record);
        // The cells must follow the order of the headings above. The rate gets two decimals, so 4
        // is shown as 4.00 and 0.25 as 0.25.
        return {share.fsName, std::to_string(share.capacity), fmt::format("{:.2f}", share.iops), share.createdDate,
                share.state};
      },
      run.ui);
}

// The share's name is the first operand; at() throws when there is none.
void VolumeFsInspect(RunContext& run, const Args& /*rest*/) {
  const std::string path = SharePath(run.operands.at(0)) + "/json";
  if (run.json) return PrintAnswerAsJson(run, path);
  run.ui.Say(PrintableText(ContainersApiCall(run, {"GET", path})));
}

// The operands are counted from the end: with {"fs-create", "data", "20", "4"}, the name is at 4 -
// 3 = 1, the size is "20" and the rate "4". With fewer than three arguments the unsigned index
// wraps round and at() throws before anything is sent.
void VolumeFsCreate(RunContext& run, const Args& rest) {
  // The service judges size and rate; they are passed on exactly as typed.
  const std::string& name = rest.at(rest.size() - 3);
  const std::string& size = rest.at(rest.size() - 2);
  const std::string& rate = rest.back();
  // Size and rate stay JSON strings, as in "fsSize": "20", because they are never converted to
  // numbers.
  const nlohmann::ordered_json body = {{"fsIOPS", rate}, {"fsName", name}, {"fsSize", size}};

  // Ordering and removing shares is authorised by the user's token rather than by the space's
  // client certificate, in every mode.
  DebugLog(
      "response body:",
      ContainersApiCall(run, {.method = "POST", .path = "/volumes/fs/create", .body = body, .auth = Auth::kToken}));
  run.ui.Ok();
  // Only the request is confirmed: nothing here waits for the share to be ready, and its state can
  // be read from the list.
  run.ui.Say(T("Create filesystem request accepted: {{.FSName}}.", {{"FSName", PrintableText(name)}}));
}

// The share's name is the last argument, so rest must not be empty. It is escaped for the path but
// made printable for the message.
void VolumeFsRemove(RunContext& run, const Args& rest) {
  const std::string& name = rest.back();
  DebugLog("response body:",
           ContainersApiCall(run, {.method = "DELETE", .path = SharePath(name), .auth = Auth::kToken}));
  run.ui.Ok();
  run.ui.Say(T("Filesystem '{{.FSName}}' was removed.", {{"FSName", PrintableText(name)}}));
}

// The answer is printed as a whole, without decoding it into records; the blank lines around it
// belong to the text form only.
void VolumeFsFlavorList(RunContext& run, const Args& /*args*/) {
  if (run.json) return PrintAnswerAsJson(run, "/volumes/fs/flavors/json");
  run.ui.Say("\n" + PrintableText(ContainersApiCall(run, {"GET", "/volumes/fs/flavors/json"})) + "\n");
}

}  // namespace zt

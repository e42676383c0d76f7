// groups, group-inspect and group-instances: the read-only views of the space's container groups.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/run_context.h"
#include "containers-plugin/api_call.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/service_records.h"
#include "containers-plugin/time_text.h"
#include "containers-plugin/util.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

using nlohmann::ordered_json;

// Published ports in decimal; an element that is not an integer shows as 0.
std::vector<std::string> PortTexts(const ordered_json& record) {
  // A missing "Ports" member, or one that is not an array, gives an empty list, while a bad
  // element inside an array keeps its place: [80, "x", 443] gives "80", "0", "443".
  const ordered_json* ports = FindMember(record, "Ports");
  std::vector<std::string> texts;
  if (ports == nullptr || !ports->is_array()) return texts;
  for (const ordered_json& port : *ports) {
    // A number with a fraction, such as 80.5, is not an integer here either and takes the "0"
    // branch.
    if (port.is_number_integer()) {
      texts.push_back(std::to_string(port.get<std::int64_t>()));
    } else {
      texts.push_back("0");
    }
  }
  return texts;
}

}  // namespace

// One request serves both forms of the listing; -q only decides how the answer is shown, so the
// flags are parsed before anything is sent.
void GroupList(RunContext& run, const Args& all) {
  bool quiet = false;
  FlagSet flags;
  flags.Var(quiet, "q", "Short ID");
  flags.ParseAfterWord(all);

  const std::string body = ContainersApiCall(run, "GET", "/containers/groups");
  UI& ui = StdUI();
  // Rows are built as the records are read; nothing shows before the whole answer was read.
  if (quiet) {
    std::vector<std::string> ids;
    // Collected first and said afterwards, so that an answer that fails partway through leaves no
    // partial list for a script to take as complete.
    VisitRecords(body, [&](const ordered_json& group) { ids.push_back(TextMember(group, "Id")); });
    for (const std::string& id : ids) ui.Say(id);
    return;
  }
  std::unique_ptr<Table> table =
      ui.MakeTable({T("Group Id"), T("Name"), T("Status"), T("Created"), T("Updated"), T("Port"), T("Routes")});
  VisitRecords(body, [&](const ordered_json& group) {
    // The cells must stay in the order of the seven headings above. Group times arrive as texts,
    // hence ServiceTimeCell, which passes on unchanged what it cannot read.
    table->Add({TextMember(group, "Id"), TextMember(group, "Name"), TextMember(group, "Status"),
                ServiceTimeCell(TextMember(group, "Creation_time")), ServiceTimeCell(TextMember(group, "Updated_time")),
                std::to_string(IntegerMember(group, "Port")), Joined(TextListMember(group, "Routes"), ", ")});
  });
  table->Print();
}

void GroupInspect(RunContext& run, const Args& rest) {
  // Position 0 holds the command word, so the name is at 1; at() throws when it is absent. The
  // name is escaped as a path segment because it becomes part of the path.
  const std::string path = "/containers/groups/" + EscapePathSegment(rest.at(1));
  // The answer is not decoded: the user sees the service's own JSON, passed through PrintableText
  // first.
  StdUI().Say(PrintableText(ContainersApiCall(run, "GET", path)));
}

void GroupInstances(RunContext& run, const Args& rest) {
  // Here the name is a query value, not a path segment, so it needs the other escape function; a
  // bare "&" in it would begin a new parameter.
  const std::string path = "/containers/json?group=" + EscapeQueryValue(rest.at(1));
  const std::string body = ContainersApiCall(run, "GET", path);
  std::unique_ptr<Table> table = StdUI().MakeTable({T("Container ID"), T("Name"), T("Group"), T("Image"), T("Created"),
                                                    T("Updated"), T("State"), T("Private IP"), T("Port")});
  VisitRecords(body, [&](const ordered_json& container) {
    // Unlike the group listing, container times are numbers of seconds, hence EpochSecondsCell.
    // The "Updated" column is filled from "Started", and the group name and IP address come from
    // nested records.
    table->Add({TextMember(container, "Id"), TextMember(container, "Name"), TextMember(RecordMember(container, "Group"), "Name"),
                TextMember(container, "Image"), EpochSecondsCell(IntegerMember(container, "Created")),
                EpochSecondsCell(IntegerMember(container, "Started")), TextMember(container, "ContainerState"),
                TextMember(RecordMember(container, "NetworkSettings"), "IpAddress"),
                Joined(PortTexts(container), ",")});
  });
  table->Print();
}

}  // namespace zt

// groups, group-inspect and group-instances: the read-only views of the space's container groups.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/request/containers_api.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/time_text.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

using nlohmann::ordered_json;

// The service's lists are read leniently: a member of the wrong kind leaves its field empty, an
// element that is not an object gives an empty record, and a body that is not a JSON list gives
// no records at all.
std::vector<ordered_json> Records(const std::string& body) {
  const ordered_json list = ordered_json::parse(body, nullptr, false);
  if (!list.is_array()) return {};
  return std::vector<ordered_json>(list.begin(), list.end());
}

std::string TextOf(const ordered_json& record, std::string_view key) {
  std::string text;
  (void)ReadField(record, key, text);
  return text;
}

std::int64_t IntegerOf(const ordered_json& record, std::string_view key) {
  std::int64_t number = 0;
  (void)ReadField(record, key, number);
  return number;
}

const ordered_json& MemberOf(const ordered_json& record, std::string_view key) {
  static const ordered_json kAbsent;
  const ordered_json* member = FindMember(record, key);
  return member ? *member : kAbsent;
}

// The elements of a list member joined by the separator; elements of the wrong kind show empty.
template <class Show>
std::string JoinedListOf(const ordered_json& record, std::string_view key, std::string_view separator, Show show) {
  const ordered_json& list = MemberOf(record, key);
  std::string joined;
  if (!list.is_array()) return joined;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) joined += separator;
    joined += show(list[i]);
  }
  return joined;
}

std::string TextElement(const ordered_json& element) { return element.is_string() ? element.get<std::string>() : ""; }

std::string IntegerElement(const ordered_json& element) {
  if (element.is_number_integer()) return std::to_string(element.get<std::int64_t>());
  if (element.is_number_unsigned()) return std::to_string(element.get<std::uint64_t>());
  return "0";
}

}  // namespace

void MultiCmd::GroupList(const std::string& /*tok*/, const std::string& spaceId, const Args& all) {
  bool quiet = false;
  FlagSet flags;
  flags.Var(quiet, "q", "Short ID");
  flags.ParseAfterWord(all);

  const std::vector<ordered_json> groups = Records(ContainersApiCall(ccsHost, spaceId, "GET", "/containers/groups"));
  UI& ui = StdUI();
  if (quiet) {
    for (const ordered_json& group : groups) ui.Say(TextOf(group, "Id"));
    return;
  }
  std::unique_ptr<Table> table =
      ui.MakeTable({T("Group Id"), T("Name"), T("Status"), T("Created"), T("Updated"), T("Port"), T("Routes")});
  for (const ordered_json& group : groups) {
    table->Add({TextOf(group, "Id"), TextOf(group, "Name"), TextOf(group, "Status"),
                ServiceTimeCell(TextOf(group, "Creation_time")), ServiceTimeCell(TextOf(group, "Updated_time")),
                std::to_string(IntegerOf(group, "Port")), JoinedListOf(group, "Routes", ", ", TextElement)});
  }
  table->Print();
}

void MultiCmd::GroupInspect(const std::string& /*tok*/, const std::string& spaceId, const Args& rest) {
  const std::string path = "/containers/groups/" + EscapePathSegment(rest.at(1));
  StdUI().Say(ContainersApiCall(ccsHost, spaceId, "GET", path));
}

void MultiCmd::GroupInstances(const std::string& /*tok*/, const std::string& spaceId, const Args& rest) {
  const std::string path = "/containers/json?group=" + EscapeQueryValue(rest.at(1));
  const std::vector<ordered_json> containers = Records(ContainersApiCall(ccsHost, spaceId, "GET", path));
  std::unique_ptr<Table> table = StdUI().MakeTable({T("Container ID"), T("Name"), T("Group"), T("Image"), T("Created"),
                                                    T("Updated"), T("State"), T("Private IP"), T("Port")});
  for (const ordered_json& container : containers) {
    table->Add({TextOf(container, "Id"), TextOf(container, "Name"), TextOf(MemberOf(container, "Group"), "Name"),
                TextOf(container, "Image"), EpochSecondsCell(IntegerOf(container, "Created")),
                EpochSecondsCell(IntegerOf(container, "Started")), TextOf(container, "ContainerState"),
                TextOf(MemberOf(container, "NetworkSettings"), "IpAddress"),
                JoinedListOf(container, "Ports", ",", IntegerElement)});
  }
  table->Print();
}

}  // namespace zt

/*
 * Gathers the info summary and writes it as a single JSON document in place of the table.
 * PrintInfoAsJson reads the registry settings, runs five GET queries side by side and keeps each
 * body at the position of its path; decoding starts once all of them have ended. The small helpers
 * turn an absent or wrongly typed member into null, so a reader can tell a value that was not
 * reported from a real 0 or empty text. Settings and run state are combined with the decoded
 * answers only at the end, in one write.
 */
#include "containers-plugin/commands/info_json.h"

#include <chrono>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "containers-plugin/service/api_call.h"
#include "containers-plugin/commands/info.h"
#include "containers-plugin/commands/registry/registry_settings.h"
#include "containers-plugin/service/concurrent_tasks.h"
#include "containers-plugin/cli/help.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/state/debug_log.h"
#include "platform/text_stream.h"
#include "sdk/common/bounded_json.h"
#include "sdk/configuration/config_helpers/json_fields.h"

namespace zt {

namespace {

using nlohmann::ordered_json;

// An answer that fills the summary; null when it is not JSON, as the table shows it empty.
ordered_json InfoAnswer(std::string_view body) {
  std::optional<ordered_json> answer = ParseBoundedOrderedJson(body);
  return answer ? std::move(*answer) : ordered_json();
}

// A member of the kind the key promises, as the service sent it; null when absent or of another kind.
ordered_json InfoNumber(const ordered_json& record, std::string_view key) {
  // The number is passed on as it came: a limit of -1 stays -1 here, where the table shows
  // "Unlimited". A quoted "5" is text and gives null.
  const ordered_json* member = FindMember(record, key);
  return member != nullptr && member->is_number() ? *member : ordered_json();
}

// The counterpart for texts: a version sent as the number 7 gives null, not "7".
ordered_json InfoText(const ordered_json& record, std::string_view key) {
  const ordered_json* member = FindMember(record, key);
  return member != nullptr && member->is_string() ? *member : ordered_json();
}

const ordered_json& InfoRecord(const ordered_json& record, std::string_view key) {
  // Static because the function returns a reference, which must not point to a temporary.
  // Otherwise the result points into record, so record has to outlive it.
  static const ordered_json kNoRecord = ordered_json::object();
  const ordered_json* member = FindMember(record, key);
  return member != nullptr && member->is_object() ? *member : kNoRecord;
}

ordered_json NumbersOf(const ordered_json& record, std::initializer_list<const char*> keys) {
  ordered_json numbers = ordered_json::object();
  // Each requested key is written even when its value is null, so the object has the same shape
  // whatever the service sent.
  for (const char* key : keys) numbers[key] = InfoNumber(record, key);
  return numbers;
}

// A targeted organisation or space; null when none is targeted (the table leaves its row out).
ordered_json TargetOf(const std::string& name, const std::string& guid) {
  // The name alone decides, as in the table; a guid without a name still gives null.
  if (name.empty()) return nullptr;
  return {{"name", name}, {"guid", guid}};
}

// The moment in UTC, to the second: 2026-12-15T20:38:26Z.
std::string UtcDateTime(std::chrono::system_clock::time_point point) {
  using namespace std::chrono;
  // Floor, unlike truncation, also rounds down before 1970, which keeps the time of day from going
  // negative: one second before the epoch becomes day -1 plus 86399 seconds, 1969-12-31T23:59:59Z.
  const sys_seconds whole = floor<seconds>(point);
  const sys_days day = floor<days>(whole);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(whole - day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

}  // namespace

void PrintInfoAsJson(RunContext& run) {
  ScriptUI ui(run.ui, platform::StandardError());
  const VersionType version = BuildPluginMetadata().version;
  const auto [registryHost, debugMode] = ReadRegistrySettings(run);

  DebugLog("spaceId", run.spaceId);
  // The order is fixed: the bodies are read by index below, so a path inserted in the middle would
  // shift every answer after it.
  const std::string_view paths[] = {"/containers/usage", "/containers/version", "/registry/namespaces",
                                    "/containers/floating-ips?all=true", "/containers/messages"};
  std::string bodies[std::size(paths)];
  RunConcurrently(
      std::size(paths),
      [&](std::size_t position, UI& taskUI) {
        // Each task writes only its own element, so the tasks need no lock.
        bodies[position] = ContainersApiCall(run, {"GET", std::string(paths[position])}, taskUI);
      },
      ui);
  // The messages body is left out on purpose of this check: readable messages alone make no
  // summary, and unreadable ones become an empty array below.
  EndUnlessAnyIsReadable({bodies[0], bodies[1], bodies[2], bodies[3]}, ui);
  const ordered_json usage = InfoAnswer(bodies[0]);
  const ordered_json versionAnswer = InfoAnswer(bodies[1]);
  const ordered_json namespaceAnswer = InfoAnswer(bodies[2]);
  const ordered_json addresses = InfoAnswer(bodies[3]);
  const ordered_json messages = InfoAnswer(bodies[4]);

  std::size_t bound = 0;
  if (addresses.is_array()) {
    for (const ordered_json& address : addresses) {
      const ordered_json container = InfoText(InfoRecord(address, "Bindings"), "ContainerId");
      // The kind is tested first because get_ref throws on null, which is what InfoText gives for
      // an address without a container id.
      if (container.is_string() && !container.get_ref<const std::string&>().empty()) ++bound;
    }
  }

  // An ordered_json keeps its keys in the order written here.
  const ordered_json document = {
      {"dateTime", UtcDateTime(std::chrono::system_clock::now())},
      {"debugMode", debugMode},
      {"ccsHost", run.ccsHost},
      {"registryHost", registryHost},
      {"apiEndpoint", run.cfApi},
      {"org", TargetOf(run.orgName, run.orgId)},
      {"space", TargetOf(run.spaceName, run.spaceId)},
      {"cliVersion", version.String()},
      {"apiVersion",
       {{"Version", InfoText(versionAnswer, "Version")},
        {"BuildId", InfoText(versionAnswer, "BuildId")},
        {"BuildTime", InfoText(versionAnswer, "BuildTime")}}},
      {"namespace", namespaceAnswer.is_object() ? InfoText(namespaceAnswer, "namespace") : ordered_json()},
      {"environment", InfoText(usage, "Environment")},
      {"limits", NumbersOf(InfoRecord(usage, "Limits"), {"containers", "vcpu", "memory_MB", "floating_ips"})},
      {"usage", NumbersOf(InfoRecord(usage, "Usage"), {"containers", "running", "vcpu", "memory_MB", "floating_ips"})},
      {"publicIPsBound", bound},
      {"messages", messages.is_array() ? messages : ordered_json::array()},
  };
  // Nothing of the document is written before this point, so a command that ends early leaves no
  // half-written JSON.
  ui.WriteJson(JsonLine(document) + "\n");
}

}  // namespace zt

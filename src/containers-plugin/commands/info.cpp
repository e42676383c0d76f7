// info: where the plug-in points, its version, and what the service reports for the space, in one
// two-column table, followed by the service's system messages.
#include "containers-plugin/commands/info.h"

#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/commands/info_json.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/cli/help.h"
#include "containers-plugin/commands/registry/registry_settings.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/commands/registry/registry_namespace.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/service/concurrent_tasks.h"
#include "containers-plugin/service/holding_ui.h"
#include "containers-plugin/service/service_records.h"
#include "containers-plugin/state/debug_log.h"
#include "platform/local_zone.h"
#include "sdk/common/bounded_json.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/printable_table.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

namespace {

using nlohmann::ordered_json;

// The answer as JSON; null when it is not JSON or nests deeper than any answer does. These answers
// only fill the summary, so what cannot be read shows as empty rather than ending the command.
ordered_json LenientAnswer(std::string_view body) {
  std::optional<ordered_json> answer = ParseBoundedOrderedJson(body);
  return answer ? std::move(*answer) : ordered_json();
}

std::string QuotaText(const ordered_json& record, std::string_view key) {
  const std::int64_t number = IntegerMember(record, key);
  return number < 0 ? T("Unlimited") : std::to_string(number);
}

// The four service queries and the messages query run side by side, in one round trip; the rows
// land in a fixed order whichever answers first. A failed summary query ends the command here, on
// the main thread, before the table shows: the first failure in waiting order is the one the user
// sees. The messages are shown after the table, and so is a failure of their query, which then
// ends the command.
void RunParallel(Table& table, const RunContext& run, UI& ui) {
  DebugLog("spaceId", run.spaceId);
  const auto get = [&](std::string_view path, UI& taskUI) {
    return ContainersApiCall(run, {"GET", std::string(path)}, taskUI);
  };

  // Each query writes its own answer only; the answers are read once every query has ended.
  std::string usageAnswer, versionAnswer, namespaceAnswer, addressesAnswer, messages;
  std::exception_ptr messagesEnding;  // held until the table is out
  // In the order in which a failure is looked for: the first failed query in it ends the command.
  const std::function<void(UI&)> queries[] = {
      [&](UI& taskUI) { usageAnswer = get("/containers/usage", taskUI); },
      [&](UI& taskUI) { versionAnswer = get("/containers/version", taskUI); },
      [&](UI& taskUI) { namespaceAnswer = get("/registry/namespaces", taskUI); },
      [&](UI& taskUI) { addressesAnswer = get("/containers/floating-ips?all=true", taskUI); },
      [&](UI& taskUI) {
        try {
          messages = get("/containers/messages", taskUI);
        } catch (...) {
          messagesEnding = std::current_exception();
        }
      },
  };
  RunConcurrently(
      std::size(queries), [&](std::size_t position, UI& taskUI) { queries[position](taskUI); }, ui);
  EndUnlessAnyIsReadable({usageAnswer, versionAnswer, namespaceAnswer, addressesAnswer}, ui);
  std::vector<std::string> usage = UsageListOf(usageAnswer);
  usage.resize(kUsageEntries);
  const std::string version = VersionTextOf(versionAnswer);
  const std::string nameSpace = PrintableText(NamespaceOf(namespaceAnswer));
  const std::string boundIps = BoundIpCountOf(addressesAnswer);

  table.Add({T("CCS API Version"), version});
  table.Add({T("Namespace"), nameSpace});
  table.Add({T("Environment name"), usage[kEnvironment]});
  table.Add({T("Containers limit"), usage[kContainersLimit]});
  table.Add({T("Containers usage"), usage[kContainersUsage]});
  table.Add({T("Containers running"), usage[kContainersRunning]});
  table.Add({T("CPU limit (cores)"), usage[kCpuLimit]});
  table.Add({T("CPU usage (cores)"), usage[kCpuUsage]});
  table.Add({T("Memory limit(MB)"), usage[kMemoryLimit]});
  table.Add({T("Memory usage(MB)"), usage[kMemoryUsage]});
  table.Add({T("Floating IPs limit"), usage[kFloatingIpsLimit]});
  table.Add({T("Floating IPs allocated"), usage[kFloatingIpsUsage]});
  table.Add({T("Public IPs bound"), boundIps});
  table.Print();

  if (messagesEnding) EndAsTheTaskWould(messagesEnding, ui);
  SayMessages(messages, ui);
}

std::vector<std::string> UsageListOfAnswer(const ordered_json& answer) {
  const ordered_json& limits = RecordMember(answer, "Limits");
  const ordered_json& usage = RecordMember(answer, "Usage");
  return {QuotaText(limits, "containers"),  QuotaText(usage, "containers"),    QuotaText(usage, "running"),
          QuotaText(limits, "vcpu"),        QuotaText(usage, "vcpu"),          QuotaText(limits, "memory_MB"),
          QuotaText(usage, "memory_MB"),    QuotaText(limits, "floating_ips"), QuotaText(usage, "floating_ips"),
          TextMember(answer, "Environment")};
}

}  // namespace

void EndUnlessAnyIsReadable(std::initializer_list<std::string_view> bodies, UI& ui) {
  for (std::string_view body : bodies) {
    if (ParseBoundedOrderedJson(body)) return;
  }
  ui.Failed(UnreadableAnswerMessage());
}

std::vector<std::string> UsageListOf(std::string_view body) { return UsageListOfAnswer(LenientAnswer(body)); }

std::vector<std::string> GetRawUsage(const RunContext& run, UI& ui) {
  const std::string body = ContainersApiCall(run, {"GET", "/containers/usage"}, ui);
  // Used to validate the service: an unreadable answer is a failure, not an empty location.
  return UsageListOfAnswer(ReadAnswer(body, ui));
}

std::string VersionTextOf(std::string_view body) {
  const ordered_json answer = LenientAnswer(body);
  return TextMember(answer, "Version") + " " + TextMember(answer, "BuildId") + " " + TextMember(answer, "BuildTime");
}

std::string BoundIpCountOf(std::string_view body) {
  const ordered_json answer = LenientAnswer(body);
  std::size_t bound = 0;
  if (answer.is_array()) {
    for (const ordered_json& address : answer) {
      if (!TextMember(RecordMember(address, "Bindings"), "ContainerId").empty()) ++bound;
    }
  }
  return std::to_string(bound);
}

std::string InfoDateTime(std::chrono::system_clock::time_point point) {
  using namespace std::chrono;
  const time_point<system_clock, seconds> whole = floor<seconds>(point);
  const std::int64_t nanoseconds = duration_cast<std::chrono::nanoseconds>(point - whole).count();
  const std::time_t when = system_clock::to_time_t(whole);
  const std::tm* local = std::localtime(&when);
  if (local == nullptr) return {};
  const std::tm shown = *local;

  std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<long long>(shown.tm_year) + 1900,
                                 shown.tm_mon + 1, shown.tm_mday, shown.tm_hour, shown.tm_min, shown.tm_sec);
  if (nanoseconds != 0) {
    std::string fraction = fmt::format("{:09}", nanoseconds);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  const std::string offset = platform::ZoneOffset(shown);
  const std::string zone = platform::ZoneName(shown);
  text += fmt::format(" {} {}", offset, !zone.empty() ? zone : offset);
  return text;
}

void SayMessages(std::string_view body, UI& ui) {
  const ordered_json answer = LenientAnswer(body);
  // No messages, no frame: also when the answer is an empty list written another way, or no list.
  if (!answer.is_array() || answer.empty()) return;
  const std::string heading = T("* SYSTEM MESSAGE *");
  const std::string stars(CalculateStringWidth(heading), '*');
  ui.Say(stars);
  ui.Say(heading);
  ui.Say(stars);
  for (const ordered_json& message : answer) {
    ui.Say(TextMember(message, "message") + T(" || Creation Time: ") + TextMember(message, "created_date"));
  }
}

void GetInfo(RunContext& run, const Args& /*args*/) {
  if (run.json) return PrintInfoAsJson(run);

  UI& ui = run.ui;
  const VersionType version = BuildPluginMetadata().version;
  const auto [registryHost, debugMode] = ReadRegistrySettings(run);

  std::unique_ptr<Table> table = ui.MakeTable({"", ""});
  table->Add({T("Date/Time"), InfoDateTime(std::chrono::system_clock::now())});
  // These come from the user's and the host's configuration files: shown, never obeyed.
  table->Add({T("Debug mode"), PrintableText(debugMode)});
  table->Add({T("CCS host/url"), PrintableText(run.ccsHost)});
  table->Add({T("Registry host"), PrintableText(registryHost)});
  table->Add({T("Skyloft api host/url"), PrintableText(run.cfApi)});
  if (!run.orgName.empty()) table->Add({T("Skyloft Org"), PrintableText(run.orgName + "(" + run.orgId + ")")});
  if (!run.spaceName.empty()) table->Add({T("Skyloft Space"), PrintableText(run.spaceName + "(" + run.spaceId + ")")});
  table->Add({T("CCS CLI Version"), fmt::format("{}.{}.{}", version.major, version.minor, version.build)});
  RunParallel(*table, run, ui);
}

}  // namespace zt

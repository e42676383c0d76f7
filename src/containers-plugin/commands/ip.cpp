// ips, ip-request, ip-release, ip-bind and ip-unbind: the public IP addresses of the space, which
// can be bound to single containers.
#include "containers-plugin/commands/ip.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "containers-plugin/service/batch_report.h"
#include "containers-plugin/commands/options.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/state/module_state.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/service/service_records.h"
#include "containers-plugin/state/debug_log.h"
#include "platform/text_stream.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

IPAddressRecord ReadIPAddressRecord(const nlohmann::ordered_json& record) {
  return {TextMember(record, "IpAddress"), {TextMember(RecordMember(record, "Bindings"), "ContainerId")}};
}

IPListStruct DecodeIPList(const std::string& body, UI& ui) {
  IPListStruct addresses;
  VisitRecords(
      body, [&](const nlohmann::ordered_json& record) { addresses.push_back(ReadIPAddressRecord(record)); }, ui);
  return addresses;
}

namespace {

// The service answers a request with the new address as a JSON string: without its quotes it is
// the bare address. A body too short to hold both quotes is shown as it came.
std::string WithoutEnclosingQuotes(const std::string& body) {
  return body.size() < 2 ? body : body.substr(1, body.size() - 2);
}

// ip-bind and ip-unbind: arguments are the sub-command word, the address and the container id.
void ChangeBinding(const RunContext& run, const Args& rest, std::string_view action) {
  const std::string& address = rest.at(1);
  const std::string& containerId = rest.at(2);
  const std::string path = "/containers/" + EscapePathSegment(containerId) + "/floating-ips/" +
                           EscapePathSegment(address) + "/" + std::string(action);
  DebugLog("response body", ContainersApiCall(run, {"POST", path}));
}

}  // namespace

void DeclareIPListOptions(FlagSet& flags, ListOptions& o) {
  flags.Var(o.quiet, "q", T("Short IP"));
  flags.Var(o.format, "format", FormatOptionHelp());
}

void DeclareIPRequestOptions(FlagSet& flags, QuietOptions& o) {
  flags.Var(o.quiet, "q", T("Short IP"));
  flags.Var(o.format, "format", FormatOptionHelp());
}

void IPList(RunContext& run, const Args& /*all*/) {
  const bool quiet = OptionValues<ListOptions>(run).quiet;
  if (run.json) {
    return PrintRecordsAsJson(run, "/containers/floating-ips?all=true", quiet ? "IpAddress" : "");
  }

  const std::string body = ContainersApiCall(run, {"GET", "/containers/floating-ips?all=true"});
  UI& ui = run.ui;
  if (quiet) {
    platform::TextWriter& out = ui.Writer();
    ShowRecords(
        body, [&](const nlohmann::ordered_json& record) { out << ReadIPAddressRecord(record).ipAddress << '\n'; }, ui);
    out.Flush();
    return;
  }
  // The count comes before the table: a first pass counts the records, finds the answer readable
  // and measures the rows; nothing is kept of them.
  std::unique_ptr<Table> table = ui.MakeTable({T("IP Address"), T("Container ID")});
  const auto rowOf = [](const nlohmann::ordered_json& record) -> std::vector<std::string> {
    IPAddressRecord address = ReadIPAddressRecord(record);
    return {std::move(address.ipAddress), std::move(address.bindings.containerId)};
  };
  std::size_t count = 0;
  VisitRecords(
      body,
      [&](const nlohmann::ordered_json& record) {
        table->Measure(rowOf(record));
        ++count;
      },
      ui);
  ui.Say(T("Listing IP addresses in '{{.Org}}'...",
           {{"Org", CommandColor(PrintableText(run.context->CurrentOrg().name))}}));
  ui.Say(T("Number of allocated public IP addresses: {{.Number}}", {{"Number", std::to_string(count)}}) + "\n");
  VisitRecords(
      body, [&](const nlohmann::ordered_json& record) { table->PrintMeasured(rowOf(record)); }, ui);
  table->Print();
  ui.Say("");
}

void IPRequest(RunContext& run, const Args& /*rest*/) {
  const bool quiet = OptionValues<QuietOptions>(run).quiet;

  const std::string body = ContainersApiCall(run, {"POST", "/containers/floating-ips/request"});
  UI& ui = run.ui;
  // For scripts the address alone, as a JSON text, whether or not the service quoted it.
  if (run.json) {
    ScriptUI(ui, platform::StandardError()).WriteJson(JsonLine(WithoutEnclosingQuotes(body)) + "\n");
    return;
  }
  if (quiet) {
    ui.Say(PrintableText(WithoutEnclosingQuotes(body)));
    return;
  }
  ui.Ok();
  ui.Say(T("IP address {{.IPAddress}} was obtained.", {{"IPAddress", PrintableText(body)}}));
}

void IPRelease(RunContext& run, const Args& rest) {
  // Every operand is an address, even one that looks like an option.
  const Args addresses(rest.begin() + 1, rest.end());

  SendBatch(run,
            {.items = addresses,
             .request =
                 [](const std::string& address) {
                   return ApiRequest{"POST", "/containers/floating-ips/" + EscapePathSegment(address) + "/release"};
                 },
             .success =
                 [](const std::string& address) {
                   return T("IP address {{.IPAddress}} was released.", {{"IPAddress", PrintableText(address)}});
                 }});
}

void IPBind(RunContext& run, const Args& rest) {
  ChangeBinding(run, rest, "bind");
  run.ui.Ok();
  run.ui.Say(T("The IP address was bound successfully."));
}

void IPUnbind(RunContext& run, const Args& rest) {
  ChangeBinding(run, rest, "unbind");
  run.ui.Ok();
  run.ui.Say(T("The IP address was unbound successfully."));
}

}  // namespace zt

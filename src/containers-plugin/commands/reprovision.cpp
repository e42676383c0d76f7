// reprovision and unprovision: the two destructive operations on the space's service instance.
// Both delete every group and container of the space, so both ask for a typed "yes" unless forced.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "containers-plugin/commands/info.h"
#include "containers-plugin/commands/options.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/request/escape.h"
#include "sdk/common/bounded_json.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

void DeclareProvisionOptions(FlagSet& flags, ForceOptions& o) {
  flags.Var(o.force, "force", T("Force"), "f", T("Force"));
  flags.TakeOptionsAmongOperands();  // the usage lines write them after the target
}

namespace {

// Asks for the typed word "yes" (any letter case, surrounding blanks allowed). A match says
// successMessage and returns true; anything else, an empty answer or the end of input included,
// ends the command with FAILED, abortMessage and a line naming -f.
bool ConfirmationPrompt(std::string_view promptMessage, std::string_view successMessage, std::string_view abortMessage,
                        UI& ui) {
  const std::string answer = ui.Ask(std::string(promptMessage) + T("Type '{{.Yes}}' to continue", {{"Yes", "yes"}}));
  // A script that cannot answer learns how to go without the question.
  if (!EqualsIgnoringCase(answer, "yes"))
    ui.Failed(std::string(abortMessage) + "\n" + T("Use -f to skip this question."));
  ui.Say(successMessage);
  return true;
}

// The service-instance operations always authenticate with the run's token headers and never
// with the client certificate, in normal operation as in developer mode; they send no body.
std::string ServiceInstanceCall(const RunContext& run, std::string_view method, std::string_view path) {
  return ContainersApiCall(run, {.method = std::string(method), .path = std::string(path), .auth = Auth::kToken});
}

// The answer indented by four blanks per level with its keys sorted; "null" when it is not JSON
// or nests deeper than any answer does (writing it out recurses once per level).
std::string PrettyAnswer(const std::string& body) {
  const std::optional<nlohmann::json> answer = ParseBoundedJson(body);
  if (!answer) return "null";
  return PrintableText(answer->dump(4, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

void ReprovisionSpace(RunContext& run, const Args& /*all*/) {
  // -f and --force: one switch that skips the confirmation.
  const bool force = OptionValues<ForceOptions>(run).force;
  const Args& operands = run.operands;
  // One operand names nothing: only a second one names the target location.
  std::string target = "default";
  if (operands.size() >= 2) target = operands[1];

  UI& ui = run.ui;
  if (!force) {
    ConfirmationPrompt(T("Reprovisioning will cause all groups and containers to be deleted."),
                       T("Proceeding to reprovision the service..."), T("Canceling reprovision operation"), ui);
  }
  ui.Warn(T("Removing Zanthe containers and relocating service location. This may take a few moments..."));
  ui.Say(PrettyAnswer(ServiceInstanceCall(run, "PUT", "/service/reprovision/" + EscapePathSegment(target))));
  ui.Say("");
  ui.Ok();

  // The new location issues new client certificates and has its own registry login.
  ui.Warn(T("Updating login tokens for new service location..."));
  InitSpace(run, InitOptions{});
  ui.Ok();

  ui.Warn(T("Validating service location..."));
  const std::vector<std::string> usage = GetRawUsage(run, ui);
  ui.Say(T("Service location is set to: {{.Location}}", {{"Location", usage[kEnvironment]}}));
  ui.Ok();
}

void UnprovisionSpace(RunContext& run, const Args& /*all*/) {
  const bool force = OptionValues<ForceOptions>(run).force;

  UI& ui = run.ui;
  if (!force) {
    ConfirmationPrompt(T("Unprovisioning will cause all groups and containers to be deleted."),
                       T("Proceeding to unprovision the service..."), T("Canceling unprovision operation"), ui);
  }
  ui.Warn(T("Removing Zanthe Containers. This may take a few moments..."));
  ServiceInstanceCall(run, "DELETE", "/service/instance");
  ui.Ok();
}

}  // namespace zt

#include "containers-plugin/service/batch_report.h"

#include <cstddef>
#include <utility>

#include "containers-plugin/service/concurrent_tasks.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/request/outcome.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

namespace {

struct ItemOutcome {
  std::string failure;      // empty: accepted
  bool unanswered = false;  // no answer of the service: the failure does not say which item it was
};

ItemOutcome OutcomeOf(const RequestClient& request) {
  if (!request.Response()) {
    // With many requests at once, "check your network" alone hides causes such as running out of
    // open files: the reason goes with the item, unless the message already explains it.
    if (auto explained = ExplainedNoResponse(request.Errors())) return {*explained, true};
    std::string text = NetworkErrorMessage();
    if (!request.Errors().empty()) text += PrintableText(request.Errors().back().Text()) + "\n";
    return {text, true};
  }
  const net::HttpResponse& response = *request.Response();
  if (IsAcceptedStatus(response.statusCode)) return {};
  if (IsLoginProblemStatus(response.statusCode)) return {LoginProblemMessage()};
  return {RejectedBodyMessage(response)};
}

void Report(const Batch& batch, const std::vector<ItemOutcome>& outcomes, UI& ui) {
  const std::vector<std::string>& items = batch.items;
  bool failed = false;
  for (const ItemOutcome& outcome : outcomes) failed = failed || !outcome.failure.empty();
  if (!failed) {
    for (const std::string& item : items) {
      ui.Ok();
      ui.Say(batch.success(item));
    }
    return;
  }
  // Each item's message on a line of its own. A failure text starts and ends with a line end
  // already, so a line end is put only between two texts that meet without one.
  std::string report;
  for (std::size_t position = 0; position < items.size(); ++position) {
    const ItemOutcome& outcome = outcomes[position];
    std::string text = outcome.failure.empty() ? batch.success(items[position]) : outcome.failure;
    if (outcome.unanswered) {
      const std::size_t start = text.starts_with('\n') ? 1 : 0;
      text = text.substr(0, start) +
             T("{{.Item}}: {{.Failure}}", {{"Item", PrintableText(items[position])}, {"Failure", text.substr(start)}});
    }
    if (!report.empty() && !text.empty() && report.back() != '\n' && text.front() != '\n') report += '\n';
    report += text;
  }
  ui.Failed(report);
}

}  // namespace

void SendBatch(const RunContext& run, const Batch& batch) {
  // Every item goes to the same host with the same key pair: both are worked out once, here.
  const std::string apiBase = ContainersApiBase(run);
  const Credentials credentials = CredentialsFor(run, Auth::kByMode, apiBase, {}, run.ui);
  std::vector<ItemOutcome> outcomes(batch.items.size());
  RunConcurrently(
      batch.items.size(),
      [&](std::size_t position, UI& taskUI) {
        const RequestClient sent = SendApiRequest(run, batch.request(batch.items[position]), credentials, taskUI);
        outcomes[position] = OutcomeOf(sent);  // each task writes only its own item's slot
      },
      run.ui);
  Report(batch, outcomes, run.ui);
}

}  // namespace zt

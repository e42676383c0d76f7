#include "containers-plugin/batch_report.h"

#include <exception>
#include <utility>

#include "containers-plugin/concurrent_tasks.h"
#include "containers-plugin/holding_ui.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/request/channel.h"

namespace zt {

BatchAuth::BatchAuth(const StandardCallSettings& settings, UI& ui)
    : devMode_(settings.devMode), chosen_(ui, settings.timeoutSeconds) {
  chosen_.PickAuth(settings.devMode, settings.certFolder, std::make_shared<HeaderMap>(settings.headers));
}

void BatchAuth::ApplyTo(RequestClient& client) const {
  if (devMode_) {
    client.SetHeader(chosen_.Header);  // the run's token headers, as PickAuth gives them
    client.Client.timeout = chosen_.Client.timeout;
    return;
  }
  client.CopyTLS(chosen_);
}

MultipleOutcome SendConcurrently(std::size_t count, const BatchRequest& send, UI& ui) {
  Channel<FinishedRequest> finished;
  MultipleOutcome outcome;
  RunConcurrently(
      count,
      [&](std::size_t position, UI& taskUI) {
        FinishedRequest request{position, RequestClient(taskUI), {}};
        std::exception_ptr ending;
        try {
          send(position, request.client);
        } catch (const HeldFailure& failure) {
          // This item could not be sent; the others go on, and the report shows why for this one.
          request.failure = failure.message;
          request.client.Response.reset();
        } catch (...) {
          ending = std::current_exception();  // ends the command once every item is done
          request.client.Response.reset();    // never mistaken for an answer
        }
        // Exactly one hand-over per item, whatever happened, so the collector never waits in vain.
        finished.Send(std::move(request));
        if (ending) std::rethrow_exception(ending);
      },
      ui, [&] { outcome = ParseMultiple(finished, count); });
  return outcome;
}

void ReportBatchOutcome(const MultipleOutcome& outcome, const ItemText& successMessage, const ItemText& itemName,
                        UI& ui) {
  const std::size_t count = outcome.entries.size();
  if (!outcome.failed) {
    for (std::size_t position = 0; position < count; ++position) {
      ui.Ok();
      ui.Say(successMessage(position));
    }
    return;
  }
  // Each item's message on a line of its own. A failure text starts and ends with a line end
  // already, so a line end is put only between two texts that meet without one.
  std::string report;
  for (std::size_t position = 0; position < count; ++position) {
    const std::string& failure = outcome.entries[position];
    std::string text = failure.empty() ? successMessage(position) : failure;
    if (!failure.empty() && position < outcome.unanswered.size() && outcome.unanswered[position]) {
      const std::size_t start = text.starts_with('\n') ? 1 : 0;
      text = text.substr(0, start) +
             T("{{.Item}}: {{.Failure}}", {{"Item", itemName(position)}, {"Failure", text.substr(start)}});
    }
    if (!report.empty() && !text.empty() && report.back() != '\n' && text.front() != '\n') report += '\n';
    report += text;
  }
  ui.Failed(report);
}

}  // namespace zt

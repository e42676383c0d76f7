#include "containers-plugin/batch_report.h"

#include <exception>
#include <utility>
#include <vector>

#include "containers-plugin/holding_ui.h"
#include "containers-plugin/request/channel.h"
#include "containers-plugin/task_pool.h"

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
  HoldingUI taskUI(ui);
  Channel<FinishedRequest> finished;
  // Each slot is written by the task of its position only, and read after every task has ended.
  std::vector<std::exception_ptr> endings(count);

  MultipleOutcome outcome;
  {
    TaskPool pool(count, [&](std::size_t position) {
      FinishedRequest request{position, RequestClient(taskUI), {}};
      try {
        send(position, request.client);
      } catch (const HeldFailure& failure) {
        // This item could not be sent; the others go on, and the report shows why for this one.
        request.failure = failure.message;
        request.client.Response.reset();
      } catch (...) {
        endings[position] = std::current_exception();
        request.client.Response.reset();  // never mistaken for an answer
      }
      // Exactly one hand-over per item, whatever happened, so the collector never waits in vain.
      finished.Send(std::move(request));
    });
    outcome = ParseMultiple(finished, count);
    pool.Join();
  }

  for (const std::exception_ptr& ending : endings) {
    if (ending) EndAsTheTaskWould(ending, ui);
  }
  return outcome;
}

void ReportBatchOutcome(const MultipleOutcome& outcome, const std::function<std::string(std::size_t position)>& successMessage,
                        UI& ui) {
  const std::size_t count = outcome.entries.size();
  if (!outcome.failed) {
    for (std::size_t position = 0; position < count; ++position) {
      ui.Ok();
      ui.Say(successMessage(position));
    }
    return;
  }
  std::string report;
  for (std::size_t position = 0; position < count; ++position) {
    const std::string& failure = outcome.entries[position];
    report += failure.empty() ? successMessage(position) : failure;
  }
  ui.Failed(report);
}

}  // namespace zt

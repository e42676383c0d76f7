#include "containers-plugin/batch_report.h"

#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "containers-plugin/holding_ui.h"
#include "containers-plugin/request/channel.h"

namespace zt {

MultipleOutcome SendConcurrently(std::size_t count, const BatchRequest& send, UI& ui) {
  HoldingUI taskUI(ui);
  Channel<FinishedRequest> finished;
  // Each slot is written by its own task only, and read after every task has been joined.
  std::vector<std::exception_ptr> endings(count);

  MultipleOutcome outcome;
  {
    std::vector<std::jthread> tasks;
    tasks.reserve(count);
    try {
      for (std::size_t position = 0; position < count; ++position) {
        tasks.emplace_back([&, position] {
          FinishedRequest request{position, RequestClient(taskUI)};
          try {
            send(position, request.client);
          } catch (...) {
            endings[position] = std::current_exception();
            request.client.Response.reset();  // never mistaken for an answer
          }
          // Exactly one hand-over per task, whatever happened, so the collector never waits in vain.
          finished.Send(std::move(request));
        });
      }
    } catch (...) {
      // A task could not be started: take what the started ones hand over, so they can end.
      (void)ParseMultiple(finished, tasks.size());
      throw;
    }
    outcome = ParseMultiple(finished, count);
  }  // joins every task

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

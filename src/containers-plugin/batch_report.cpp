#include "containers-plugin/batch_report.h"

#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "containers-plugin/request/channel.h"

namespace zt {

namespace {

// A failure a task's request client reported, held back for the calling thread to show.
struct HeldFailure {
  std::string message;
  bool onError = false;  // reported through FailedOnError rather than Failed
};

// The UI of a task's request client: everything goes to the real UI except the failures that
// end the command, which are thrown as HeldFailure instead of being printed from the task.
class HoldingUI final : public UI {
 public:
  explicit HoldingUI(UI& inner) : inner_(inner) {}

  void Say(std::string_view message) override { inner_.Say(message); }
  void Warn(std::string_view message) override { inner_.Warn(message); }
  void Ok() override { inner_.Ok(); }
  [[noreturn]] void Failed(std::string_view message) override { throw HeldFailure{std::string(message), false}; }
  [[noreturn]] void FailedOnError(std::string_view errorText) override {
    throw HeldFailure{std::string(errorText), true};
  }
  void Prompt(std::string_view message) override { inner_.Prompt(message); }
  std::string Ask(std::string_view prompt) override { return inner_.Ask(prompt); }
  std::string AskForPassword(std::string_view prompt) override { return inner_.AskForPassword(prompt); }
  bool Confirm(std::string_view prompt) override { return inner_.Confirm(prompt); }
  bool ConfirmWithDefault(bool defaultValue, std::string_view prompt) override {
    return inner_.ConfirmWithDefault(defaultValue, prompt);
  }
  int SelectOne(const std::vector<std::string>& options, std::string_view prompt) override {
    return inner_.SelectOne(options, prompt);
  }
  std::unique_ptr<Table> MakeTable(const std::vector<std::string>& headers) override {
    return inner_.MakeTable(headers);
  }
  std::ostream& Writer() override { return inner_.Writer(); }

 private:
  UI& inner_;
};

// Ends the command on the calling thread the way the task would have ended it.
[[noreturn]] void EndAsTheTaskWould(const std::exception_ptr& ending, UI& ui) {
  try {
    std::rethrow_exception(ending);
  } catch (const HeldFailure& failure) {
    if (failure.onError) ui.FailedOnError(failure.message);
    ui.Failed(failure.message);
  }
}

}  // namespace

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

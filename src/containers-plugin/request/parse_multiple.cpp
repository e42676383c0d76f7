#include "containers-plugin/request/parse_multiple.h"

#include "containers-plugin/request/outcome.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

namespace {

// The text filed for one finished request, or the empty text when it was accepted.
std::string OutcomeEntry(const FinishedRequest& request, bool& failed) {
  const RequestClient& client = request.client;
  if (!request.failure.empty()) {
    failed = true;
    return "\n" + request.failure + "\n";
  }
  if (!client.Response) {
    failed = true;
    // With many requests at once, "check your network" alone hides causes such as running out of
    // open files: the reason goes with the item, unless the message already explains it.
    if (auto explained = ExplainedNoResponse(client.Errors)) return *explained;
    std::string entry = NetworkErrorMessage();
    if (!client.Errors.empty()) entry += PrintableText(client.Errors.back().text()) + "\n";
    return entry;
  }
  const net::HttpResponse& response = *client.Response;
  if (IsAcceptedStatus(response.statusCode)) return {};
  failed = true;
  if (IsLoginProblemStatus(response.statusCode)) return LoginProblemMessage();
  return RejectedBodyMessage(response);
}

}  // namespace

MultipleOutcome ParseMultiple(Channel<FinishedRequest>& finished, std::size_t count) {
  MultipleOutcome outcome;
  outcome.entries.assign(count, std::string());
  outcome.unanswered.assign(count, false);
  for (std::size_t received = 0; received < count; ++received) {
    FinishedRequest request = finished.Receive();
    std::string entry = OutcomeEntry(request, outcome.failed);
    if (request.position < count) {
      outcome.unanswered[request.position] = !request.failure.empty() || !request.client.Response;
      outcome.entries[request.position] = std::move(entry);
    } else {
      outcome.failed = true;  // a sender's mistake must not pass as success
    }
  }
  return outcome;
}

}  // namespace zt

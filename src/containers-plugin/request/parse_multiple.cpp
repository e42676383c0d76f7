#include "containers-plugin/request/parse_multiple.h"

#include "containers-plugin/request/outcome.h"

namespace zt {

namespace {

// The text filed for one finished request, or the empty text when it was accepted.
std::string OutcomeEntry(const RequestClient& client, bool& failed) {
  if (!client.Response) {
    failed = true;
    return NoResponseMessage(client.Errors);
  }
  const net::HttpResponse& response = *client.Response;
  if (IsAcceptedStatus(response.status_code)) return {};
  failed = true;
  if (IsLoginProblemStatus(response.status_code)) return LoginProblemMessage();
  return RejectedBodyMessage(response.body);
}

}  // namespace

MultipleOutcome ParseMultiple(Channel<FinishedRequest>& finished, std::size_t count) {
  MultipleOutcome outcome;
  outcome.entries.assign(count, std::string());
  for (std::size_t received = 0; received < count; ++received) {
    FinishedRequest request = finished.Receive();
    std::string entry = OutcomeEntry(request.client, outcome.failed);
    if (request.position < count) {
      outcome.entries[request.position] = std::move(entry);
    } else {
      outcome.failed = true;  // a sender's mistake must not pass as success
    }
  }
  return outcome;
}

}  // namespace zt

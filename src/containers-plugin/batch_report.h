// Commands that act on several named items at once (groups to remove, addresses to release):
// one request per item, sent concurrently (at most kMaxRequestsInFlight at a time), and one report
// for all of them in the order in which the user named the items, whatever order the answers
// arrive in.
//
//   const BatchAuth auth(CallSettings(run, apiBase));  // a missing key pair ends the command here
//   MultipleOutcome outcome = SendConcurrently(names.size(), [&](std::size_t i, RequestClient& client) {
//     client.Delete(address + EscapePathSegment(names[i])).SetDebug(debugValue);
//     auth.ApplyTo(client);
//     client.Do();
//   });
//   ReportBatchOutcome(outcome, [&](std::size_t i) { return T("... '{{.Name}}' ...", {{"Name", names[i]}}); });
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "containers-plugin/request/parse_multiple.h"
#include "containers-plugin/request/request_client.h"
#include "containers-plugin/request/standard_call.h"
#include "sdk/terminal/ui.h"

namespace zt {

// The authentication every request of a batch uses, chosen once on the calling thread: the items
// all go to one host with one key pair, so the key pair is read and checked once, before any
// request is sent, and a missing or broken pair ends the command here with its one message.
class BatchAuth {
 public:
  // The authentication and time-out of the settings (CallSettings of the run for the address).
  explicit BatchAuth(const StandardCallSettings& settings, UI& ui = StdUI());
  // Gives the client the chosen authentication, as PickAuth would, and the time-out; call it
  // after the method.
  // Only reads this object, so the tasks of a batch may call it at the same time.
  void ApplyTo(RequestClient& client) const;

 private:
  bool devMode_;
  RequestClient chosen_;
};

// Builds and sends (Do) the request of the item at `position` on the client it is given, without
// judging the response. Runs on a task of its own, concurrently with the other items' tasks.
using BatchRequest = std::function<void(std::size_t position, RequestClient& client)>;

// Works through the items with RunConcurrently (at most kMaxRequestsInFlight tasks, each takes
// the next item in order) and collects the finished requests through an unbuffered queue with
// ParseMultiple. A task whose request fails before it is sent (a failure reported through its UI)
// prints nothing: that failure becomes the item's outcome and the other items go on. Any other
// ending of a task (an abort, an exit request) ends the command here, on the calling thread, once
// every item is done: the first such ending in item order. The tasks print nothing else either,
// except the request trace.
MultipleOutcome SendConcurrently(std::size_t count, const BatchRequest& send, UI& ui = StdUI());

// With no failed item: OK and the item's success message for each item in order. Otherwise one
// FAILED block whose text joins, for each item in order, the item's failure text or, for an item
// that succeeded, its success message, so that every item's message stands on a line of its own;
// a failure without an answer of the service starts with the item's name (itemName), as nothing
// else in it tells which item it was. That ends the command with exit status 1.
using ItemText = std::function<std::string(std::size_t position)>;
void ReportBatchOutcome(const MultipleOutcome& outcome, const ItemText& successMessage, const ItemText& itemName,
                        UI& ui = StdUI());

}  // namespace zt

// Commands that act on several named items at once (groups to remove, addresses to release):
// one request per item, all sent concurrently, and one report for all of them in the order in
// which the user named the items, whatever order the answers arrive in.
//
//   MultipleOutcome outcome = SendConcurrently(names.size(), [&](std::size_t i, RequestClient& client) {
//     client.Delete(address + EscapePathSegment(names[i])).SetDebug(debugValue);
//     client.PickAuth(icDev, certFolder, RunHeader());
//     client.Do();
//   });
//   ReportBatchOutcome(outcome, [&](std::size_t i) { return T("... '{{.Name}}' ...", {{"Name", names[i]}}); });
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "containers-plugin/request/parse_multiple.h"
#include "containers-plugin/request/request_client.h"
#include "sdk/terminal/ui.h"

namespace zt {

// Builds and sends (Do) the request of the item at `position` on the client it is given, without
// judging the response. Runs on a task of its own, concurrently with the other items' tasks.
using BatchRequest = std::function<void(std::size_t position, RequestClient& client)>;

// Starts one task per item, all before collecting, and collects the finished requests through an
// unbuffered queue with ParseMultiple. A task that ends its command before its request is sent
// (a missing key pair, for example) prints nothing itself: once every task has finished, the
// first such ending in item order ends the command here, on the calling thread, so the user sees
// one FAILED block however many tasks failed the same way. The tasks print nothing else either,
// except the request trace.
MultipleOutcome SendConcurrently(std::size_t count, const BatchRequest& send, UI& ui = StdUI());

// With no failed item: OK and the item's success message for each item in order. Otherwise one
// FAILED block whose text joins, for each item in order and with nothing between them, the
// item's failure text or, for an item that succeeded, its success message; that ends the command
// with exit status 1.
void ReportBatchOutcome(const MultipleOutcome& outcome, const std::function<std::string(std::size_t position)>& successMessage,
                        UI& ui = StdUI());

}  // namespace zt

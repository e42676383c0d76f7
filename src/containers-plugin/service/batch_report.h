// Commands that act on several named items at once (groups to remove, addresses to release):
// one request per item, sent concurrently (at most kMaxRequestsInFlight at a time, fewer when few
// descriptors are left), and one report for all of them in the order in which the user named the
// items, whatever order the answers arrive in.
//
//   SendBatch(run, {.items = names,
//                   .request = [&](const std::string& name) { return ApiRequest{"DELETE", GroupPath(name)}; },
//                   .success = [](const std::string& name) { return T("... '{{.Name}}' ...", ...); }});
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "containers-plugin/service/api_call.h"
#include "containers-plugin/state/run_context.h"

namespace zt {

struct Batch {
  const std::vector<std::string>& items;  // as the user named them; the report keeps their order
  // The request of one item; called on the item's task, concurrently with the other items'.
  std::function<ApiRequest(const std::string& item)> request;
  // Said for an item whose request was accepted.
  std::function<std::string(const std::string& item)> success;
};

// The requests authenticate alike (Auth::kByMode): the credentials are settled once, before any
// request is sent, so a missing or broken key pair ends the command with its one message. Then
// every item's request is sent and its outcome filed under the item's position; nothing is
// printed until every item has one. With no failed item: OK and the item's success text for each
// item in order. Otherwise one FAILED block (exit status 1) whose text joins, for each item in
// order, its failure text or, for an item that succeeded, its success text, so that every item's
// message stands on a line of its own; a failure without an answer of the service starts with the
// item (shown printable), as nothing else in it tells which item it was. A task that ends any
// other way (an abort, an exit request) ends the command once every item is done: the first such
// ending in item order.
void SendBatch(const RunContext& run, const Batch& batch);

}  // namespace zt

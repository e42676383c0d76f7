// Running the requests of one command side by side (info's queries, one request per named item)
// with one way of ending: the tasks never print a failure that ends the command; once every task
// has ended, the first such ending in item order ends it, once, on the calling thread.
//
//   RunConcurrently(items.size(), [&](std::size_t position, UI& taskUI) {
//     results[position] = ContainersApiCall(run, {.method = "GET", .path = paths[position]}, taskUI);
//   }, ui);
#pragma once

#include <cstddef>
#include <functional>

#include "sdk/terminal/ui.h"

namespace zt {

// The work of the item at `position`. Reports through taskUI, which passes everything to the
// caller's UI except the failures that end the command: those are thrown as HeldFailure.
using ConcurrentWork = std::function<void(std::size_t position, UI& taskUI)>;

// Runs work on every position on at most kMaxRequestsInFlight tasks, fewer when the process has
// few descriptors left (RequestsInFlightFor); each takes the next position in order. Once every
// position has been worked on, what escaped the work of the lowest position, if anything did, ends
// the command as that task would have ended it: a held failure through ui, any other ending (an
// exit request, an abort) thrown again.
void RunConcurrently(std::size_t count, const ConcurrentWork& work, UI& ui);

}  // namespace zt

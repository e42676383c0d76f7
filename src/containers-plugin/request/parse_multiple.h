// Collecting the outcome of requests that concurrent tasks sent, one per named item.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "containers-plugin/request/channel.h"
#include "containers-plugin/request/request_client.h"

namespace zt {

// A request whose Do has returned, marked with the position of the item it was sent for. A task
// whose request could not even be sent hands over the reason instead (failure not empty), so that
// the item still gets an outcome of its own.
struct FinishedRequest {
  std::size_t position = 0;
  RequestClient client;
  std::string failure = {};
};

struct MultipleOutcome {
  bool failed = false;
  std::vector<std::string> entries;  // one per item position; empty for an accepted request
  // Per item position: it failed without an answer of the service (not sent, or no response), so
  // its entry does not say which item it was.
  std::vector<bool> unanswered;
};

// Receives count finished requests in the order the tasks finish and files each outcome under
// its item's position. Prints nothing: the caller decides what to show. A request that got no
// answer is filed with the network message followed by what went wrong (the transport's own
// reason, "Too many open files" for example); a task's failure between two line ends.
MultipleOutcome ParseMultiple(Channel<FinishedRequest>& finished, std::size_t count);

}  // namespace zt

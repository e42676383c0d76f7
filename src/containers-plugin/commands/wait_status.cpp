// wait-status: blocks until a container of the space has left its transitional state.
#include <algorithm>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "containers-plugin/commands/wait_status.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/run_context.h"
#include "containers-plugin/api_call.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/service_records.h"
#include "containers-plugin/util.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/ui.h"

namespace zt {

bool IsTransient(const std::string& body, UI& ui) {
  const nlohmann::ordered_json answer = ReadAnswer(body, ui);
  bool transient = false;
  if (!ReadField(answer, "Transient", transient)) return false;
  return transient;
}

void PollWhileTransient(const std::function<std::string()>& poll, const PollPause& pause, UI& ui) {
  std::chrono::milliseconds next = kFirstPollPause;
  while (IsTransient(poll(), ui)) {
    pause(next);
    next = std::min(next * 2, kLongestPollPause);
  }
}

void WaitStatus(RunContext& run, const Args& rest) {
  if (rest.size() < 2) CommandFail(run.ui);  // the dispatcher passes: status NAME ...
  // The name is one path segment, so no name can address another resource.
  const std::string path = "/containers/" + EscapePathSegment(rest[1]) + "/status";
  PollWhileTransient([&] { return ContainersApiCall(run, "GET", path); },
                     [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }, run.ui);
  run.ui.Ok();
}

}  // namespace zt

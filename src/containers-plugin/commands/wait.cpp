// wait-status: blocks until a container of the space has left its transitional state.
#include "containers-plugin/commands/wait.h"

#include <nlohmann/json.hpp>

#include "containers-plugin/multi_cmd.h"
#include "containers-plugin/request/containers_api.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/util.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/ui.h"

namespace zt {

bool IsTransient(const std::string& body) {
  const nlohmann::ordered_json answer = nlohmann::ordered_json::parse(body, nullptr, false);
  bool transient = false;
  if (!ReadField(answer, "Transient", transient)) return false;
  return transient;
}

void MultiCmd::WaitStatus(const std::string& /*tok*/, const std::string& spaceId, const Args& rest) {
  if (rest.size() < 2) commandFail();  // the dispatcher passes: status NAME ...
  // The name is one path segment, so no name can address another resource.
  const std::string path = "/containers/" + EscapePathSegment(rest[1]) + "/status";
  // Each answer is followed at once by the next question: the service paces the polls.
  while (IsTransient(ContainersApiCall(ccsHost, spaceId, "GET", path))) {
  }
  StdUI().Ok();
}

}  // namespace zt

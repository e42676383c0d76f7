// wait-status: blocks until a container of the space has left its transitional state.
#include <algorithm>
#include <string>
#include <optional>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "containers-plugin/commands/wait_status.h"
#include "containers-plugin/commands/group/group_create_options.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/service/api_call.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/request/outcome.h"
#include "containers-plugin/service/service_records.h"
#include "containers-plugin/service/command_failure.h"
#include "containers-plugin/i18n/i18n.h"
#include "platform/terminal.h"
#include "platform/text_stream.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/progress_line.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

struct ContainerState {
  bool transient = false;
  std::string status;
};

ContainerState ReadContainerState(const std::string& body, UI& ui) {
  const nlohmann::ordered_json answer = ReadAnswer(body, ui);
  ContainerState state;
  if (!ReadField(answer, "Transient", state.transient)) state.transient = false;
  if (!ReadField(answer, "Status", state.status)) state.status.clear();
  return state;
}

// The first poll's refusal, when the name is a group's: the service knows only containers by
// that path, so the user is told what the name is and how to find the group's containers. The
// look-up is made only on the way to a failure; when it fails too, the refusal stands alone.
void FailWhenTheNameIsAGroup(const RunContext& run, const RequestClient& poll, const std::string& name) {
  const std::optional<net::HttpResponse>& response = poll.Response();
  if (!response || IsAcceptedStatus(response->statusCode) || IsLoginProblemStatus(response->statusCode)) return;
  const RequestClient lookup = SendApiRequest(run, {"GET", GroupPath(name)}, run.ui);
  if (!lookup.Response() || !IsAcceptedStatus(lookup.Response()->statusCode)) return;
  run.ui.Failed(RejectedBodyMessage(*response) +
                T("{{.Name}} is a container group, not a container. To wait for one of its containers, list them "
                  "with '{{.Command}}'.",
                  {{"Name", PrintableText(name)},
                   {"Command", CommandColor("skyloft zt group-instances " + PrintableText(name))}}) +
                "\n");
}

}  // namespace

bool IsTransient(const std::string& body, UI& ui) { return ReadContainerState(body, ui).transient; }

void PollWhileTransient(const std::function<std::string()>& poll, const PollPause& pause, UI& ui,
                        const PollProgress& progress) {
  std::chrono::milliseconds next = kFirstPollPause;
  for (ContainerState state = ReadContainerState(poll(), ui); state.transient; state = ReadContainerState(poll(), ui)) {
    if (progress) progress(state.status);
    pause(next);
    next = std::min(next * 2, kLongestPollPause);
  }
}

std::string WaitingText(std::string_view container, std::string_view status, std::chrono::seconds waited) {
  const std::string seconds = std::to_string(waited.count());
  if (status.empty()) {
    return T("Waiting for {{.Name}} ({{.Seconds}} s)", {{"Name", PrintableText(container)}, {"Seconds", seconds}});
  }
  return T("Waiting for {{.Name}}: {{.Status}} ({{.Seconds}} s)",
           {{"Name", PrintableText(container)}, {"Status", PrintableText(status)}, {"Seconds", seconds}});
}

void WaitStatus(RunContext& run, const Args& rest) {
  if (rest.size() < 2) CommandFail(run.ui);  // the dispatcher passes: status NAME ...
  // The name is one path segment, so no name can address another resource.
  const std::string path = "/containers/" + EscapePathSegment(rest[1]) + "/status";
  // On a terminal, standard error shows what the wait is at; elsewhere nothing changes. The line
  // is erased before each poll, so whatever a poll prints (a trace, a failure) starts on a clean
  // line.
  ProgressLine line(platform::StandardError(), platform::IsTerminal(platform::kStderrFd), platform::kStderrFd);
  const auto started = std::chrono::steady_clock::now();
  std::string lastStatus;
  bool firstPoll = true;
  auto show = [&] {
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    line.Show(WaitingText(rest[1], lastStatus, waited));
  };
  PollWhileTransient(
      [&] {
        line.Erase();
        RequestClient poll = SendApiRequest(run, {"GET", path}, run.ui);
        if (std::exchange(firstPoll, false)) FailWhenTheNameIsAGroup(run, poll, rest[1]);
        return poll.Parse().body;
      },
      [&](std::chrono::milliseconds pause) {
        // The seconds go on counting while the wait pauses.
        for (auto left = pause; left.count() > 0; left -= std::chrono::seconds(1)) {
          show();
          std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, std::chrono::seconds(1)));
        }
      },
      run.ui, [&](const std::string& status) { lastStatus = status; });
  line.Erase();
  run.ui.Ok();
}

}  // namespace zt

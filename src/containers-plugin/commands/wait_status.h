// The polling behind wait-status, apart from the request, so that its pacing can be checked
// without a service and without waiting.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "sdk/terminal/ui.h"

namespace zt {

// The pause before the first repeated poll, and the longest pause: a container that stays in
// transition for minutes costs a poll every two seconds, not hundreds a second.
inline constexpr std::chrono::milliseconds kFirstPollPause{250};
inline constexpr std::chrono::milliseconds kLongestPollPause{2000};

using PollPause = std::function<void(std::chrono::milliseconds)>;
// Told the container's status word (empty when the answer has none) after each transient answer.
using PollProgress = std::function<void(const std::string& status)>;

// Whether a status answer says the container is in transition ("Transient" true). JSON without
// that truth value means it is not; a body that is not JSON ends the command through ui.
bool IsTransient(const std::string& body, UI& ui);

// Polls until the answer is no longer transient, pausing between polls (kFirstPollPause, then
// twice the previous pause up to kLongestPollPause). A first answer that is final is the only
// poll. There is no overall limit: the user interrupts.
void PollWhileTransient(const std::function<std::string()>& poll, const PollPause& pause, UI& ui,
                        const PollProgress& progress = {});

// The progress line of a wait on a terminal: the container, its status word (as the service
// gave it, made printable) and the whole seconds waited.
std::string WaitingText(std::string_view container, std::string_view status, std::chrono::seconds waited);

}  // namespace zt

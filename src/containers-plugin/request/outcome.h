// How a response status is judged, and the failure texts shared by Parse and ParseMultiple.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "net/http_transport.h"

namespace zt {

// The status codes of success: 200, 201, 202 and 204. The code is judged, never the reason
// phrase, which a server may fill with any text ("503 Service Unavailable, retry in 2000 ms").
bool IsAcceptedStatus(int statusCode);

// 401: the login state is the problem.
bool IsLoginProblemStatus(int statusCode);

// Shown when no response arrived at all.
std::string NetworkErrorMessage();

// Shown when no response arrived: the explanation of the last failure that has one (a limit
// reached, a value that cannot be sent), otherwise the network message.
std::string NoResponseMessage(const std::vector<Error>& errors);
// The message of the latest failure that explains itself (a limit reached, a value refused), if any.
std::optional<std::string> ExplainedNoResponse(const std::vector<Error>& errors);

// The user's explanation of a transport failure of the request to url sent with limits, marked
// with the failure's kind so that NoResponseMessage finds it; none for failures without one.
std::optional<Error> ExplainedTransportFailure(const Error& failure, std::string_view url,
                                               const net::TransferLimits& limits);

// The error for a request whose JSON body holds text that is not valid UTF-8 (shown with its
// broken bytes as \xNN), found before anything is sent.
Error InvalidUtf8Failure(std::string_view text);

// Shown when the service refused the login, naming the command that logs in again.
std::string LoginProblemMessage();

// A rejected request's body between two line ends, shown as it is.
std::string RejectedBodyMessage(std::string_view body);

}  // namespace zt

// How a response status is judged, and the failure texts shared by Parse and the batch report.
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
// reached, a value that cannot be sent), or the network message followed by a line naming the
// cause (a refused connection, an untrusted certificate, ...: the known causes in our words,
// any other in the transport's).
std::string NoResponseMessage(const std::vector<Error>& errors);
// The message of the latest failure that explains itself (a limit reached, a value refused) or
// whose cause is known (the network message and a line naming it), if any.
std::optional<std::string> ExplainedNoResponse(const std::vector<Error>& errors);

// The user's explanation of a transport failure of the request to url sent with limits, marked
// with the failure's kind so that NoResponseMessage finds it; none for failures without one.
// A time-out or an oversized answer is explained by itself; a known cause (net/transport_failure.h)
// by a line, with what to do where the user can do something, naming the address.
std::optional<Error> ExplainedTransportFailure(const Error& failure, std::string_view url,
                                               const net::TransferLimits& limits);

// The error for a request whose JSON body holds text that is not valid UTF-8 (shown with its
// broken bytes as \xNN), found before anything is sent.
Error InvalidUtf8Failure(std::string_view text);

// Shown when the service refused the login, naming the command that logs in again.
std::string LoginProblemMessage();

// A rejected request's body between two line ends, shown with its control characters replaced;
// for an empty (or blank) body, a line naming the status instead; a body that is not JSON (a
// balancer's error page) is followed by a line naming the status.
std::string RejectedBodyMessage(const net::HttpResponse& response);

}  // namespace zt

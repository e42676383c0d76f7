// How a response status is judged, and the failure texts shared by Parse and ParseMultiple.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// A status text (code and reason phrase together, e.g. "204 No Content") holding 201, 200, 202
// or 204.
bool IsAcceptedStatus(std::string_view statusText);

// A status text holding 401: the login state is the problem.
bool IsLoginProblemStatus(std::string_view statusText);

// Shown when no response arrived at all.
std::string NetworkErrorMessage();

// Shown when the service refused the login, naming the command that logs in again.
std::string LoginProblemMessage();

// A rejected request's body between two line ends, shown as it is.
std::string RejectedBodyMessage(std::string_view body);

}  // namespace zt

// The transport over the system's libcurl (opened at run time, see curl_api.h).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "net/http_transport.h"

namespace zt::net {

class CurlTransport : public HttpTransport {
 public:
  // Safe to call from several threads at once: each thread sends on easy handles of its own, kept
  // with their connections until the thread ends.
  Result<HttpResponse> Send(const HttpRequest& request) override;
};

// Which of libcurl's own limits ended a hop that timed out, from what was armed for it (the limit
// on setting up a connection, the whole exchange's), never from the clock: read again afterwards,
// the clock may not yet show the limit passed. Both count from the hop's start, so the shorter
// fired; the set-up limit stops counting once the connection stands. Empty when neither can have
// fired: a limit switched off never names itself (libcurl's built-in default fired, and its own
// text says so).
ErrorKind TimedOutKind(std::optional<std::chrono::milliseconds> armedSetUp,
                       std::optional<std::chrono::milliseconds> armedExchange, bool connected, bool handshakeStarted);

}  // namespace zt::net

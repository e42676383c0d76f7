// The one interface through which every HTTP request of the program goes. The implementation
// over the system's libcurl loads it with dlopen on first use, so commands that send nothing
// never pay for it; no other file includes curl headers.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace zt::net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What keeps one exchange from hanging or from filling memory: a server that accepts and never
// answers, or answers without end, must not hold a command for good. A zero duration switches
// that limit off.
struct TransferLimits {
  // Until a connection stands (name lookup, TCP, a proxy's tunnel), measured for each connection.
  std::chrono::milliseconds connect{std::chrono::seconds(30)};
  // The TLS handshake, from its first message to its last.
  std::chrono::milliseconds handshake{std::chrono::seconds(10)};
  // The whole exchange, followed redirects included.
  std::chrono::milliseconds exchange{0};
  // Once connected: no byte has arrived (or left) for this long.
  std::chrono::milliseconds stall{std::chrono::seconds(120)};
  // Status lines, headers and bodies of all answers of the exchange together.
  std::size_t maxAnswerBytes = std::size_t{64} << 20;
};

struct HttpRequest {
  std::string method{};  // sent exactly as given
  std::string url{};
  HeaderList headers{};               // sent exactly as given, in order; nothing added
  std::optional<std::string> body{};  // sent with any method when present
  std::string clientCertFile{};       // PEM; empty: no client certificate
  std::string clientKeyFile{};        // PEM
  std::string extraCaFile{};          // PEM bundle trusted in addition to the platform roots
  bool useEnvironmentProxy = true;
  // Redirects are followed only within the request's origin (scheme, host and port), so no
  // header ever reaches another server; a redirect elsewhere is handed back as the answer.
  bool followRedirects = true;
  TransferLimits limits{};
};

struct HttpResponse {
  int statusCode = 0;
  std::string statusText;  // code and reason phrase, e.g. "200 OK"
  HeaderList headers;
  std::string body;
};

// Redirects followed within one exchange before it fails.
inline constexpr int kMaxRedirects = 10;

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends the request; a transport failure (no connection, TLS failure, a limit reached, ...) is
  // an error.
  virtual Result<HttpResponse> Send(const HttpRequest& request) = 0;
};

// The process-wide libcurl transport, created on first use.
HttpTransport& DefaultTransport();

}  // namespace zt::net

// The one interface through which every HTTP request of the program goes. The implementation
// over the system's libcurl loads it with dlopen on first use, so commands that send nothing
// never pay for it; no other file includes curl headers.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/common/error.h"

namespace zt::net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method{};             // sent exactly as given
  std::string url{};
  HeaderList headers{};             // sent exactly as given, in order; nothing added
  std::optional<std::string> body{};  // sent with any method when present
  std::string client_cert_file{};   // PEM; empty: no client certificate
  std::string client_key_file{};    // PEM
  std::string extra_ca_file{};      // PEM bundle trusted in addition to the platform roots
  bool use_environment_proxy = true;
  bool follow_redirects = true;
};

struct HttpResponse {
  int status_code = 0;
  std::string status_text;  // code and reason phrase, e.g. "200 OK"
  HeaderList headers;
  std::string body;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends the request; a transport failure (no connection, TLS failure, ...) is an error.
  virtual Result<HttpResponse> Send(const HttpRequest& request) = 0;
};

// The process-wide libcurl transport, created on first use.
HttpTransport& DefaultTransport();

}  // namespace zt::net

// The transport over the system's libcurl (opened at run time, see curl_api.h).
#pragma once

#include "net/http_transport.h"

namespace zt::net {

class CurlTransport : public HttpTransport {
 public:
  // Safe to call from several threads at once: each call uses its own easy handle.
  Result<HttpResponse> Send(const HttpRequest& request) override;
};

}  // namespace zt::net

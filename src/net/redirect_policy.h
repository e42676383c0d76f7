// Which redirects an exchange follows, and what each request after one carries.
#pragma once

#include <optional>
#include <string>

#include "net/curl_api.h"
#include "net/http_transport.h"

namespace zt::net {

// One hop of an exchange: what the next transfer sends.
struct Hop {
  std::string method;
  std::string url;
  std::optional<std::string> body;
};

// What the answer to a hop leads to.
enum class RedirectStep {
  kAnswer,   // it is the exchange's answer
  kFollow,   // the next hop goes out
  kTooMany,  // a redirect past kMaxRedirects: the exchange fails
};

// The hops of one request. A redirect is followed only within the request's origin (scheme, host
// and port), so the request's headers, its token among them, never reach another server; any other
// redirect is the answer, for the caller's status check to treat as the failure it is. The hop
// after a redirect is made as Go's client makes it: 301, 302 and 303 continue as a GET (a HEAD
// stays a HEAD) without body; 307 and 308 repeat method and body. Other codes are not followed.
class RedirectPolicy {
 public:
  // The first hop: the request's method (GET when none), its URL and body; POST, PUT and PATCH
  // send a body even when the caller gave none. libcurl parses the URLs that are compared.
  RedirectPolicy(const CurlApi& api, const HttpRequest& request);

  // The hop that goes out now.
  const Hop& Current() const { return hop_; }

  // Decides on the answer to the current hop, from its status and the absolute URL of its
  // redirect (null when it names none). On kFollow the next hop becomes current.
  RedirectStep Next(int status, const char* location);

 private:
  const CurlApi& api_;
  const HttpRequest& request_;
  Hop hop_;
  int followed_ = 0;
};

}  // namespace zt::net

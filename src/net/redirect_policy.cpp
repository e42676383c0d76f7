/*
 * Decides, after each answer, whether an exchange goes on to another hop and what that hop sends.
 * The constructor builds the first hop from the request; Next then checks the origin, derives the
 * following hop from the status and counts it. Current shows the new hop only after Next has
 * returned kFollow.
 */
#include "net/redirect_policy.h"

#include <memory>
#include <utility>

#include "base/text_case.h"

namespace zt::net {
namespace {

// Scheme, host and port of an absolute URL, the port filled in for the scheme's default.
struct Origin {
  std::string scheme, host, port;
};

std::optional<Origin> OriginOf(const CurlApi& api, const std::string& url) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(api.url(), api.urlCleanup);
  if (!parsed || api.urlSet(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which, unsigned int flags) -> std::optional<std::string> {
    char* text = nullptr;
    if (api.urlGet(parsed.get(), which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string copy = text;
    api.free(text);
    return copy;
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{*scheme, *host, *port};
}

bool SameOrigin(const CurlApi& api, const std::string& from, const std::string& to) {
  auto a = OriginOf(api, from);
  auto b = OriginOf(api, to);
  // A URL that does not parse has no origin and matches nothing, not even itself, so its redirect
  // is not followed.
  return a && b && EqualIgnoringCase(a->scheme, b->scheme) && EqualIgnoringCase(a->host, b->host) && a->port == b->port;
}

std::optional<Hop> Redirected(const Hop& from, int status, std::string location) {
  switch (status) {
    case 301:
    case 302:
    case 303:
      return Hop{from.method == "HEAD" ? "HEAD" : "GET", std::move(location), std::nullopt};
    case 307:
    case 308:
      return Hop{from.method, std::move(location), from.body};
    default:
      return std::nullopt;
  }
}

Hop FirstHop(const HttpRequest& request) {
  Hop hop{request.method.empty() ? std::string("GET") : request.method, request.url, request.body};
  // An empty body differs from none: a POST without one gets an empty string here, while a DELETE
  // stays without.
  if (!hop.body && (hop.method == "POST" || hop.method == "PUT" || hop.method == "PATCH")) hop.body = std::string();
  return hop;
}

}  // namespace

RedirectPolicy::RedirectPolicy(const CurlApi& api, const HttpRequest& request)
    : api_(api), request_(request), hop_(FirstHop(request)) {}

RedirectStep RedirectPolicy::Next(int status, const char* location) {
  if (!request_.followRedirects) return RedirectStep::kAnswer;
  if (location == nullptr || !SameOrigin(api_, request_.url, location)) return RedirectStep::kAnswer;
  std::optional<Hop> next = Redirected(hop_, status, location);
  if (!next) return RedirectStep::kAnswer;
  // Tested after the other checks, so with a limit of 10 a plain answer after the tenth redirect
  // still counts, and only an eleventh redirect fails.
  if (followed_ == kMaxRedirects) return RedirectStep::kTooMany;
  ++followed_;
  // Current refers to this same object, so text borrowed from the previous hop must no longer be
  // in use.
  hop_ = std::move(*next);
  return RedirectStep::kFollow;
}

}  // namespace zt::net

#include "net/curl_transport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "base/text_case.h"
#include "base/trim.h"
#include "net/callback_fault.h"
#include "net/curl_api.h"
#include "net/key_pair.h"
#include "net/openssl_api.h"
#include "net/transport_failure.h"
#include "net/trust_roots.h"
#include "platform/environment.h"
#include "platform/kept_socket.h"

namespace zt::net {
namespace {

using Clock = std::chrono::steady_clock;

// What may stand around a header's value.
constexpr std::string_view kBlanks = " \t";

std::string TrimLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

bool HasHeader(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return EqualIgnoringCase(header.first, name); });
}

// Go names the failed operation after the method: "Get", "Post", ...
std::string OperationName(const std::string& method) {
  if (method.empty()) return method;
  return method.substr(0, 1) + ToLower(std::string_view(method).substr(1));
}

// Go's rule for the plain HTTP proxy variable, which libcurl deliberately ignores in upper case;
// it stays ignored when running as a CGI program, where a client could have set it.
std::string UpperCaseHttpProxy(const std::string& url) {
  if (url.rfind("http://", 0) != 0) return {};
  if (platform::GetEnv("http_proxy") || platform::GetEnv("REQUEST_METHOD")) return {};
  return platform::GetEnvOrEmpty("HTTP_PROXY");
}

long Milliseconds(std::chrono::milliseconds duration) { return static_cast<long>(duration.count()); }

// What a connection's TLS context receives: the shared trust store and the client's key pair.
// Prepared before an https request is sent, so a broken setup is reported as such.
class TlsMaterial {
 public:
  explicit TlsMaterial(const HttpRequest& request) : request_(request) {}

  Result<void> Prepare() {
    if (prepared_) return *prepared_;
    prepared_ = Load();
    return *prepared_;
  }

  // Hands the material to a new connection's context; false when it cannot be used.
  bool ApplyTo(ossl::SslCtx* ctx) {
    if (!Prepare()) return false;
    api_->ctxSet1CertStore(ctx, trust_);
    if (identity_ && (api_->ctxUseCertificate(ctx, identity_->Certificate()) != 1 ||
                      api_->ctxUsePrivateKey(ctx, identity_->Key()) != 1)) {
      api_->clearErrors();
      return false;
    }
    return true;
  }

  const OpenSslApi* Api() const { return api_; }
  // What a connection made with this material is known by: the trust store and the key pair,
  // both shared objects that stay the same while their files do. None before Prepare.
  ossl::X509Store* Trust() const { return trust_; }
  const std::shared_ptr<const KeyPair>& Identity() const { return identity_; }

  // Whether preparing succeeded (or has not been tried).
  Result<void> Prepared() const { return prepared_ ? *prepared_ : Result<void>(); }

 private:
  Result<void> Load() {
    auto api = LoadOpenSsl();
    if (!api) return std::unexpected(api.error());
    api_ = *api;
    auto trust = SharedTrustStore(request_.extraCaFile);
    if (!trust) return std::unexpected(trust.error());
    trust_ = *trust;
    if (!request_.clientCertFile.empty()) {
      const std::string& keyFile = request_.clientKeyFile.empty() ? request_.clientCertFile : request_.clientKeyFile;
      auto pair = LoadKeyPair(request_.clientCertFile, keyFile);
      if (!pair) return std::unexpected(pair.error());
      identity_ = *pair;
    }
    return {};
  }

  const HttpRequest& request_;
  std::optional<Result<void>> prepared_;
  const OpenSslApi* api_ = nullptr;
  ossl::X509Store* trust_ = nullptr;
  std::shared_ptr<const KeyPair> identity_;  // none: no client certificate
};

// The handle a request goes out on, and the sockets of its connections (see KeptHandles).
struct KeptHandle {
  ossl::X509Store* trust = nullptr;
  std::shared_ptr<const KeyPair> identity;
  CURL* curl = nullptr;
  std::vector<curl_socket_t> sockets;  // the open sockets of its connections
  std::size_t made = 0;                // how many sockets it has made
};

// libcurl reports each socket it makes and hands each one back for closing; that is how a handle
// knows the sockets of its connections.
int OnSocketMade(void* user, curl_socket_t socket, curlsocktype) {
  try {
    auto& kept = *static_cast<KeptHandle*>(user);
    kept.sockets.push_back(socket);
    ++kept.made;
    return CURL_SOCKOPT_OK;
  } catch (...) {
    ParkCallbackFault(std::current_exception());
    return CURL_SOCKOPT_ERROR;
  }
}

int OnSocketClosing(void* user, curl_socket_t socket) {
  std::erase(static_cast<KeptHandle*>(user)->sockets, socket);
  return platform::CloseSocket(static_cast<platform::SocketId>(socket)) ? 0 : 1;
}

bool AnySocketHeard(const KeptHandle& kept) {
  return std::any_of(kept.sockets.begin(), kept.sockets.end(), [](curl_socket_t socket) {
    return platform::SomethingArrived(static_cast<platform::SocketId>(socket));
  });
}

// One exchange: the request's hops (the first request and the redirects followed) on one easy
// handle, and what the callbacks see of it. Every callback below is called by libcurl or OpenSSL
// on the sending thread; none lets an exception out (see callback_fault.h).
struct Exchange {
  explicit Exchange(const HttpRequest& request) : request(request), limits(request.limits), tls(request) {}

  const HttpRequest& request;
  const TransferLimits& limits;
  TlsMaterial tls;
  Clock::time_point started = Clock::now();

  // The current hop.
  Clock::time_point hopStarted;
  std::optional<Clock::time_point> handshakeStarted;
  bool handshakeDone = false;
  bool connected = false;  // the connection stands (handshake included) or was reused
  Clock::time_point lastActivity;
  curl_off_t uploaded = 0;
  HttpResponse response;  // a new status line (interim answer, proxy tunnel) starts it afresh

  KeptHandle* kept = nullptr;               // the handle the exchange goes out on
  std::size_t socketsMadeBefore = 0;        // the handle's count of sockets made when the hop began
  bool heardWhileIdle = false;              // the request was held back: its connection had spoken
  std::size_t received = 0;                 // bytes of all answers so far
  ErrorKind stoppedFor = ErrorKind::kNone;  // the failure kind for which a callback stopped the transfer
  int fatalAlertReceived = -1;              // the description of a fatal TLS alert the server sent

  void StartHop() {
    hopStarted = Clock::now();
    handshakeStarted.reset();
    handshakeDone = false;
    connected = false;
    lastActivity = hopStarted;
    uploaded = 0;
    response = HttpResponse{};
  }

  // Counts arriving bytes; false once the answers are larger than allowed.
  bool Arrived(size_t length) {
    lastActivity = Clock::now();
    received += length;
    if (limits.maxAnswerBytes != 0 && received > limits.maxAnswerBytes) {
      stoppedFor = ErrorKind::kAnswerTooLarge;
      return false;
    }
    return true;
  }

  // The limit this hop has passed, if any.
  ErrorKind LimitPassed(Clock::time_point now) const {
    auto passed = [&](std::chrono::milliseconds limit, Clock::time_point since) {
      return limit.count() > 0 && now - since >= limit;
    };
    if (connected) return passed(limits.stall, lastActivity) ? ErrorKind::kStallTimeout : ErrorKind::kNone;
    if (handshakeStarted) {
      return !handshakeDone && passed(limits.handshake, *handshakeStarted) ? ErrorKind::kHandshakeTimeout
                                                                           : ErrorKind::kNone;
    }
    return passed(limits.connect, hopStarted) ? ErrorKind::kConnectTimeout : ErrorKind::kNone;
  }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  try {
    auto& exchange = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    if (!exchange.Arrived(length)) return 0;  // a short count stops the transfer
    exchange.response.body.append(data, length);
    return length;
  } catch (...) {
    ParkCallbackFault(std::current_exception());
    return 0;
  }
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  try {
    auto& exchange = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    if (!exchange.Arrived(length)) return 0;
    std::string line = TrimLineEnd(std::string(data, length));
    HttpResponse& response = exchange.response;
    if (line.rfind("HTTP/", 0) == 0) {
      // "HTTP/1.1 200 OK": the status text is everything after the protocol, as Go reports it.
      response = HttpResponse{};
      auto textStart = line.find_first_not_of(' ', line.find(' '));
      if (textStart != std::string::npos) response.statusText = line.substr(textStart);
      response.statusCode = std::atoi(response.statusText.substr(0, 3).c_str());
      return length;
    }
    if (line.empty()) return length;
    if ((line[0] == ' ' || line[0] == '\t') && !response.headers.empty()) {
      response.headers.back().second += " " + std::string(Trim(line, kBlanks));  // folded continuation line
      return length;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) return length;
    response.headers.emplace_back(line.substr(0, colon), Trim(std::string_view(line).substr(colon + 1), kBlanks));
    return length;
  } catch (...) {
    ParkCallbackFault(std::current_exception());
    return 0;
  }
}

// Called while a hop runs: often while bytes move, about once a second while nothing does.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  try {
    auto& exchange = *static_cast<Exchange*>(user);
    const Clock::time_point now = Clock::now();
    if (uploaded > exchange.uploaded) {
      exchange.uploaded = uploaded;
      exchange.lastActivity = now;
    }
    const ErrorKind passed = exchange.LimitPassed(now);
    if (passed == ErrorKind::kNone) return 0;
    exchange.stoppedFor = passed;
    return 1;  // stops the transfer
  } catch (...) {
    ParkCallbackFault(std::current_exception());
    return 1;
  }
}

// Called once the connection stands, TLS included, or was reused, before the request goes out:
// the last moment to see that the peer wrote to the connection before it was asked, in which case
// the request is not sent on it.
int OnConnected(void* user, char*, char*, int, int) {
  auto& exchange = *static_cast<Exchange*>(user);
  // A connection made for this hop is new: what stands unread on it is the end of its TLS
  // handshake (session tickets), not an answer.
  const bool reused = exchange.kept != nullptr && exchange.kept->made == exchange.socketsMadeBefore;
  if (reused && AnySocketHeard(*exchange.kept)) {
    exchange.heardWhileIdle = true;
    return CURL_PREREQFUNC_ABORT;
  }
  exchange.connected = true;
  exchange.lastActivity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// The exchange this thread is sending, for the handshake watch below. A connection outlives the
// exchange that opened it (it is kept for the next request), so its TLS context cannot point at
// one: a message on it (a session ticket, the closing alert) arrives while another exchange, or
// none, is sending.
thread_local Exchange* tSending = nullptr;

// Marks the exchange as this thread's current one while libcurl works on it.
class Sending {
 public:
  explicit Sending(Exchange& exchange) { tSending = &exchange; }
  ~Sending() { tSending = nullptr; }
  Sending(const Sending&) = delete;
  Sending& operator=(const Sending&) = delete;
};

// OpenSSL reports the steps of a handshake; its first and its end time the handshake, which
// libcurl only limits together with the connection.
// A fatal alert from the server tells why it ended the connection (our certificate refused, say).
void OnTlsInfo(const ossl::Ssl*, int where, int ret) {
  try {
    Exchange* exchange = tSending;
    const bool fatalAlert = (where & ossl::kReadAlert) == ossl::kReadAlert && (ret >> 8) == ossl::kFatalAlertLevel;
    if (exchange == nullptr || ((where & (ossl::kHandshakeStart | ossl::kHandshakeDone)) == 0 && !fatalAlert)) return;
    if (fatalAlert) {
      exchange->fatalAlertReceived = ret & 0xFF;
      return;
    }
    if ((where & ossl::kHandshakeStart) != 0 && !exchange->handshakeStarted) exchange->handshakeStarted = Clock::now();
    if ((where & ossl::kHandshakeDone) != 0) exchange->handshakeDone = true;
  } catch (...) {
    ParkCallbackFault(std::current_exception());
  }
}

// Called by libcurl for each new TLS connection.
CURLcode OnTlsContext(CURL*, void* context, void* user) {
  try {
    auto& exchange = *static_cast<Exchange*>(user);
    auto* ctx = static_cast<ossl::SslCtx*>(context);
    if (!exchange.tls.ApplyTo(ctx)) return CURLE_SSL_CERTPROBLEM;
    exchange.tls.Api()->ctxSetInfoCallback(ctx, &OnTlsInfo);
    return CURLE_OK;
  } catch (...) {
    ParkCallbackFault(std::current_exception());
    return CURLE_SSL_CERTPROBLEM;
  }
}

// An easy handle a thread keeps for the whole run, with the connections it opened and their TLS
// sessions: the next request of the thread to the same origin goes out on the open connection (one
// round trip instead of a TCP and a TLS handshake more). libcurl picks a kept connection by scheme,
// host, port, proxy and its own TLS options only; the trust store and client certificate it never
// sees (they are handed to each new connection's context), so each combination of them has
// handles of its own: a connection verified against other roots, or that presented another
// certificate (or none), is never used for a request that asks for different ones. Tokens travel
// in each request's headers, and a connection is only reused for its own origin.
//
// An answer belongs to the request sent before it arrived. A peer that writes to a kept connection
// while no request is outstanding (a second answer to the last request, a "408 Request Timeout"
// to an idle connection) would have those bytes read as the answer to the next request, so such a
// connection is never used again: before each request the handle's sockets are looked at, and when
// anything arrived on one, the handle is dropped with all its connections and a fresh one made.
// libcurl itself only drops a kept connection whose peer has closed it.
class KeptHandles {
 public:
  KeptHandles() = default;
  KeptHandles(const KeptHandles&) = delete;
  KeptHandles& operator=(const KeptHandles&) = delete;
  // At the thread's end: closes the kept connections. No exchange is sending then, so the TLS
  // messages of the closing call back into nothing.
  ~KeptHandles() {
    for (auto& kept : handles_) api_->easyCleanup(kept->curl);
  }

  // The thread's handle for this trust store and key pair, made on first use, or made afresh when
  // a peer wrote to one of its connections while it was idle; null when libcurl cannot make one.
  KeptHandle* For(const CurlApi& api, ossl::X509Store* trust, const std::shared_ptr<const KeyPair>& identity) {
    for (auto& kept : handles_) {
      if (kept->trust != trust || kept->identity != identity) continue;
      if (!AnySocketHeard(*kept)) return kept.get();
      CURL* fresh = api.easyInit();
      if (fresh == nullptr) return nullptr;
      api.easyCleanup(kept->curl);  // closes its connections, no exchange sending (see above)
      kept->curl = fresh;
      kept->sockets.clear();
      return kept.get();
    }
    CURL* curl = api.easyInit();
    if (curl == nullptr) return nullptr;
    api_ = &api;
    handles_.push_back(std::make_unique<KeptHandle>(KeptHandle{trust, identity, curl, {}}));
    return handles_.back().get();
  }

 private:
  const CurlApi* api_ = nullptr;
  std::vector<std::unique_ptr<KeptHandle>> handles_;  // stable addresses: the socket callbacks hold them
};

thread_local KeptHandles tKeptHandles;

// The options of one request on a kept handle. Every option is set afresh for each request, and
// cleared again at the end, so the kept handle holds no pointer into a finished request.
class Handle {
 public:
  Handle(const CurlApi& api, CURL* kept) : api_(api), curl_(kept) {
    if (curl_ != nullptr) api_.easyReset(curl_);
  }
  ~Handle() {
    if (curl_ != nullptr) api_.easyReset(curl_);  // keeps the connections and TLS sessions
    if (headers_ != nullptr) api_.slistFreeAll(headers_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  CURL* get() const { return curl_; }
  template <class T>
  void Set(CURLoption option, T value) {
    if (status_ == CURLE_OK) status_ = api_.easySetopt(curl_, option, value);
  }
  void AddHeader(const std::string& line) {
    curl_slist* appended = api_.slistAppend(headers_, line.c_str());
    if (appended == nullptr) {
      status_ = CURLE_OUT_OF_MEMORY;
      return;
    }
    headers_ = appended;
  }
  curl_slist* Headers() const { return headers_; }
  CURLcode Status() const { return status_; }

 private:
  const CurlApi& api_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
  CURLcode status_ = CURLE_OK;
};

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
  return a && b && EqualIgnoringCase(a->scheme, b->scheme) && EqualIgnoringCase(a->host, b->host) && a->port == b->port;
}

// One hop of the exchange: what the next perform sends.
struct Hop {
  std::string method;
  std::string url;
  std::optional<std::string> body;
};

// The hop after a redirect, as Go's client makes it: 301, 302 and 303 continue as a GET (a HEAD
// stays a HEAD) without body; 307 and 308 repeat method and body. Other codes are not followed.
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

// Method and body of a hop. libcurl's own POST carries the body; every other method with a body
// is a custom request carrying that body.
void ApplyMethod(Handle& handle, const Hop& hop) {
  handle.Set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
  handle.Set(CURLOPT_HTTPGET, 1L);  // clears what an earlier hop set
  if (hop.method == "HEAD") {
    handle.Set(CURLOPT_NOBODY, 1L);
  } else if (hop.body) {
    handle.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
    handle.Set(CURLOPT_POSTFIELDS, hop.body->data());
    if (hop.method != "POST") handle.Set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  } else if (hop.method != "GET") {
    handle.Set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }
}

std::string LimitText(std::chrono::milliseconds limit) {
  return limit.count() % 1000 == 0 ? fmt::format("{} s", limit.count() / 1000) : fmt::format("{} ms", limit.count());
}

// The technical text of a limit reached; callers that talk to users explain the kind themselves.
std::string LimitFailure(ErrorKind kind, const TransferLimits& limits) {
  if (kind == ErrorKind::kConnectTimeout) return "no connection within " + LimitText(limits.connect);
  if (kind == ErrorKind::kHandshakeTimeout) return "TLS handshake not completed within " + LimitText(limits.handshake);
  if (kind == ErrorKind::kStallTimeout) return "nothing arrived for " + LimitText(limits.stall);
  if (kind == ErrorKind::kExchangeTimeout) return "no complete answer within " + LimitText(limits.exchange);
  return fmt::format("answer larger than {} bytes", limits.maxAnswerBytes);
}

}  // namespace

ErrorKind TimedOutKind(std::optional<std::chrono::milliseconds> armedSetUp,
                       std::optional<std::chrono::milliseconds> armedExchange, bool connected, bool handshakeStarted) {
  if (armedExchange && (connected || !armedSetUp || *armedExchange <= *armedSetUp)) return ErrorKind::kExchangeTimeout;
  if (connected || !armedSetUp) return {};
  return handshakeStarted ? ErrorKind::kHandshakeTimeout : ErrorKind::kConnectTimeout;
}

namespace {

// One try at the exchange; `heardWhileIdle` tells that nothing was sent because the connection's
// peer had written to it before it was asked.
Result<HttpResponse> SendOnce(const HttpRequest& request, bool& heardWhileIdle) {
  auto api = LoadCurl();
  if (!api) return std::unexpected(api.error());
  const CurlApi& curl = **api;
  // Declared before the handle, which outlives no part of it.
  Exchange exchange(request);
  if (request.url.rfind("https://", 0) == 0) {
    if (auto prepared = exchange.tls.Prepare(); !prepared) return std::unexpected(prepared.error());
  }

  KeptHandle* kept = tKeptHandles.For(curl, exchange.tls.Trust(), exchange.tls.Identity());
  exchange.kept = kept;
  Handle handle(curl, kept != nullptr ? kept->curl : nullptr);
  if (handle.get() == nullptr) return Fail("the HTTP library could not create a request");
  char errorText[CURL_ERROR_SIZE] = {0};
  const std::string& method = request.method.empty() ? std::string("GET") : request.method;

  handle.Set(CURLOPT_NOSIGNAL, 1L);
  handle.Set(CURLOPT_ERRORBUFFER, errorText);
  handle.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  handle.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed below, only within the request's origin.
  handle.Set(CURLOPT_FOLLOWLOCATION, 0L);
  handle.Set(CURLOPT_WRITEFUNCTION, &OnBody);
  handle.Set(CURLOPT_WRITEDATA, static_cast<void*>(&exchange));
  handle.Set(CURLOPT_HEADERFUNCTION, &OnHeader);
  handle.Set(CURLOPT_HEADERDATA, static_cast<void*>(&exchange));
  handle.Set(CURLOPT_PREREQFUNCTION, &OnConnected);
  handle.Set(CURLOPT_PREREQDATA, static_cast<void*>(&exchange));
  handle.Set(CURLOPT_SOCKOPTFUNCTION, &OnSocketMade);
  handle.Set(CURLOPT_SOCKOPTDATA, static_cast<void*>(kept));
  handle.Set(CURLOPT_CLOSESOCKETFUNCTION, &OnSocketClosing);
  handle.Set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(kept));
  handle.Set(CURLOPT_NOPROGRESS, 0L);
  handle.Set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
  handle.Set(CURLOPT_XFERINFODATA, static_cast<void*>(&exchange));
  // The progress callback times connection, handshake and silence precisely; libcurl's own limit
  // on setting up a connection (handshake included) stands behind it.
  const TransferLimits& limits = request.limits;
  // What libcurl's own limits were set to for the current hop; none armed: libcurl's defaults.
  std::optional<std::chrono::milliseconds> armedSetUp, armedExchange;
  if (limits.connect.count() > 0 && limits.handshake.count() > 0) {
    armedSetUp = limits.connect + limits.handshake;
    handle.Set(CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(*armedSetUp));
  }

  // Headers exactly as given; libcurl's own additions are switched off unless the caller set them.
  for (const auto& [name, value] : request.headers) {
    // "Name;" is how libcurl sends a header with an empty value.
    handle.AddHeader(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!HasHeader(request.headers, "Expect")) handle.AddHeader("Expect:");
  if (!HasHeader(request.headers, "Accept")) handle.AddHeader("Accept:");
  if (!HasHeader(request.headers, "Content-Type")) handle.AddHeader("Content-Type:");
  handle.Set(CURLOPT_HTTPHEADER, handle.Headers());

  // Server verification and the client certificate: objects made once per process and handed to
  // each connection's TLS context, so no request parses a bundle or a key again.
  handle.Set(CURLOPT_SSL_VERIFYPEER, 1L);
  handle.Set(CURLOPT_SSL_VERIFYHOST, 2L);
  handle.Set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  handle.Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  // A new connection makes a full handshake, as it did before connections were kept: a server
  // that checks client certificates without a session context refuses a resumed session.
  handle.Set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
  handle.Set(CURLOPT_SSL_CTX_FUNCTION, &OnTlsContext);
  handle.Set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&exchange));

  // Proxy: the environment's (libcurl reads it), or none at all.
  const std::string httpProxy = request.useEnvironmentProxy ? UpperCaseHttpProxy(request.url) : "";
  if (!request.useEnvironmentProxy) {
    handle.Set(CURLOPT_PROXY, "");
  } else if (!httpProxy.empty()) {
    handle.Set(CURLOPT_PROXY, httpProxy.c_str());
  }

  // A body is sent with POST, PUT and PATCH even when the caller gave none.
  Hop hop{method, request.url, request.body};
  if (!hop.body && (method == "POST" || method == "PUT" || method == "PATCH")) hop.body = std::string();
  auto failure = [&](const std::string& why, ErrorKind kind) {
    return Fail(fmt::format("{} \"{}\": {}", OperationName(hop.method), hop.url, why), kind);
  };

  for (int redirects = 0;; ++redirects) {
    handle.Set(CURLOPT_URL, hop.url.c_str());
    ApplyMethod(handle, hop);
    if (limits.exchange.count() > 0) {
      const auto left =
          limits.exchange - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exchange.started);
      if (left.count() <= 0)
        return failure(LimitFailure(ErrorKind::kExchangeTimeout, limits), ErrorKind::kExchangeTimeout);
      armedExchange = left;
      handle.Set(CURLOPT_TIMEOUT_MS, Milliseconds(left));
    }
    if (handle.Status() != CURLE_OK) return failure(curl.easyStrerror(handle.Status()), ErrorKind::kNone);

    exchange.StartHop();
    if (kept != nullptr) exchange.socketsMadeBefore = kept->made;
    errorText[0] = '\0';
    ClearParkedCallbackFault();
    const CURLcode result = [&] {
      Sending sending(exchange);
      return curl.easyPerform(handle.get());
    }();
    RethrowParkedCallbackFault();
    if (result != CURLE_OK && exchange.heardWhileIdle) {
      heardWhileIdle = true;
      return failure("the server wrote on the connection before any request", ErrorKind::kNone);
    }
    if (result != CURLE_OK) {
      if (auto ready = exchange.tls.Prepared(); !ready) return std::unexpected(ready.error());
      ErrorKind kind = exchange.stoppedFor;
      if (kind == ErrorKind::kNone && result == CURLE_OPERATION_TIMEDOUT) {
        kind = TimedOutKind(armedSetUp, armedExchange, exchange.connected, exchange.handshakeStarted.has_value());
      }
      if (kind != ErrorKind::kNone) return failure(LimitFailure(kind, limits), kind);
      std::string why = errorText[0] != '\0' ? errorText : curl.easyStrerror(result);
      // libcurl's text for a refused or failed connection hides the system's reason, which is the
      // one that tells a down server from a process out of file descriptors.
      long osErrno = 0;
      if (curl.easyGetinfo(handle.get(), CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0) {
        const std::string reason = std::generic_category().message(static_cast<int>(osErrno));
        if (why.find(reason) == std::string::npos) why += fmt::format(": {}", reason);
      }
      long verifyResult = 0;
      curl.easyGetinfo(handle.get(), CURLINFO_SSL_VERIFYRESULT, &verifyResult);
      return failure(
          why, TransferFailureKind({static_cast<int>(result), osErrno, verifyResult, exchange.fatalAlertReceived}));
    }
    long code = 0;
    curl.easyGetinfo(handle.get(), CURLINFO_RESPONSE_CODE, &code);
    if (code != 0) exchange.response.statusCode = static_cast<int>(code);

    // A redirect is followed only within the origin; any other is the answer, for the caller's
    // status check to treat as the failure it is.
    if (!request.followRedirects) break;
    char* location = nullptr;
    curl.easyGetinfo(handle.get(), CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr || !SameOrigin(curl, request.url, location)) break;
    std::optional<Hop> next = Redirected(hop, exchange.response.statusCode, location);
    if (!next) break;
    if (redirects == kMaxRedirects)
      return failure(fmt::format("stopped after {} redirects", kMaxRedirects), ErrorKind::kNone);
    hop = std::move(*next);
  }
  return std::move(exchange.response);
}

}  // namespace

Result<HttpResponse> CurlTransport::Send(const HttpRequest& request) {
  bool heardWhileIdle = false;
  Result<HttpResponse> response = SendOnce(request, heardWhileIdle);
  if (!heardWhileIdle) return response;
  // Nothing was sent: the request goes out again, on a fresh connection (the handle drops its
  // connections when it is next taken). Once: a peer that speaks first on every new connection is
  // no service.
  heardWhileIdle = false;
  return SendOnce(request, heardWhileIdle);
}

HttpTransport& DefaultTransport() {
  static CurlTransport transport;
  return transport;
}

}  // namespace zt::net

#include "net/curl_transport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "base/text_case.h"
#include "base/trim.h"
#include "net/callback_fault.h"
#include "net/curl_api.h"
#include "net/kept_handles.h"
#include "net/openssl_api.h"
#include "net/redirect_policy.h"
#include "net/tls_material.h"
#include "net/transport_failure.h"
#include "platform/environment.h"
#include "platform/socket_error.h"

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
      std::string& value = response.headers.back().second;  // a folded continuation line
      value += ' ';
      value += Trim(line, kBlanks);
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

// What libcurl's own limits were set to for the current hop; none armed: libcurl's defaults.
struct ArmedLimits {
  std::optional<std::chrono::milliseconds> setUp, exchange;
};

// The options that tie the transfer to the exchange: protocol, error text and every callback.
void SetTransfer(Handle& handle, Exchange& exchange, char* errorText) {
  handle.Set(CURLOPT_NOSIGNAL, 1L);
  handle.Set(CURLOPT_ERRORBUFFER, errorText);
  handle.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  handle.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed by SendOnce, only as RedirectPolicy allows.
  handle.Set(CURLOPT_FOLLOWLOCATION, 0L);
  handle.Set(CURLOPT_WRITEFUNCTION, &OnBody);
  handle.Set(CURLOPT_WRITEDATA, static_cast<void*>(&exchange));
  handle.Set(CURLOPT_HEADERFUNCTION, &OnHeader);
  handle.Set(CURLOPT_HEADERDATA, static_cast<void*>(&exchange));
  handle.Set(CURLOPT_PREREQFUNCTION, &OnConnected);
  handle.Set(CURLOPT_PREREQDATA, static_cast<void*>(&exchange));
  handle.Set(CURLOPT_SOCKOPTFUNCTION, &OnSocketMade);
  handle.Set(CURLOPT_SOCKOPTDATA, static_cast<void*>(exchange.kept));
  handle.Set(CURLOPT_CLOSESOCKETFUNCTION, &OnSocketClosing);
  handle.Set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(exchange.kept));
  handle.Set(CURLOPT_NOPROGRESS, 0L);
  handle.Set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
  handle.Set(CURLOPT_XFERINFODATA, static_cast<void*>(&exchange));
}

// The progress callback times connection, handshake and silence precisely; libcurl's own limit
// on setting up a connection (handshake included) stands behind it.
void ArmSetUpLimit(Handle& handle, const TransferLimits& limits, ArmedLimits& armed) {
  if (limits.connect.count() > 0 && limits.handshake.count() > 0) {
    armed.setUp = limits.connect + limits.handshake;
    handle.Set(CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(*armed.setUp));
  }
}

// libcurl's limit on the hop: what is left of the exchange's; false when nothing is left.
bool ArmExchangeLimit(Handle& handle, const Exchange& exchange, ArmedLimits& armed) {
  const TransferLimits& limits = exchange.limits;
  if (limits.exchange.count() <= 0) return true;
  const auto left =
      limits.exchange - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exchange.started);
  if (left.count() <= 0) return false;
  armed.exchange = left;
  handle.Set(CURLOPT_TIMEOUT_MS, Milliseconds(left));
  return true;
}

// Headers exactly as given; libcurl's own additions are switched off unless the caller set them.
void SetHeaders(Handle& handle, const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    // "Name;" is how libcurl sends a header with an empty value.
    handle.AddHeader(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!HasHeader(headers, "Expect")) handle.AddHeader("Expect:");
  if (!HasHeader(headers, "Accept")) handle.AddHeader("Accept:");
  if (!HasHeader(headers, "Content-Type")) handle.AddHeader("Content-Type:");
  handle.Set(CURLOPT_HTTPHEADER, handle.Headers());
}

// Server verification and the client certificate: objects made once per process and handed to
// each connection's TLS context, so no request parses a bundle or a key again.
void SetTls(Handle& handle, Exchange& exchange) {
  handle.Set(CURLOPT_SSL_VERIFYPEER, 1L);
  handle.Set(CURLOPT_SSL_VERIFYHOST, 2L);
  handle.Set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  handle.Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  // A new connection makes a full handshake, as it did before connections were kept: a server
  // that checks client certificates without a session context refuses a resumed session.
  handle.Set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
  handle.Set(CURLOPT_SSL_CTX_FUNCTION, &OnTlsContext);
  handle.Set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&exchange));
}

// Proxy: the environment's (libcurl reads it, `httpProxy` adds Go's rule), or none at all.
void SetProxy(Handle& handle, bool useEnvironmentProxy, const std::string& httpProxy) {
  if (!useEnvironmentProxy) {
    handle.Set(CURLOPT_PROXY, "");
  } else if (!httpProxy.empty()) {
    handle.Set(CURLOPT_PROXY, httpProxy.c_str());
  }
}

// Sends the current hop, its callbacks watching the exchange.
CURLcode PerformHop(const CurlApi& curl, Handle& handle, Exchange& exchange, char* errorText) {
  exchange.StartHop();
  if (exchange.kept != nullptr) exchange.socketsMadeBefore = exchange.kept->made;
  errorText[0] = '\0';
  ClearParkedCallbackFault();
  const CURLcode result = [&] {
    Sending sending(exchange);
    return curl.easyPerform(handle.get());
  }();
  RethrowParkedCallbackFault();
  return result;
}

// Why a hop failed and its kind: a limit reached, or libcurl's text with the system's reason.
Error HopFailure(const CurlApi& curl, const Handle& handle, const Exchange& exchange, const ArmedLimits& armed,
                 CURLcode result, const char* errorText) {
  ErrorKind kind = exchange.stoppedFor;
  if (kind == ErrorKind::kNone && result == CURLE_OPERATION_TIMEDOUT) {
    kind = TimedOutKind(armed.setUp, armed.exchange, exchange.connected, exchange.handshakeStarted.has_value());
  }
  if (kind != ErrorKind::kNone) return Error{LimitFailure(kind, exchange.limits), kind};
  std::string why = errorText[0] != '\0' ? errorText : curl.easyStrerror(result);
  // libcurl's text for a refused or failed connection hides the system's reason, which is the
  // one that tells a down server from a process out of file descriptors.
  long osErrno = 0;
  if (curl.easyGetinfo(handle.get(), CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0) {
    const std::string reason = platform::SocketErrorText(osErrno);
    if (why.find(reason) == std::string::npos) why += fmt::format(": {}", reason);
  }
  long verifyResult = 0;
  curl.easyGetinfo(handle.get(), CURLINFO_SSL_VERIFYRESULT, &verifyResult);
  return Error{why,
               TransferFailureKind({static_cast<int>(result), osErrno, verifyResult, exchange.fatalAlertReceived})};
}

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
  exchange.kept = ThreadKeptHandles().For(curl, exchange.tls.Trust(), exchange.tls.Identity());
  Handle handle(curl, exchange.kept != nullptr ? exchange.kept->curl : nullptr);
  if (handle.get() == nullptr) return Fail("the HTTP library could not create a request");
  char errorText[CURL_ERROR_SIZE] = {0};
  ArmedLimits armed;
  SetTransfer(handle, exchange, errorText);
  ArmSetUpLimit(handle, request.limits, armed);
  SetHeaders(handle, request.headers);
  SetTls(handle, exchange);
  const std::string httpProxy = request.useEnvironmentProxy ? UpperCaseHttpProxy(request.url) : "";
  SetProxy(handle, request.useEnvironmentProxy, httpProxy);

  RedirectPolicy hops(curl, request);
  auto failure = [&](Error error) {
    const Hop& hop = hops.Current();
    return Fail(fmt::format("{} \"{}\": {}", OperationName(hop.method), hop.url, error.message), error.kind);
  };
  for (;;) {
    handle.Set(CURLOPT_URL, hops.Current().url.c_str());
    ApplyMethod(handle, hops.Current());
    if (!ArmExchangeLimit(handle, exchange, armed)) {
      return failure({LimitFailure(ErrorKind::kExchangeTimeout, request.limits), ErrorKind::kExchangeTimeout});
    }
    if (handle.Status() != CURLE_OK) return failure({curl.easyStrerror(handle.Status())});
    const CURLcode result = PerformHop(curl, handle, exchange, errorText);
    if (result != CURLE_OK && exchange.heardWhileIdle) {
      heardWhileIdle = true;
      return failure({"the server wrote on the connection before any request"});
    }
    if (result != CURLE_OK) {
      if (auto ready = exchange.tls.Prepared(); !ready) return std::unexpected(ready.error());
      return failure(HopFailure(curl, handle, exchange, armed, result, errorText));
    }
    long code = 0;
    curl.easyGetinfo(handle.get(), CURLINFO_RESPONSE_CODE, &code);
    if (code != 0) exchange.response.statusCode = static_cast<int>(code);
    char* location = nullptr;
    curl.easyGetinfo(handle.get(), CURLINFO_REDIRECT_URL, &location);
    const RedirectStep step = hops.Next(exchange.response.statusCode, location);
    if (step == RedirectStep::kAnswer) break;
    if (step == RedirectStep::kTooMany) return failure({fmt::format("stopped after {} redirects", kMaxRedirects)});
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

#include "net/curl_transport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "net/curl_api.h"
#include "net/key_pair.h"
#include "net/openssl_api.h"
#include "net/trust_roots.h"

namespace zt::net {
namespace {

// What the header callback collects. A new status line (after a redirect or an interim answer)
// starts the record afresh, so only the final answer's status and headers remain.
struct Received {
  HttpResponse response;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  received->response.body.append(data, size * count);
  return size * count;
}

std::string TrimLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

std::string Trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  const size_t length = size * count;
  std::string line = TrimLineEnd(std::string(data, length));
  HttpResponse& response = received->response;
  if (line.rfind("HTTP/", 0) == 0) {
    // "HTTP/1.1 200 OK": the status text is everything after the protocol, as Go reports it.
    response = HttpResponse{};
    auto text_start = line.find_first_not_of(' ', line.find(' '));
    if (text_start != std::string::npos) response.status_text = line.substr(text_start);
    response.status_code = std::atoi(response.status_text.substr(0, 3).c_str());
    return length;
  }
  if (line.empty()) return length;
  if ((line[0] == ' ' || line[0] == '\t') && !response.headers.empty()) {
    response.headers.back().second += " " + Trim(line);  // folded continuation line
    return length;
  }
  auto colon = line.find(':');
  if (colon == std::string::npos) return length;
  response.headers.emplace_back(line.substr(0, colon), Trim(std::string_view(line).substr(colon + 1)));
  return length;
}

bool HasHeader(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
    return header.first.size() == name.size() &&
           std::equal(name.begin(), name.end(), header.first.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  });
}

// Go names the failed operation after the method: "Get", "Post", ...
std::string OperationName(const std::string& method) {
  std::string op = method;
  for (size_t i = 1; i < op.size(); ++i) op[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(op[i])));
  return op;
}

// Go's rule for the plain HTTP proxy variable, which libcurl deliberately ignores in upper case;
// it stays ignored when running as a CGI program, where a client could have set it.
std::string UpperCaseHttpProxy(const std::string& url) {
  if (url.rfind("http://", 0) != 0) return {};
  if (std::getenv("http_proxy") != nullptr || std::getenv("REQUEST_METHOD") != nullptr) return {};
  const char* proxy = std::getenv("HTTP_PROXY");
  return proxy != nullptr ? proxy : "";
}

class Handle {
 public:
  Handle(const CurlApi& api) : api_(api), curl_(api.easy_init()) {}
  ~Handle() {
    if (headers_ != nullptr) api_.slist_free_all(headers_);
    if (curl_ != nullptr) api_.easy_cleanup(curl_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  CURL* get() const { return curl_; }
  template <class T>
  void Set(CURLoption option, T value) {
    if (status_ == CURLE_OK) status_ = api_.easy_setopt(curl_, option, value);
  }
  void AddHeader(const std::string& line) {
    curl_slist* appended = api_.slist_append(headers_, line.c_str());
    if (appended == nullptr) {
      status_ = CURLE_OUT_OF_MEMORY;
      return;
    }
    headers_ = appended;
  }
  curl_slist* headers() const { return headers_; }
  CURLcode status() const { return status_; }

 private:
  const CurlApi& api_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
  CURLcode status_ = CURLE_OK;
};

// What a connection's TLS context receives: the shared trust store and the client's key pair.
// Prepared before an https request is sent, so a broken setup is reported as such; a plain http
// request prepares it only if a redirect leads to https.
class TlsMaterial {
 public:
  explicit TlsMaterial(const HttpRequest& request) : request_(request) {}

  Result<void> Prepare() {
    if (prepared_) return *prepared_;
    prepared_ = Load();
    return *prepared_;
  }

  // Called by libcurl for each new TLS connection, on the thread that sends the request.
  static CURLcode OnContext(CURL*, void* context, void* user) {
    auto& tls = *static_cast<TlsMaterial*>(user);
    if (!tls.Prepare()) return CURLE_SSL_CERTPROBLEM;
    auto* ctx = static_cast<ossl::SslCtx*>(context);
    tls.api_->ctx_set1_cert_store(ctx, tls.trust_);
    if (tls.identity_ && (tls.api_->ctx_use_certificate(ctx, tls.identity_->certificate()) != 1 ||
                          tls.api_->ctx_use_private_key(ctx, tls.identity_->key()) != 1)) {
      tls.api_->clear_errors();
      return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
  }

  // The reason preparing failed, if it did.
  std::optional<Error> failure() const {
    if (prepared_ && !*prepared_) return prepared_->error();
    return std::nullopt;
  }

 private:
  Result<void> Load() {
    auto api = LoadOpenSsl();
    if (!api) return std::unexpected(api.error());
    api_ = *api;
    auto trust = SharedTrustStore(request_.extra_ca_file);
    if (!trust) return std::unexpected(trust.error());
    trust_ = *trust;
    if (!request_.client_cert_file.empty()) {
      const std::string& key_file = request_.client_key_file.empty() ? request_.client_cert_file : request_.client_key_file;
      auto pair = LoadKeyPair(request_.client_cert_file, key_file);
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

}  // namespace

Result<HttpResponse> CurlTransport::Send(const HttpRequest& request) {
  auto api = LoadCurl();
  if (!api) return std::unexpected(api.error());
  const CurlApi& curl = **api;
  TlsMaterial tls(request);
  if (request.url.rfind("https://", 0) == 0) {
    if (auto prepared = tls.Prepare(); !prepared) return std::unexpected(prepared.error());
  }

  Handle handle(curl);
  if (handle.get() == nullptr) return Fail("the HTTP library could not create a request");
  Received received;
  char error_text[CURL_ERROR_SIZE] = {0};

  handle.Set(CURLOPT_URL, request.url.c_str());
  handle.Set(CURLOPT_NOSIGNAL, 1L);
  handle.Set(CURLOPT_ERRORBUFFER, error_text);
  handle.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  handle.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  handle.Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  handle.Set(CURLOPT_WRITEFUNCTION, &OnBody);
  handle.Set(CURLOPT_WRITEDATA, static_cast<void*>(&received));
  handle.Set(CURLOPT_HEADERFUNCTION, &OnHeader);
  handle.Set(CURLOPT_HEADERDATA, static_cast<void*>(&received));
  if (request.follow_redirects) {
    handle.Set(CURLOPT_FOLLOWLOCATION, 1L);
    handle.Set(CURLOPT_MAXREDIRS, 10L);
  }

  // Method and body. libcurl's own POST keeps its redirect rules (a 301/302/303 turns it into a
  // GET without body); every other method with a body is a custom request carrying that body.
  const std::string& method = request.method.empty() ? std::string("GET") : request.method;
  std::optional<std::string> body = request.body;
  if (!body && (method == "POST" || method == "PUT" || method == "PATCH")) body = std::string();
  if (method == "HEAD") {
    handle.Set(CURLOPT_NOBODY, 1L);
  } else if (body) {
    handle.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    handle.Set(CURLOPT_POSTFIELDS, body->data());
    if (method != "POST") handle.Set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else {
    handle.Set(CURLOPT_HTTPGET, 1L);
    if (method != "GET") handle.Set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  // Headers exactly as given; libcurl's own additions are switched off unless the caller set them.
  for (const auto& [name, value] : request.headers) {
    // "Name;" is how libcurl sends a header with an empty value.
    handle.AddHeader(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!HasHeader(request.headers, "Expect")) handle.AddHeader("Expect:");
  if (!HasHeader(request.headers, "Accept")) handle.AddHeader("Accept:");
  if (!HasHeader(request.headers, "Content-Type")) handle.AddHeader("Content-Type:");
  handle.Set(CURLOPT_HTTPHEADER, handle.headers());

  // Server verification and the client certificate: objects made once per process and handed to
  // each connection's TLS context, so no request parses a bundle or a key again.
  handle.Set(CURLOPT_SSL_VERIFYPEER, 1L);
  handle.Set(CURLOPT_SSL_VERIFYHOST, 2L);
  handle.Set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  handle.Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  handle.Set(CURLOPT_SSL_CTX_FUNCTION, &TlsMaterial::OnContext);
  handle.Set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&tls));

  // Proxy: the environment's (libcurl reads it), or none at all.
  const std::string http_proxy = request.use_environment_proxy ? UpperCaseHttpProxy(request.url) : "";
  if (!request.use_environment_proxy) {
    handle.Set(CURLOPT_PROXY, "");
  } else if (!http_proxy.empty()) {
    handle.Set(CURLOPT_PROXY, http_proxy.c_str());
  }

  if (handle.status() != CURLE_OK) {
    return Fail(fmt::format("{} \"{}\": {}", OperationName(method), request.url,
                            curl.easy_strerror(handle.status())));
  }
  CURLcode result = curl.easy_perform(handle.get());
  if (result != CURLE_OK) {
    if (auto failure = tls.failure()) return std::unexpected(*failure);
    std::string why = error_text[0] != '\0' ? error_text : curl.easy_strerror(result);
    return Fail(fmt::format("{} \"{}\": {}", OperationName(method), request.url, why), "transport");
  }
  long code = 0;
  curl.easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &code);
  if (code != 0) received.response.status_code = static_cast<int>(code);
  return std::move(received.response);
}

HttpTransport& DefaultTransport() {
  static CurlTransport transport;
  return transport;
}

}  // namespace zt::net

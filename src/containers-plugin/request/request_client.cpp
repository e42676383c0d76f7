/*
 * Builds one HTTP request step by step, sends it and turns the answer into a result or a message
 * that ends the command. A verb method such as Get or Post comes first, because it resets what the
 * setters fill in; headers, debug switch and certificate follow, then Do, then Parse. Do never
 * reports a failure itself: it collects errors in errors_ and leaves response_ empty, and Parse
 * decides from these two what the user sees. The transport is looked up anew for each sending, so
 * a replacement also reaches clients that already exist.
 */
#include "containers-plugin/request/request_client.h"

#include <atomic>
#include <filesystem>
#include <utility>

#include "base/header_key.h"
#include "base/hex_digit.h"
#include "base/text_case.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/request/header_text.h"
#include "containers-plugin/request/outcome.h"
#include "net/key_pair.h"
#include "platform/filesystem.h"
#include "sdk/common/rest.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/utf8.h"

namespace zt {

namespace {

// Null selects the default transport. The pointer is not owned, so a transport set here must live
// until it is replaced and no request uses it; it is atomic because tasks may send while it is
// read.
std::atomic<net::HttpTransport*> transportOverride{nullptr};

net::HttpTransport& Transport() {
  net::HttpTransport* chosen = transportOverride.load();
  return chosen ? *chosen : net::DefaultTransport();
}

// Refuses an address that cannot be sent as it stands, so that it is never sent altered.
Result<void> CheckRequestUrl(const std::string& url) {
  auto invalid = [&](std::string_view why) {
    return Fail("invalid request address \"" + url + "\": " + std::string(why));
  };
  // The bytes are read as unsigned: with a signed char, the bytes of non-ASCII text would be
  // negative and be refused as control characters.
  for (unsigned char c : url) {
    if (c <= ' ' || c == 0x7F) return invalid("blank or control character");
  }
  std::string_view rest(url);
  if (StartsWithIgnoringCase(rest, "https://")) {
    rest.remove_prefix(8);
  } else if (StartsWithIgnoringCase(rest, "http://")) {
    rest.remove_prefix(7);
  } else {
    return invalid("unsupported protocol scheme");
  }
  // Only a missing host is noticed here; the host's own spelling is not examined.
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == ':') return invalid("no host");
  for (std::size_t i = 0; i < url.size(); ++i) {
    // The length test comes first, so the two digits are read only when they exist. In an address
    // of 10 characters, a '%' at position 8 is refused because 8 + 2 >= 10.
    if (url[i] == '%' && (i + 2 >= url.size() || !IsHexDigit(url[i + 1]) || !IsHexDigit(url[i + 2]))) {
      return invalid("malformed percent escape");
    }
  }
  return {};
}

// A value or name that would break the header block (and let a value add headers of its own).
std::optional<std::string> InvalidHeader(const net::HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    const bool badName = name.empty() || name.find_first_of(" \t\r\n:") != std::string::npos;
    // The length 3 is given explicitly because the NUL would otherwise end the set after "\r\n"
    // and no longer be searched for.
    const bool badValue = value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    if (badName) return "invalid header field name \"" + name + "\"";
    if (badValue) return "invalid header field value for \"" + name + "\"";
  }
  return std::nullopt;
}

// The first text in a JSON value (a member name or a string) that is not valid UTF-8.
std::optional<std::string> FirstInvalidUtf8(const nlohmann::ordered_json& value) {
  auto invalid = [](const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
      const Utf8Sequence sequence = ReadUtf8Sequence(text, i);
      if (!sequence.valid) return true;
      i += sequence.size;
    }
    return false;
  };
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    return invalid(text) ? std::optional<std::string>(text) : std::nullopt;
  }
  if (value.is_object()) {
    // Members are visited in document order, the name before its value, so the text reported is
    // the first one a reader of the body would meet.
    for (const auto& [name, member] : value.items()) {
      if (invalid(name)) return name;
      if (auto found = FirstInvalidUtf8(member)) return found;
    }
  } else if (value.is_array()) {
    for (const auto& element : value) {
      if (auto found = FirstInvalidUtf8(element)) return found;
    }
  }
  return std::nullopt;
}

// The limits of an exchange sent with client: with a time-out, the whole exchange is limited
// and silence no longer is.
net::TransferLimits LimitsOf(const HttpClient& client) {
  // Without a time-out the default limits of TransferLimits apply unchanged.
  net::TransferLimits limits;
  if (client.timeout.count() > 0) {
    limits.exchange = client.timeout;
    limits.stall = std::chrono::milliseconds(0);
  }
  return limits;
}

}  // namespace

void SetRequestTransport(net::HttpTransport* transport) { transportOverride.store(transport); }

ClientCertificate LoadClientCertificate(const std::string& certFolder, UI& ui) {
  ClientCertificate certificate{
      .certFile = certFolder + "/cert.pem", .keyFile = certFolder + "/key.pem", .extraCaFile = {}};
  // Failed ends the command, so a certificate that is returned has passed the pair check.
  if (!net::CheckKeyPair(certificate.certFile, certificate.keyFile)) {
    ui.Failed(T("Error on loading client key pair. Enter \"{{.Command}}\" to initialize it.",
                {{"Command", CommandColor("skyloft zt init")}}));
  }
  const std::string caFile = certFolder + "/ca.pem";
  std::error_code ignored;
  // The CA file is optional. The error_code form keeps a folder that cannot be read from throwing;
  // the file then counts as absent and extraCaFile stays empty.
  if (std::filesystem::is_regular_file(platform::NativePath(caFile), ignored)) certificate.extraCaFile = caFile;
  return certificate;
}

// A negative time-out is treated like 0, which sets no limit on the whole exchange. The client
// keeps a pointer to ui, so ui must outlive it.
RequestClient::RequestClient(UI& ui, int timeoutSeconds)
    : ui_(&ui), timeout_(timeoutSeconds > 0 ? timeoutSeconds : 0), logger_(ui.Writer(), "INFO: ") {
  client_ = HttpClient{.timeout = timeout_};
}

// Each verb method ends up here, so a client can be used for several requests without headers,
// certificate, debug switch or errors passing from one to the next. Only the time-out and the
// logger with its last prefix remain. Setters called before the verb method have no effect.
RequestClient& RequestClient::Open(std::string method, std::string targetUrl,
                                   std::optional<nlohmann::ordered_json> data) {
  method_ = std::move(method);
  url_ = std::move(targetUrl);
  header_.clear();
  data_ = std::move(data);
  client_ = HttpClient{.timeout = timeout_};
  debug_ = false;
  errors_.clear();
  response_.reset();
  return *this;
}

RequestClient& RequestClient::Get(std::string targetUrl) { return Open("GET", std::move(targetUrl)); }

RequestClient& RequestClient::Put(std::string targetUrl) { return Open("PUT", std::move(targetUrl)); }

RequestClient& RequestClient::Delete(std::string targetUrl) { return Open("DELETE", std::move(targetUrl)); }

RequestClient& RequestClient::Post(std::string targetUrl, std::optional<nlohmann::ordered_json> data) {
  return Open("POST", std::move(targetUrl), std::move(data));
}

RequestClient& RequestClient::Patch(std::string targetUrl, std::optional<nlohmann::ordered_json> data) {
  return Open("PATCH", std::move(targetUrl), std::move(data));
}

RequestClient& RequestClient::AddHeaders(const HeaderMap& entries) {
  // An entry replaces an earlier one of the same name, so the order of AddHeaders and SetJson
  // decides which value is sent.
  for (const auto& [name, value] : entries) header_[name] = value;
  return *this;
}

RequestClient& RequestClient::SetJson() {
  header_["Accept"] = "application/json";
  header_["Content-Type"] = "application/json";
  return *this;
}

RequestClient& RequestClient::SetDebug(bool debug) {
  debug_ = debug;
  return *this;
}

RequestClient& RequestClient::PresentCertificate(const ClientCertificate& certificate) {
  // The whole client is replaced, so the time-out has to be repeated or it would be lost. The
  // proxy settings of the environment are not used with a client certificate.
  client_ = HttpClient{
      .certFile = certificate.certFile,
      .keyFile = certificate.keyFile,
      .extraCaFile = certificate.extraCaFile,
      .useEnvironmentProxy = false,
      .timeout = timeout_,
  };
  return *this;
}

Result<net::HttpRequest> RequestClient::MakeRequest() {
  if (method_.empty()) return Fail("No method specified");
  // Text that is not UTF-8 cannot be encoded as it is; it is refused rather than sent altered.
  if (data_) {
    // This has to come before dump(), which throws on invalid UTF-8 by default.
    if (auto broken = FirstInvalidUtf8(*data_)) return std::unexpected(InvalidUtf8Failure(*broken));
  }
  // Without data the body is the JSON text "null", four characters, not an empty string.
  std::string body = data_ ? data_->dump() : "null";
  // The trace is written before the address is checked, so a refused address can still be seen in
  // it.
  if (debug_) {
    logger_.SetPrefix("[http-req]");
    logger_.Println("HTTP Request Url:", url_);
    logger_.Println("HTTP Request body:", body);
  }
  if (auto checked = CheckRequestUrl(url_); !checked) return std::unexpected(checked.error());

  net::HttpRequest request;
  request.method = method_;
  request.url = url_;
  request.body = std::move(body);
  // One value per canonical name; of names that differ only in case, the last in order wins.
  for (const auto& [name, value] : header_) {
    const std::string canonical = CanonicalHeaderKey(name);
    // A repeated name keeps the position of its first entry and only its value changes.
    auto same = std::find_if(request.headers.begin(), request.headers.end(),
                             [&](const auto& entry) { return entry.first == canonical; });
    if (same != request.headers.end()) {
      same->second = value;
    } else {
      request.headers.emplace_back(canonical, value);
    }
  }
  return request;
}

RequestClient& RequestClient::Do() {
  Result<net::HttpRequest> request = MakeRequest();
  // The error is recorded here and the function goes on, so that the trace can show it before the
  // early return below.
  if (!request) errors_.push_back(request.error());
  if (debug_) {
    logger_.SetPrefix("[http-req]");
    if (!request) {
      logger_.Println("Error:", request.error().Text());
    } else {
      logger_.Print("HTTP Request Header: " + HeaderSetText(request->headers));
    }
  }
  // Cleared before the early return, so a repeated Do that fails cannot leave the previous answer
  // for Parse. The errors are kept and add up until the next verb method.
  response_.reset();
  if (!request) return *this;

  request->clientCertFile = client_.certFile;
  request->clientKeyFile = client_.keyFile;
  request->extraCaFile = client_.extraCaFile;
  request->useEnvironmentProxy = client_.useEnvironmentProxy;
  request->followRedirects = true;
  request->limits = LimitsOf(client_);

  // The lambda gives a refused header and a failed sending the same result type, so both are
  // recorded and traced by the same code below.
  Result<net::HttpResponse> response = [&]() -> Result<net::HttpResponse> {
    if (auto invalid = InvalidHeader(request->headers)) return Fail(*invalid);
    return Transport().Send(*request);
  }();
  if (!response) {
    // The explained form is stored for the user when there is one; the trace below still shows the
    // transport's own text.
    errors_.push_back(ExplainedTransportFailure(response.error(), url_, request->limits).value_or(response.error()));
  }
  if (debug_) {
    logger_.SetPrefix("[http-resp]");
    if (!response) {
      logger_.Println("Error:", PrintableText(response.error().Text()));
    } else {
      // The status text and the header values are the server's words, shown on a terminal.
      logger_.Print("HTTP Response Status: " + PrintableText(response->statusText) + "\n");
      logger_.Print("HTTP Response Header: " + HeaderSetText(response->headers) + "\n");
    }
  }
  // Moved only now because the trace above still reads the response.
  if (response) response_ = std::move(*response);
  return *this;
}

ParseResult RequestClient::Parse() {
  // Failed does not return, which is why response_ can be read without a further check below.
  if (!response_) ui_->Failed(NoResponseMessage(errors_));
  const std::string& status = response_->statusText;
  // Errors of earlier attempts are passed along with an accepted answer.
  if (IsAcceptedStatus(response_->statusCode)) return ParseResult{status, response_->body, errors_};
  if (IsLoginProblemStatus(response_->statusCode)) {
    // The body goes to the log and not into the user's message. The line carries the prefix set
    // last: "INFO: ", or "[http-resp]" after a Do in debug mode.
    logger_.Print("Auth Error: " + PrintableText(response_->body) + " \n");
    ui_->Failed(LoginProblemMessage());
  }
  ui_->Failed(RejectedBodyMessage(*response_));
  std::unreachable();  // Failed ends the command
}

}  // namespace zt

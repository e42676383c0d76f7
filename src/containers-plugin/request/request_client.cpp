#include "containers-plugin/request/request_client.h"

#include <atomic>
#include <filesystem>
#include <utility>

#include "base/header_key.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/request/header_text.h"
#include "containers-plugin/request/outcome.h"
#include "net/key_pair.h"
#include "sdk/common/rest.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/utf8.h"

namespace zt {

namespace {

std::atomic<net::HttpTransport*> transportOverride{nullptr};

net::HttpTransport& Transport() {
  net::HttpTransport* chosen = transportOverride.load();
  return chosen ? *chosen : net::DefaultTransport();
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Refuses an address that cannot be sent as it stands, so that it is never sent altered.
Result<void> CheckRequestUrl(const std::string& url) {
  auto invalid = [&](std::string_view why) {
    return Fail("invalid request address \"" + url + "\": " + std::string(why));
  };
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
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == ':') return invalid("no host");
  for (std::size_t i = 0; i < url.size(); ++i) {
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
  net::TransferLimits limits;
  if (client.timeout.count() > 0) {
    limits.exchange = client.timeout;
    limits.stall = std::chrono::milliseconds(0);
  }
  return limits;
}

}  // namespace

void SetRequestTransport(net::HttpTransport* transport) { transportOverride.store(transport); }

RequestClient::RequestClient(UI& ui, int timeoutSeconds)
    : ui_(&ui), timeout_(timeoutSeconds > 0 ? timeoutSeconds : 0), logger_(ui.Writer(), "INFO: ") {
  Init();
}

RequestClient& RequestClient::Init() {
  Url.clear();
  Method.clear();
  Header = std::make_shared<HeaderMap>();
  Data.reset();
  Client = HttpClient{.timeout = timeout_};
  TlsOption = {{"useTls", "false"}, {"cert", "cert.pem"}, {"key", "key.pem"}};
  Debug = false;
  Errors.clear();
  Response.reset();
  return *this;
}

RequestClient& RequestClient::Open(std::string method, std::string targetUrl,
                                   std::optional<nlohmann::ordered_json> data) {
  Init();
  Method = std::move(method);
  Data = std::move(data);
  Url = std::move(targetUrl);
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

RequestClient& RequestClient::SetHeader(std::shared_ptr<HeaderMap> header) {
  Header = header ? std::move(header) : std::make_shared<HeaderMap>();
  return *this;
}

RequestClient& RequestClient::AppendHeader(const HeaderMap& entries) {
  for (const auto& [name, value] : entries) (*Header)[name] = value;
  return *this;
}

RequestClient& RequestClient::SetJson() {
  (*Header)["Accept"] = "application/json";
  (*Header)["Content-Type"] = "application/json";
  return *this;
}

RequestClient& RequestClient::SetDebug(bool debug) {
  Debug = debug;
  return *this;
}

RequestClient& RequestClient::SetTLS(const std::string& certFolder) {
  TlsOption["useTls"] = "true";
  TlsOption["cert"] = certFolder + "/cert.pem";
  TlsOption["key"] = certFolder + "/key.pem";
  if (!net::CheckKeyPair(TlsOption["cert"], TlsOption["key"])) {
    ui_->Failed(T("Error on loading client key pair. Enter \"{{.Command}}\" to initialize it.",
                  {{"Command", CommandColor("skyloft zt init")}}));
  }
  const std::string caFile = certFolder + "/ca.pem";
  std::error_code ignored;
  Client = HttpClient{
      .certFile = TlsOption["cert"],
      .keyFile = TlsOption["key"],
      .extraCaFile = std::filesystem::is_regular_file(caFile, ignored) ? caFile : std::string(),
      .useEnvironmentProxy = false,
      .timeout = Client.timeout,
  };
  return *this;
}

RequestClient& RequestClient::CopyTLS(const RequestClient& other) {
  TlsOption = other.TlsOption;
  Client = other.Client;
  return *this;
}

RequestClient& RequestClient::PickAuth(bool devMode, const std::string& certFolder, std::shared_ptr<HeaderMap> header) {
  return devMode ? SetHeader(std::move(header)) : SetTLS(certFolder);
}

Result<net::HttpRequest> RequestClient::MakeRequest() {
  if (Method.empty()) return Fail("No method specified");
  // Text that is not UTF-8 cannot be encoded as it is; it is refused rather than sent altered.
  if (Data) {
    if (auto broken = FirstInvalidUtf8(*Data)) return std::unexpected(InvalidUtf8Failure(*broken));
  }
  std::string body = Data ? Data->dump() : "null";
  if (Debug) {
    logger_.SetPrefix("[http-req]");
    logger_.Println("HTTP Request Url:", Url);
    logger_.Println("HTTP Request body:", body);
  }
  if (auto checked = CheckRequestUrl(Url); !checked) return std::unexpected(checked.error());

  net::HttpRequest request;
  request.method = Method;
  request.url = Url;
  request.body = std::move(body);
  // One value per canonical name; of names that differ only in case, the last in order wins.
  for (const auto& [name, value] : *Header) {
    const std::string canonical = CanonicalHeaderKey(name);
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
  if (!request) Errors.push_back(request.error());
  if (Debug) {
    logger_.SetPrefix("[http-req]");
    if (!request) {
      logger_.Println("Error:", request.error().text());
    } else {
      logger_.Print("HTTP Request Header: " + HeaderSetText(request->headers));
    }
  }
  Response.reset();
  if (!request) return *this;

  request->clientCertFile = Client.certFile;
  request->clientKeyFile = Client.keyFile;
  request->extraCaFile = Client.extraCaFile;
  request->useEnvironmentProxy = Client.useEnvironmentProxy;
  request->followRedirects = true;
  request->limits = LimitsOf(Client);

  Result<net::HttpResponse> response = [&]() -> Result<net::HttpResponse> {
    if (auto invalid = InvalidHeader(request->headers)) return Fail(*invalid);
    return Transport().Send(*request);
  }();
  if (!response) {
    Errors.push_back(ExplainedTransportFailure(response.error(), Url, request->limits).value_or(response.error()));
  }
  if (Debug) {
    logger_.SetPrefix("[http-resp]");
    if (!response) {
      logger_.Println("Error:", PrintableText(response.error().text()));
    } else {
      // The status text and the header values are the server's words, shown on a terminal.
      logger_.Print("HTTP Response Status: " + PrintableText(response->statusText) + "\n");
      logger_.Print("HTTP Response Header: " + HeaderSetText(response->headers) + "\n");
    }
  }
  if (response) Response = std::move(*response);
  return *this;
}

ParseResult RequestClient::Parse() {
  if (!Response) ui_->Failed(NoResponseMessage(Errors));
  const std::string& status = Response->statusText;
  if (IsAcceptedStatus(Response->statusCode)) return ParseResult{status, Response->body, Errors};
  if (IsLoginProblemStatus(Response->statusCode)) {
    logger_.Print("Auth Error: " + PrintableText(Response->body) + " \n");
    ui_->Failed(LoginProblemMessage());
  }
  ui_->Failed(RejectedBodyMessage(*Response));
  std::unreachable();  // Failed ends the command
}

}  // namespace zt

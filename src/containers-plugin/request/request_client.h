// The request object through which command handlers talk to the containers API: it collects
// method, address, headers and a JSON body, authenticates with a client certificate or with
// token headers, sends the request, optionally traces it, and judges the response.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "containers-plugin/request/line_logger.h"
#include "net/http_transport.h"
#include "sdk/terminal/ui.h"

namespace zt {

using HeaderMap = std::map<std::string, std::string>;

// How a request is sent: the default client uses the environment's proxy settings; the
// certificate client presents a key pair, also trusts the CA file beside it, and uses no proxy.
struct HttpClient {
  std::string certFile{};  // empty: no client certificate
  std::string keyFile{};
  std::string extraCaFile{};  // empty: the platform's roots alone
  bool useEnvironmentProxy = true;
  // The limit on a whole exchange (the host configuration's HTTPTimeout); zero: none, and an
  // exchange fails only once nothing has arrived for two minutes.
  std::chrono::seconds timeout{0};
};

// What Parse hands back for an accepted response.
struct ParseResult {
  std::string status;  // e.g. "200 OK"
  std::string body;
  std::vector<Error> errors;
};

class RequestClient {
 public:
  std::string Url;
  std::string Method;
  std::shared_ptr<HeaderMap> Header;
  std::optional<nlohmann::ordered_json> Data;  // none: the body is null
  HttpClient Client;
  std::map<std::string, std::string> TlsOption;  // "useTls", "cert", "key"
  bool Debug = false;
  std::vector<Error> Errors;
  std::optional<net::HttpResponse> Response;

  // A client in the state of Init() whose logger writes to the UI's output with the prefix
  // "INFO: "; failures of SetTLS and Parse are reported through the UI. Every exchange of the
  // client is limited to timeoutSeconds (the host configuration's HTTPTimeout); zero or less: none.
  explicit RequestClient(UI& ui = StdUI(), int timeoutSeconds = 0);

  // Resets every field except the logger and the time-out.
  RequestClient& Init();

  // Starts a new request (Init, then method, address and data). The verbs below are this with
  // their method; GET, PUT and DELETE send no data.
  RequestClient& Open(std::string method, std::string targetUrl, std::optional<nlohmann::ordered_json> data = {});
  RequestClient& Get(std::string targetUrl);
  RequestClient& Put(std::string targetUrl);  // takes no data: the body is null
  RequestClient& Delete(std::string targetUrl);
  RequestClient& Post(std::string targetUrl, std::optional<nlohmann::ordered_json> data);
  RequestClient& Patch(std::string targetUrl, std::optional<nlohmann::ordered_json> data);

  // Header becomes the caller's map itself: later SetJson or AppendHeader calls change it too.
  RequestClient& SetHeader(std::shared_ptr<HeaderMap> header);
  RequestClient& AppendHeader(const HeaderMap& entries);
  RequestClient& SetJson();
  RequestClient& SetDebug(bool debug);
  // Switches to certificate authentication with certFolder/cert.pem and certFolder/key.pem;
  // a missing or mismatched key pair ends the command with the key-pair message.
  RequestClient& SetTLS(const std::string& certFolder);
  // The certificate authentication another client's SetTLS chose (its key pair already checked).
  RequestClient& CopyTLS(const RequestClient& other);
  // Certificate authentication, or in developer mode the token headers; never both.
  RequestClient& PickAuth(bool devMode, const std::string& certFolder, std::shared_ptr<HeaderMap> header);

  // The request as it will be sent, without the client's TLS settings.
  Result<net::HttpRequest> MakeRequest();
  // Sends the request; build and transport failures are collected in Errors.
  RequestClient& Do();
  // An accepted response's status and body; any other outcome ends the command.
  ParseResult Parse();

  LineLogger& logger() { return logger_; }

 private:
  UI* ui_;
  std::chrono::seconds timeout_;
  LineLogger logger_;
};

// Requests are sent through this transport; tests put a fake in place. nullptr restores the
// process-wide transport, which is only created when the first request is sent.
void SetRequestTransport(net::HttpTransport* transport);

}  // namespace zt

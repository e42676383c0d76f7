// The request object beneath the containers API call: it collects method, address, headers and a
// JSON body, presents a client certificate when given one, sends the request, optionally traces
// it, and judges the response.
#pragma once

#include <chrono>
#include <map>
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

// A client key pair whose files were found and checked, with the CA file beside it, if any.
struct ClientCertificate {
  std::string certFile;
  std::string keyFile;
  std::string extraCaFile;  // empty: the platform's roots alone
};

// The key pair certFolder/cert.pem and certFolder/key.pem, and certFolder/ca.pem when it is a
// file; a missing or mismatched pair ends the command through ui with the key-pair message.
ClientCertificate LoadClientCertificate(const std::string& certFolder, UI& ui);

// One request and, once sent, its response or the failures that kept it from arriving. Only the
// containers API call (api_call.h) builds one; the rest of the plug-in reads its outcome.
class RequestClient {
 public:
  // Without a method yet; the logger writes to the UI's output with the prefix "INFO: ", and the
  // failures of Parse are reported through the UI. Every exchange is limited to timeoutSeconds
  // (the host configuration's HTTPTimeout); zero or less: none.
  RequestClient(UI& ui, int timeoutSeconds);

  // Starts a new request: method, address and data; no headers, no certificate, no trace. The
  // verbs below are this with their method; GET, PUT and DELETE send no data.
  RequestClient& Open(std::string method, std::string targetUrl, std::optional<nlohmann::ordered_json> data = {});
  RequestClient& Get(std::string targetUrl);
  RequestClient& Put(std::string targetUrl);  // takes no data: the body is null
  RequestClient& Delete(std::string targetUrl);
  RequestClient& Post(std::string targetUrl, std::optional<nlohmann::ordered_json> data);
  RequestClient& Patch(std::string targetUrl, std::optional<nlohmann::ordered_json> data);

  // Sets each entry, replacing an earlier value under the same name.
  RequestClient& AddHeaders(const HeaderMap& entries);
  RequestClient& SetJson();
  RequestClient& SetDebug(bool debug);
  // Presents the key pair, trusts its CA file too, and uses no proxy.
  RequestClient& PresentCertificate(const ClientCertificate& certificate);

  // The request as it will be sent, without the client's TLS settings.
  Result<net::HttpRequest> MakeRequest();
  // Sends the request; build and transport failures are collected in Errors().
  RequestClient& Do();
  // An accepted response's status and body; any other outcome ends the command.
  ParseResult Parse();

  // The response of the last Do, if one arrived; the failures collected since Open.
  const std::optional<net::HttpResponse>& Response() const { return response_; }
  const std::vector<Error>& Errors() const { return errors_; }
  const HttpClient& Client() const { return client_; }
  LineLogger& Logger() { return logger_; }

 private:
  UI* ui_;
  std::chrono::seconds timeout_;
  LineLogger logger_;
  std::string url_;
  std::string method_;
  HeaderMap header_;
  std::optional<nlohmann::ordered_json> data_;  // none: the body is null
  HttpClient client_;
  bool debug_ = false;
  std::vector<Error> errors_;
  std::optional<net::HttpResponse> response_;
};

// Requests are sent through this transport; tests put a fake in place. nullptr restores the
// process-wide transport, which is only created when the first request is sent.
void SetRequestTransport(net::HttpTransport* transport);

}  // namespace zt

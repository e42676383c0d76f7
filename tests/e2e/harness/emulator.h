// Starts zt-emulator for one test and talks to its control interface.
#pragma once

#include "e2e/harness/loopback_address.h"
#include "e2e/harness/process.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zt::test {

// One request the emulator received, as logged.
struct ServiceRequest {
  std::string scheme;  // "https" or "http"
  std::string method;
  std::string target;                          // path with query, as sent (operands still escaped)
  std::map<std::string, std::string> headers;  // names as sent
  std::string body;
  bool clientCertificate = false;          // presented at the TLS handshake
  bool clientCertificateVerified = false;  // ...and issued by the emulator
  std::string listener;                    // "service", or the "hostile" or "foreign" port
  bool nextRequestBeforeStray = false;     // hostile port: see the emulator's traffic.h

  // Header lookup without regard to letter case; empty when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  std::string Path() const { return target.substr(0, target.find('?')); }
};

class Emulator {
 public:
  static constexpr int kHttpsPort = 8443;
  static constexpr int kHttpPort = 8080;
  static constexpr int kHostilePort = 8081;
  static constexpr int kForeignPort = 8082;

  // Starts the emulator on a loopback address of its own, with its files in stateDir, and waits
  // until it listens. seed picks the first address tried (use the test's name).
  Emulator(const std::string& stateDir, const std::string& seed);
  ~Emulator();

  const std::string& Address() const { return address_.Address(); }
  std::string HttpsUrl() const { return "https://" + Address(); }                                  // no port
  std::string HttpUrl() const { return "http://" + Address() + ":" + std::to_string(kHttpPort); }  // developer mode
  // The broken service (developer mode): answers shaped by overrides with "reason", "stall" and
  // "size" besides the usual fields; every other request is passed on to the plain port.
  std::string HostileUrl() const { return "http://" + Address() + ":" + std::to_string(kHostilePort); }
  // Another origin (same host, other port): records what reaches it, answers "[]".
  std::string ForeignUrl() const { return "http://" + Address() + ":" + std::to_string(kForeignPort); }
  std::string CaPath() const { return stateDir_ + "/ca.pem"; }

  // Control interface; each throws std::runtime_error when the emulator refuses.
  void Reset();
  void Seed(const nlohmann::json& parts);  // e.g. {{"groups", nlohmann::json::array({...})}}
  nlohmann::json State();
  // {"method","path","status","body","headers","delayMs","times","drop","forMs"}; path is the raw
  // path, e.g. "/v3/containers/groups"; a path with "?" matches the whole target. On the hostile
  // port also "reason" (status text), "stall" ("request": no answer; "headers": then silence) and
  // "size" (the body repeated to that many bytes, streamed).
  void Override(const nlohmann::json& wanted);
  void ClearOverrides();
  void SetLatency(int milliseconds);
  // The certificate answer (ca_cert, server_cert, user_cert, user_key, reg_host) for a space.
  nlohmann::json IssueClientCertificate(const std::string& user, const std::string& space);

  std::vector<ServiceRequest> Requests();
  // The requests whose method matches (empty: any) and whose path (without query) equals path.
  std::vector<ServiceRequest> RequestsTo(const std::string& method, const std::string& path);
  void ClearRequests();

 private:
  bool StartOnce();
  nlohmann::json Control(const std::string& method, const std::string& what, const nlohmann::json& body);

  std::string stateDir_;
  LoopbackAddress address_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace zt::test

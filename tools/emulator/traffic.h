// What tests steer and observe: the log of received requests, canned answers that replace the
// service's own for a method and path, and a latency added to every answer.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zt::emulator {

struct LoggedRequest {
  std::string scheme;  // "https" or "http"
  std::string method;
  std::string target;                                        // path with query, as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
  bool clientCertificate = false;          // a certificate was presented at the handshake
  bool clientCertificateVerified = false;  // ...and it was signed by the emulator's authority
  std::string clientCertificateSubject;    // its CN
  std::string listener = "service";        // "hostile" or "foreign" for the ports of a broken world
  // Hostile port, an answer with a stray one after it: the connection's next request had arrived
  // before the stray could be written, so none was (it would have answered that request).
  bool nextRequestBeforeStray = false;
};

void to_json(nlohmann::ordered_json& j, const LoggedRequest& request);

// A canned answer. Empty method matches every method; the path matches the raw target exactly
// when it holds a "?", otherwise the raw path without the query. times 0 means unlimited; an
// override with forMs ends that long after it was added. reason, stall, size, records and stray shape the answer
// on the hostile port only (the server library of the other ports cannot write them).
struct Override {
  std::string method;
  std::string path;
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  int delayMs = 0;
  int times = 0;
  bool drop = false;  // send the status line and headers, then break the connection mid-body
  std::optional<std::chrono::steady_clock::time_point> expires;
  std::optional<std::string> reason;  // the status line's text after the code
  std::string stall;                  // "request": never answer; "headers": status and headers, then silence
  std::uint64_t size = 0;             // a body of this many bytes: body repeated, streamed
  std::uint64_t records = 0;          // a JSON list of this many copies of body, streamed
  // Bytes written after the answer, which then keeps its connection open for the next request: an
  // answer nobody asked for (a second one, or what a server says to an idle connection). Not
  // written when the next request has arrived already.
  std::string stray;
};

// Parses the control interface's JSON form; throws std::invalid_argument with a reason.
Override ParseOverride(const nlohmann::json& wanted);

class Traffic {
 public:
  void Record(LoggedRequest request);
  nlohmann::ordered_json Log() const;
  void ClearLog();

  void AddOverride(Override override);
  void ClearOverrides();
  // The first matching override, consuming one of its uses.
  std::optional<Override> TakeOverride(const std::string& method, const std::string& target);

  void SetLatency(std::chrono::milliseconds latency);
  std::chrono::milliseconds Latency() const;

  void Reset();

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedRequest> log_;
  std::vector<Override> overrides_;
  std::chrono::milliseconds latency_{0};
};

}  // namespace zt::emulator

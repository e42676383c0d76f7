/*
 * Runs the emulator as a child process for the lifetime of one object and steers it over HTTP. The
 * constructor tries loopback addresses until a start succeeds, and a file named ready in the state
 * folder tells it that the child is listening. From then on the public calls are thin wrappers
 * around Control, which sends one request to the plain port and turns a failure into an exception.
 * The request log stays in the emulator, so Requests and RequestsTo fetch it anew on each call.
 */
#include "e2e/harness/emulator.h"

#include <httplib.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zt::test {
namespace {

// Applies to one attempt. Running into it throws and ends the construction; it does not lead to
// another address.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr int kStartAttempts = 8;

// Gives an empty string when the file cannot be opened, so building an error message from the log
// does not fail itself.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The map keeps names as they were sent, so a lookup by key would miss "content-type" when
// "Content-Type" was stored; hence the scan. An absent header and an empty one both give an empty
// string; HasHeader tells them apart.
std::string ServiceRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

bool ServiceRequest::HasHeader(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

// The seed goes to the address alone. The folder must exist before the first start, since the
// child's log is written there.
Emulator::Emulator(const std::string& stateDir, const std::string& seed) : stateDir_(stateDir), address_(seed) {
  std::filesystem::create_directories(stateDir_);
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (StartOnce()) return;
    address_.Skip();  // the ports of this address are used by something else
  }
  throw std::runtime_error("zt-emulator did not start; see " + stateDir_ + "/emulator.log");
}

Emulator::~Emulator() {
  if (process_) process_->Stop();
}

// Has three outcomes: true once the child is ready, false when a port is taken and another address
// is worth trying, and an exception for anything else, which leaves the constructor at once.
bool Emulator::StartOnce() {
  RunOptions options;
  options.args = {"--listen",       Address(),
                  "--state",        stateDir_,
                  "--https-port",   std::to_string(kHttpsPort),
                  "--http-port",    std::to_string(kHttpPort),
                  "--hostile-port", std::to_string(kHostilePort),
                  "--foreign-port", std::to_string(kForeignPort)};
  // Must come before the child starts. A file left by an earlier process would pass for readiness
  // at once, and removing it later could delete the new child's own.
  std::filesystem::remove(stateDir_ + "/ready");
  process_ = std::make_unique<ChildProcess>(EmulatorPath(), options, stateDir_ + "/emulator.log");
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(stateDir_ + "/ready")) return true;
    // Poll yields a value once the child has ended, so an early exit is noticed within
    // milliseconds instead of after the full timeout.
    if (std::optional<int> status = process_->Poll()) {
      process_.reset();
      if (*status == 3) return false;  // a port is taken
      throw std::runtime_error("zt-emulator ended with status " + std::to_string(*status) + ": " +
                               Slurp(stateDir_ + "/emulator.log"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  throw std::runtime_error("zt-emulator did not get ready in time: " + Slurp(stateDir_ + "/emulator.log"));
}

// A null body is sent as an empty payload, and GET and DELETE ignore the body. Any method other
// than GET, DELETE and PUT goes out as POST.
nlohmann::json Emulator::Control(const std::string& method, const std::string& what, const nlohmann::json& body) {
  httplib::Client client(Address(), kHttpPort);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  const std::string path = "/_emulator/" + what;
  const std::string payload = body.is_null() ? "" : body.dump();
  httplib::Result result = method == "GET"      ? client.Get(path)
                           : method == "DELETE" ? client.Delete(path)
                           : method == "PUT"    ? client.Put(path, payload, "application/json")
                                                : client.Post(path, payload, "application/json");
  // The result is empty when no HTTP answer arrived at all, such as on a refused connection or a
  // timeout; a status exists only past this line.
  if (!result) throw std::runtime_error("emulator control " + what + ": " + httplib::to_string(result.error()));
  if (result->status >= 300) {
    throw std::runtime_error("emulator control " + what + " answered " + std::to_string(result->status) + ": " +
                             result->body);
  }
  // An empty answer becomes a null value, because parsing an empty string would throw.
  return result->body.empty() ? nlohmann::json() : nlohmann::json::parse(result->body);
}

void Emulator::Reset() { Control("POST", "reset", nullptr); }
void Emulator::Seed(const nlohmann::json& parts) { Control("POST", "seed", parts); }
nlohmann::json Emulator::State() { return Control("GET", "state", nullptr); }
void Emulator::Override(const nlohmann::json& wanted) { Control("POST", "overrides", wanted); }
void Emulator::ClearOverrides() { Control("DELETE", "overrides", nullptr); }
// The nested braces build a JSON object, so 200 is sent as {"ms":200}.
void Emulator::SetLatency(int milliseconds) { Control("PUT", "latency", {{"ms", milliseconds}}); }
void Emulator::ClearRequests() { Control("DELETE", "requests", nullptr); }

nlohmann::json Emulator::IssueClientCertificate(const std::string& user, const std::string& space) {
  return Control("POST", "client-certificate", {{"user", user}, {"space", space}});
}

std::vector<ServiceRequest> Emulator::Requests() {
  std::vector<ServiceRequest> requests;
  for (const auto& entry : Control("GET", "requests", nullptr)) {
    ServiceRequest r;
    r.scheme = entry.value("scheme", "");
    r.method = entry.value("method", "");
    r.target = entry.value("target", "");
    // The other fields fall back to a default when missing; headers has none, so every log entry
    // must carry it, with strings as values.
    for (const auto& [name, value] : entry["headers"].items()) r.headers[name] = value.get<std::string>();
    r.body = entry.value("body", "");
    r.clientCertificate = entry.value("clientCertificate", false);
    r.clientCertificateVerified = entry.value("clientCertificateVerified", false);
    r.listener = entry.value("listener", "service");
    r.nextRequestBeforeStray = entry.value("nextRequestBeforeStray", false);
    requests.push_back(std::move(r));
  }
  return requests;
}

std::vector<ServiceRequest> Emulator::RequestsTo(const std::string& method, const std::string& path) {
  std::vector<ServiceRequest> matching;
  for (auto& r : Requests()) {
    // Path() cuts the query off, so "/v3/containers/json" also finds
    // "/v3/containers/json?group=web%26x". Escapes are not decoded, so the path has to be given in
    // its escaped form.
    if ((method.empty() || r.method == method) && r.Path() == path) matching.push_back(std::move(r));
  }
  return matching;
}

}  // namespace zt::test

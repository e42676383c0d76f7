#include "hostile_api.h"

#include <httplib.h>
#include <strings.h>

#include <algorithm>

namespace zt::emulator {
namespace {

// However long a test forgets to end a stalled exchange, the connection's thread is freed then.
constexpr std::chrono::minutes kLongestStall{10};
constexpr std::size_t kStreamChunk = 256 * 1024;

std::string StandardReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

bool IsHopByHop(const std::string& name) {
  for (const char* hop : {"Content-Length", "Transfer-Encoding", "Connection", "Keep-Alive", "Expect", "Host"}) {
    if (strcasecmp(name.c_str(), hop) == 0) return true;
  }
  return false;
}

std::string StatusLine(int status, const std::string& reason) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

LoggedRequest Logged(const RawRequest& request, const char* listener) {
  LoggedRequest logged;
  logged.scheme = "http";
  logged.method = request.method;
  logged.target = request.target;
  logged.headers = request.headers;
  logged.body = request.body;
  logged.listener = listener;
  return logged;
}

// Writes `size` bytes made of `unit` repeated, a chunk at a time: the answer never sits in memory.
void Stream(const std::string& unit, std::uint64_t size, RawConnection& connection) {
  std::string chunk;
  while (chunk.size() < kStreamChunk + unit.size()) chunk += unit;
  std::uint64_t sent = 0;
  std::size_t phase = 0;  // where in `unit` the next chunk starts, so that the pattern runs on
  while (sent < size) {
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size - sent, chunk.size() - unit.size()));
    if (!connection.Write(std::string_view(chunk).substr(phase, take))) return;
    sent += take;
    phase = (phase + take) % unit.size();
  }
}

}  // namespace

void HostileApi::Handle(const RawRequest& request, RawConnection& connection) const {
  std::optional<Override> canned = traffic_.TakeOverride(request.method, request.target);
  if (!canned) return Relay(request, connection);
  LoggedRequest logged = Logged(request, "hostile");
  if (canned->stray.empty()) {
    traffic_.Record(std::move(logged));
    return (void)Answer(*canned, connection);
  }
  logged.nextRequestBeforeStray = Answer(*canned, connection);
  traffic_.Record(std::move(logged));
}

bool HostileApi::Answer(const Override& canned, RawConnection& connection) const {
  if (canned.delayMs > 0) connection.Pause(std::chrono::milliseconds(canned.delayMs));
  if (canned.stall == "request") return connection.Hold(kLongestStall), false;

  std::string head = StatusLine(canned.status, canned.reason.value_or(StandardReason(canned.status)));
  bool typed = false;
  for (const auto& [name, value] : canned.headers) {
    typed = typed || strcasecmp(name.c_str(), "Content-Type") == 0;
    head += name + ": " + value + "\r\n";
  }
  if (!typed) head += "Content-Type: application/json\r\n";
  // A list of records: "[", the body, then "," and the body for every further record, "]".
  const std::uint64_t listLength = canned.records == 0 ? 0 : 1 + canned.records * (canned.body.size() + 1);
  const std::uint64_t length = canned.size > 0 ? canned.size : canned.records > 0 ? listLength : canned.body.size();
  // A dropped answer promises more than it sends, so the client sees the connection break mid-body.
  head += "Content-Length: " + std::to_string(length + (canned.drop ? 1024 : 0)) + "\r\n";
  if (canned.stray.empty()) head += "Connection: close\r\n";
  head += "\r\n";
  if (!canned.stray.empty()) {
    // The answer, and on its heels the stray one, each in a write of its own; the connection then
    // waits for the next request. A stray is unasked only while no request is outstanding: when
    // the next one has arrived already, whatever is written now is its answer, and none is.
    if (!connection.Write(head + canned.body)) return false;
    const bool raced = connection.InputWaiting();
    if (raced || connection.Write(canned.stray)) connection.KeepOpen();
    return raced;
  }
  if (!connection.Write(head)) return false;
  if (canned.stall == "headers") return connection.Hold(kLongestStall), false;
  if (canned.size > 0) return Stream(canned.body, canned.size, connection), false;
  if (canned.records > 0) {
    if (!connection.Write("[" + canned.body)) return false;
    if (canned.records > 1) Stream("," + canned.body, (canned.records - 1) * (canned.body.size() + 1), connection);
    connection.Write("]");
    return false;
  }
  connection.Write(canned.body);
  return false;
}

void HostileApi::Relay(const RawRequest& request, RawConnection& connection) const {
  httplib::Client client(serviceAddress_, servicePort_);
  client.set_connection_timeout(5);
  client.set_read_timeout(300);
  httplib::Request forwarded;
  forwarded.method = request.method;
  forwarded.path = request.target;
  forwarded.body = request.body;
  for (const auto& [name, value] : request.headers) {
    if (!IsHopByHop(name)) forwarded.headers.emplace(name, value);
  }
  httplib::Result result = client.send(forwarded);
  if (!result) {
    const std::string body = "{\"message\":\"the hostile port could not reach the service\"}";
    connection.Write(StatusLine(502, StandardReason(502)) + "Content-Type: application/json\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    return;
  }
  std::string head =
      StatusLine(result->status, result->reason.empty() ? StandardReason(result->status) : result->reason);
  for (const auto& [name, value] : result->headers) {
    if (!IsHopByHop(name)) head += name + ": " + value + "\r\n";
  }
  head += "Content-Length: " + std::to_string(result->body.size()) + "\r\nConnection: close\r\n\r\n";
  if (connection.Write(head)) connection.Write(result->body);
}

void AnswerAsForeignOrigin(Traffic& traffic, const RawRequest& request, RawConnection& connection) {
  traffic.Record(Logged(request, "foreign"));
  connection.Write(StatusLine(200, "OK") +
                   "Content-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n[]");
}

}  // namespace zt::emulator

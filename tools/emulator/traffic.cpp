/*
 * Keeps the request log, the canned answers and the answer latency behind one mutex, so server
 * threads and a controlling thread can use them concurrently. ParseOverride checks a JSON
 * description and builds an Override without touching shared state; AddOverride then queues it,
 * and TakeOverride looks it up by method and target, using up limited ones. Requests enter through
 * Record and leave as JSON through Log, which relies on the to_json conversion.
 */
#include "traffic.h"

#include <stdexcept>
#include <strings.h>

namespace zt::emulator {

void to_json(nlohmann::ordered_json& j, const LoggedRequest& request) {
  nlohmann::ordered_json headers = nlohmann::ordered_json::object();
  // Assigning by key means a repeated header name keeps its first position but only its last
  // value; names differing in case stay separate keys.
  for (const auto& [name, value] : request.headers) headers[name] = value;
  j = nlohmann::ordered_json{
      {"scheme", request.scheme},
      {"method", request.method},
      {"target", request.target},
      {"headers", headers},
      {"body", request.body},
      {"clientCertificate", request.clientCertificate},
      {"clientCertificateVerified", request.clientCertificateVerified},
      {"clientCertificateSubject", request.clientCertificateSubject},
      {"listener", request.listener},
      {"nextRequestBeforeStray", request.nextRequestBeforeStray},
  };
}

Override ParseOverride(const nlohmann::json& wanted) {
  if (!wanted.is_object()) throw std::invalid_argument("an override is a JSON object");
  Override o;
  o.method = wanted.value("method", "");
  o.path = wanted.value("path", "");
  // The empty check comes first because path[0] of an empty string is just the terminator; a path
  // is mandatory, while a missing method stays empty and matches any.
  if (o.path.empty() || o.path[0] != '/') throw std::invalid_argument("\"path\" must start with /");
  o.status = wanted.value("status", 200);
  if (o.status < 100 || o.status > 599) throw std::invalid_argument("\"status\" must be 100..599");
  if (wanted.contains("body")) {
    const auto& body = wanted["body"];
    // A JSON string is taken without its quotes, so "ok" gives the two bytes ok, while {"a":1}
    // becomes its compact text.
    o.body = body.is_string() ? body.get<std::string>() : body.dump();  // a JSON value is sent encoded
  }
  if (wanted.contains("headers")) {
    if (!wanted["headers"].is_object()) throw std::invalid_argument("\"headers\" must be an object");
    for (const auto& [name, value] : wanted["headers"].items()) {
      o.headers.emplace_back(name, value.is_string() ? value.get<std::string>() : value.dump());
    }
  }
  o.delayMs = wanted.value("delayMs", 0);
  o.times = wanted.value("times", 0);
  o.drop = wanted.value("drop", false);
  if (o.delayMs < 0 || o.times < 0) throw std::invalid_argument("\"delayMs\" and \"times\" must not be negative");
  if (wanted.contains("forMs")) {
    int forMs = wanted["forMs"].get<int>();
    if (forMs < 0) throw std::invalid_argument("\"forMs\" must not be negative");
    // The deadline is fixed here, at parsing, on the steady clock, so wall clock changes don't
    // move it. With forMs 0 it has already passed by the first lookup.
    o.expires = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
  }
  if (wanted.contains("reason")) {
    o.reason = wanted["reason"].get<std::string>();
    // A line break would end the status line early and turn the rest into header text.
    if (o.reason->find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument("\"reason\" must be one line");
  }
  o.stall = wanted.value("stall", "");
  if (!o.stall.empty() && o.stall != "request" && o.stall != "headers") {
    throw std::invalid_argument("\"stall\" is \"request\" or \"headers\"");
  }
  o.stray = wanted.value("stray", "");
  o.size = wanted.value("size", std::uint64_t{0});
  o.records = wanted.value("records", std::uint64_t{0});
  if (o.size > 0 && o.records > 0) throw std::invalid_argument("\"size\" and \"records\" exclude each other");
  if (o.size > 0 && o.body.empty()) throw std::invalid_argument("\"size\" repeats \"body\", which must not be empty");
  return o;
}

void Traffic::Record(LoggedRequest request) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(request));
}

nlohmann::ordered_json Traffic::Log() const {
  std::lock_guard lock(mutex_);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  // Each element is converted through to_json, so the result is a copy that later Record or
  // ClearLog calls don't affect.
  for (const auto& request : log_) out.push_back(request);
  return out;
}

void Traffic::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void Traffic::AddOverride(Override override) {
  std::lock_guard lock(mutex_);
  overrides_.push_back(std::move(override));
}

void Traffic::ClearOverrides() {
  std::lock_guard lock(mutex_);
  overrides_.clear();
}

std::optional<Override> Traffic::TakeOverride(const std::string& method, const std::string& target) {
  std::lock_guard lock(mutex_);
  const std::string path = target.substr(0, target.find('?'));
  const auto now = std::chrono::steady_clock::now();
  // Expired entries go first, so one can't shadow a later entry for the same path.
  std::erase_if(overrides_, [&](const Override& o) { return o.expires && *o.expires <= now; });
  for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
    if (!it->method.empty() && strcasecmp(it->method.c_str(), method.c_str()) != 0) continue;
    bool withQuery = it->path.find('?') != std::string::npos;
    // An override for /a matches /a?x=1 as well, but one for /a?x=1 needs that exact target.
    if ((withQuery ? target : path) != it->path) continue;
    // Copied before the erase below, which would leave the iterator dangling. With times 2, the
    // first match leaves 1 and the second removes the entry; times 0 skips the countdown and
    // stays.
    Override match = *it;
    if (it->times > 0 && --it->times == 0) overrides_.erase(it);
    return match;
  }
  return std::nullopt;
}

void Traffic::SetLatency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

std::chrono::milliseconds Traffic::Latency() const {
  std::lock_guard lock(mutex_);
  return latency_;
}

void Traffic::Reset() {
  std::lock_guard lock(mutex_);
  // Cleared directly under one lock: calling ClearLog or ClearOverrides here would lock the
  // non-recursive mutex twice.
  log_.clear();
  overrides_.clear();
  latency_ = std::chrono::milliseconds(0);
}

}  // namespace zt::emulator

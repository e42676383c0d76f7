/*
 * Maps a method and an operation name to a call on the shared state, the traffic record or the
 * service, and turns the outcome into a reply. Handle tries the operations in turn, and the first
 * match returns. Bodies are parsed only inside the operations that need them, and bad input
 * travels as an exception to the end of Handle, where it becomes a 400.
 */
#include "control_api.h"

#include <stdexcept>

namespace zt::emulator {

ControlApi::ControlApi(ServiceState& state, Traffic& traffic, const ServiceApi& service)
    : state_(state), traffic_(traffic), service_(service) {}

Reply ControlApi::Handle(const std::string& method, const Target& target, const std::string& body) {
  // Only a path of exactly two segments names an operation; a shorter or longer one leaves this
  // empty and ends in the 404.
  const std::string what = target.segments.size() == 2 ? target.segments[1] : std::string();
  auto parsed = [&]() {
    // An empty body counts as null. Parsing without exceptions gives a discarded value on bad
    // JSON, which is turned into this class's own message.
    nlohmann::json value = nlohmann::json::parse(body.empty() ? "null" : body, nullptr, false);
    if (value.is_discarded()) throw std::invalid_argument("the body is not JSON");
    return value;
  };
  try {
    if (what == "reset" && method == "POST") {
      state_.Reset();
      traffic_.Reset();
      return EmptyReply(204);
    }
    if (what == "seed" && method == "POST") {
      state_.Seed(parsed());
      return EmptyReply(204);
    }
    if (what == "state" && method == "GET") return JsonReply(200, state_.Snapshot());
    if (what == "overrides" && method == "POST") {
      nlohmann::json wanted = parsed();
      // The whole list is parsed before the first override is added, so one bad entry leaves the
      // traffic unchanged.
      std::vector<Override> overrides;
      if (wanted.is_array()) {
        for (const auto& one : wanted) overrides.push_back(ParseOverride(one));
      } else {
        overrides.push_back(ParseOverride(wanted));
      }
      for (auto& one : overrides) traffic_.AddOverride(std::move(one));
      return EmptyReply(204);
    }
    if (what == "overrides" && method == "DELETE") {
      traffic_.ClearOverrides();
      return EmptyReply(204);
    }
    if (what == "requests" && method == "GET") return JsonReply(200, traffic_.Log());
    if (what == "requests" && method == "DELETE") {
      traffic_.ClearLog();
      return EmptyReply(204);
    }
    if (what == "latency" && method == "PUT") {
      nlohmann::json wanted = parsed();
      // The order matters: the type is checked before the key, and the key before the number is
      // read.
      if (!wanted.is_object() || !wanted.contains("ms") || !wanted["ms"].is_number_integer() ||
          wanted["ms"].get<long>() < 0) {
        throw std::invalid_argument("send {\"ms\": N} with N >= 0");
      }
      traffic_.SetLatency(std::chrono::milliseconds(wanted["ms"].get<long>()));
      return EmptyReply(204);
    }
    if (what == "client-certificate" && method == "POST") {
      nlohmann::json wanted = parsed();
      // No body means all defaults: an empty user and the space the state expects.
      if (wanted.is_null()) wanted = nlohmann::json::object();
      if (!wanted.is_object()) throw std::invalid_argument("send {\"user\": ..., \"space\": ...}");
      return service_.IssueCertificates(wanted.value("user", ""), wanted.value("space", state_.ExpectedSpace()));
    }
  } catch (const std::invalid_argument& e) {
    return ErrorReply(400, e.what());
  } catch (const nlohmann::json::exception& e) {
    // Reached when a field has the wrong type, such as a number for "user".
    return ErrorReply(400, e.what());
  }
  // A known operation with the wrong method ends here too, as a 404.
  return ErrorReply(404, "No such control operation: " + method + " " + target.path);
}

}  // namespace zt::emulator

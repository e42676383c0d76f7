#include "control_api.h"

#include <stdexcept>

namespace zt::emulator {

ControlApi::ControlApi(ServiceState& state, Traffic& traffic, const ServiceApi& service)
    : state_(state), traffic_(traffic), service_(service) {}

Reply ControlApi::Handle(const std::string& method, const Target& target, const std::string& body) {
  const std::string what = target.segments.size() == 2 ? target.segments[1] : std::string();
  auto parsed = [&]() {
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
      nlohmann::json spec = parsed();
      std::vector<Override> overrides;
      if (spec.is_array()) {
        for (const auto& one : spec) overrides.push_back(ParseOverride(one));
      } else {
        overrides.push_back(ParseOverride(spec));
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
      nlohmann::json spec = parsed();
      if (!spec.is_object() || !spec.contains("ms") || !spec["ms"].is_number_integer() || spec["ms"].get<long>() < 0) {
        throw std::invalid_argument("send {\"ms\": N} with N >= 0");
      }
      traffic_.SetLatency(std::chrono::milliseconds(spec["ms"].get<long>()));
      return EmptyReply(204);
    }
    if (what == "client-certificate" && method == "POST") {
      nlohmann::json spec = parsed();
      if (spec.is_null()) spec = nlohmann::json::object();
      if (!spec.is_object()) throw std::invalid_argument("send {\"user\": ..., \"space\": ...}");
      return service_.IssueCertificates(spec.value("user", ""), spec.value("space", state_.ExpectedSpace()));
    }
  } catch (const std::invalid_argument& e) {
    return ErrorReply(400, e.what());
  } catch (const nlohmann::json::exception& e) {
    return ErrorReply(400, e.what());
  }
  return ErrorReply(404, "No such control operation: " + method + " " + target.path);
}

}  // namespace zt::emulator

// The test-facing control interface, served on the plain port under /_emulator/ and never logged:
//
//   POST   /_emulator/reset               default state, empty log, no overrides, no latency
//   POST   /_emulator/seed                {"groups": [...], "namespace": "ns", ...} replaces those parts
//   GET    /_emulator/state               the whole state
//   POST   /_emulator/overrides           {"method","path","status","body","headers","delayMs","times","drop",
//                                          "forMs"} (or a list of them); for the hostile port also "reason"
//                                         (status text), "stall" ("request" | "headers") and "size" (the
//                                         body repeated to that many bytes, streamed)
//   DELETE /_emulator/overrides
//   GET    /_emulator/requests            the request log, oldest first; "listener" tells which port
//                                         took each: "service", "hostile" or "foreign"
//   DELETE /_emulator/requests
//   PUT    /_emulator/latency             {"ms": N} added to every service answer
//   POST   /_emulator/client-certificate  {"user","space"}: the certificate answer, without a login
#pragma once

#include "reply.h"
#include "router.h"
#include "service_api.h"
#include "service_state.h"
#include "traffic.h"

#include <optional>
#include <string>

namespace zt::emulator {

class ControlApi {
 public:
  ControlApi(ServiceState& state, Traffic& traffic, const ServiceApi& service);

  static bool Owns(const Target& target) { return !target.segments.empty() && target.segments[0] == "_emulator"; }
  Reply Handle(const std::string& method, const Target& target, const std::string& body);

 private:
  ServiceState& state_;
  Traffic& traffic_;
  const ServiceApi& service_;
};

}  // namespace zt::emulator

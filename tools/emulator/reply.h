// An answer of the emulated service, before it is written to the connection.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace zt::emulator {

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

inline Reply JsonReply(int status, const nlohmann::ordered_json& body) {
  return {status, body.dump(), "application/json", {}};
}
inline Reply EmptyReply(int status) { return {status, "", "application/json", {}}; }
inline Reply ErrorReply(int status, const std::string& message) {
  return JsonReply(status, nlohmann::ordered_json{{"message", message}});
}

}  // namespace zt::emulator

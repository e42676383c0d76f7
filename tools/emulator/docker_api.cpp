/*
 * Turns a parsed request into a docker engine reply when its path names one of three calls, with
 * or without a leading version segment, and gives nullopt otherwise. The checks run in a fixed
 * order: path, method, credentials. Only then is a body built from the service state, which is
 * taken as const. Successes and refusals alike pass through WithEngineHeaders.
 */
#include "docker_api.h"

#include "service_api.h"

#include <algorithm>
#include <cctype>

namespace zt::emulator {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kApiVersion = "1.41";
constexpr const char* kMinApiVersion = "1.12";

// "v1.41" and the like.
bool IsVersionSegment(const std::string& segment) {
  // The digit-or-dot test keeps the plain path "version" from being taken for a prefix, as its
  // second character is "e". A lone "v" fails the size test. The cast is needed because isdigit is
  // undefined for negative char values.
  return segment.size() > 1 && segment[0] == 'v' && std::all_of(segment.begin() + 1, segment.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
         });
}

Reply WithEngineHeaders(Reply reply) {
  reply.headers.emplace_back("Api-Version", kApiVersion);
  reply.headers.emplace_back("Docker-Experimental", "false");
  reply.headers.emplace_back("Ostype", "linux");
  reply.headers.emplace_back("Server", "zt-emulator");
  return reply;
}

json VersionBody(const ServiceState& state) {
  // Parsing with exceptions off turns a malformed body into a discarded value, which is not an
  // object, so the three fields fall back to empty strings.
  json service = json::parse(state.Version().body, nullptr, false);
  std::string version = service.is_object() ? service.value("Version", "") : "";
  std::string commit = service.is_object() ? service.value("GitCommit", "") : "";
  std::string built = service.is_object() ? service.value("BuildTime", "") : "";
  json details = {{"ApiVersion", kApiVersion},
                  {"Arch", "amd64"},
                  {"BuildTime", built},
                  {"Experimental", "false"},
                  {"GitCommit", commit},
                  {"GoVersion", "go1.20"},
                  {"KernelVersion", ""},
                  {"MinAPIVersion", kMinApiVersion},
                  {"Os", "linux"}};
  return {{"Platform", {{"Name", "zt-emulator"}}},
          {"Components", json::array({{{"Name", "Engine"}, {"Version", version}, {"Details", details}}})},
          {"Version", version},
          {"ApiVersion", kApiVersion},
          {"MinAPIVersion", kMinApiVersion},
          {"GitCommit", commit},
          {"GoVersion", "go1.20"},
          {"Os", "linux"},
          {"Arch", "amd64"},
          {"KernelVersion", ""},
          {"BuildTime", built}};
}

json ContainerList(const ServiceState& state, bool all) {
  json list = json::array();
  for (const auto& c : state.Containers()) {
    // The service's own spelling is kept beside a lower-case copy: "Exited" is listed with State
    // "exited" and Status "Exited", while "Running" gives "running" and "Up". A container without
    // a state is listed only when all are asked for.
    std::string serviceState = c.value("ContainerState", "");
    std::string engineState = serviceState;
    std::transform(engineState.begin(), engineState.end(), engineState.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (!all && engineState != "running") continue;
    json ports = json::array();
    // contains must come first: operator[] on a const json object requires the key to exist.
    // Without an array here the container gets an empty port list.
    if (c.contains("Ports") && c["Ports"].is_array()) {
      for (const auto& port : c["Ports"]) {
        if (port.is_number()) ports.push_back({{"PrivatePort", port}, {"Type", "tcp"}});
      }
    }
    list.push_back({{"Id", c.value("Id", "")},
                    {"Names", json::array({std::string("/").append(c.value("Name", ""))})},
                    {"Image", c.value("Image", "")},
                    {"ImageID", c.value("ImageId", "")},
                    {"Command", c.value("Command", "")},
                    {"Created", c.value("Created", 0L)},
                    {"Ports", ports},
                    {"Labels", json::object()},
                    {"State", engineState},
                    {"Status", engineState == "running" ? "Up" : serviceState},
                    {"HostConfig", {{"NetworkMode", "default"}}},
                    {"NetworkSettings", {{"Networks", json::object()}}},
                    {"Mounts", json::array()}});
  }
  return list;
}

}  // namespace

std::optional<Reply> HandleDocker(const ServiceState& state, const std::string& method, const Target& target,
                                  const httplib::Request& request, const Peer& peer) {
  std::vector<std::string> path = target.segments;
  // One prefix at most is dropped, from a copy, so "v1.41/containers/json" and "containers/json"
  // compare equal below.
  if (!path.empty() && IsVersionSegment(path[0])) path.erase(path.begin());
  bool ping = path == std::vector<std::string>{"_ping"};
  bool version = path == std::vector<std::string>{"version"};
  bool containers = path == std::vector<std::string>{"containers", "json"};
  // Comes before the method check, so a POST to some other path is declined with nullopt and not
  // answered 405.
  if (!ping && !version && !containers) return std::nullopt;
  if (method != "GET") return WithEngineHeaders(ErrorReply(405, "Only GET is served here."));

  // Over TLS the certificate alone decides and the token headers are not looked at; this holds for
  // _ping too.
  if (peer.tls) {
    if (!peer.verified)
      return WithEngineHeaders(ErrorReply(401, "A client certificate issued by this service is required."));
  } else if (auto refused = CheckTokenHeaders(state, request)) {
    return WithEngineHeaders(*refused);
  }

  if (ping) return WithEngineHeaders(Reply{200, "OK", "text/plain; charset=utf-8", {}});
  if (version) return WithEngineHeaders(JsonReply(200, VersionBody(state)));
  // Without "all", or with a value other than "1" or "true", only running containers are listed.
  auto all = target.params.find("all");
  bool listAll = all != target.params.end() && (all->second == "1" || all->second == "true");
  return WithEngineHeaders(JsonReply(200, ContainerList(state, listAll)));
}

}  // namespace zt::emulator

/*
 * Finds docker's client configuration and turns it into an editable JSON object, working on paths,
 * text and JSON values without opening a file itself. ParseDockerConfig gives the object that
 * MergeHttpHeaders expects, and the ordered JSON type keeps members in the order they were read,
 * so writing the object back does not shuffle the user's settings.
 */
#include "containers-plugin/commands/docker/docker_config.h"

#include <string>

#include "containers-plugin/i18n/i18n.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/common/bounded_json.h"

namespace zt {

std::string DockerConfigPath() { return UserHomeDir() + "/.docker/config.json"; }

std::string LegacyConfigPath() { return UserHomeDir() + "/.ztcli/zt-cfg.ini"; }

Result<nlohmann::ordered_json> ParseDockerConfig(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return nlohmann::ordered_json::object();
  // The parser's own message is kept for a plainly broken file, so these two bounds are checked
  // before it runs rather than through ParseBoundedOrderedJson, which only says "not JSON".
  if (text.find('\0') != std::string_view::npos) return Fail(T("the Docker configuration holds a NUL byte"));
  if (NestsDeeperThan(text, kMaxJsonDepth)) {
    return Fail(
        T("the Docker configuration nests deeper than {{.Limit}} levels", {{"Limit", std::to_string(kMaxJsonDepth)}}));
  }
  nlohmann::ordered_json config;
  try {
    config = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::ordered_json::exception& error) {
    return Fail(error.what());
  }
  // Valid JSON such as [1] or 3 parses but is refused here, because MergeHttpHeaders later indexes
  // by member name, which the library answers with an exception for arrays and numbers.
  if (!config.is_object()) {
    return Fail(std::string("the Docker configuration is a JSON ") + config.type_name() + ", not an object");
  }
  return config;
}

bool MergeHttpHeaders(nlohmann::ordered_json& config, const std::map<std::string, std::string>& headers) {
  auto existing = config.find("HttpHeaders");
  const bool mergeable = existing == config.end() || existing->is_object();
  // Starts from a copy of the present headers; a name in both takes the new value. {"A":"1"}
  // merged with A=2 and B=3 gives {"A":"2","B":"3"}.
  nlohmann::ordered_json merged = existing != config.end() && mergeable ? *existing : nlohmann::ordered_json::object();
  for (const auto& [name, value] : headers) merged[name] = value;
  config["HttpHeaders"] = std::move(merged);
  return mergeable;
}

}  // namespace zt

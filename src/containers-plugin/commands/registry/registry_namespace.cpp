/*
 * Checks the parse, the object and the member's type before get, which would throw on a number:
 * {"namespace": 5} gives the empty text.
 */
#include "containers-plugin/commands/registry/registry_namespace.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "sdk/common/bounded_json.h"

namespace zt {

std::string NamespaceOf(std::string_view body) {
  const std::optional<nlohmann::json> answer = ParseBoundedJson(body);
  if (!answer || !answer->is_object()) return {};
  const auto name = answer->find("namespace");
  return name != answer->end() && name->is_string() ? name->get<std::string>() : std::string();
}

}  // namespace zt

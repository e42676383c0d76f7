/*
 * Extracts the "namespace" string from a JSON answer, or gives an empty string.
 */
#include "containers-plugin/registry_namespace.h"

#include <nlohmann/json.hpp>

namespace zt {

std::string NamespaceOf(std::string_view body) {
  // With exceptions off, malformed JSON yields a discarded value, which is no object.
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) return {};
  const auto name = answer.find("namespace");
  return name != answer.end() && name->is_string() ? name->get<std::string>() : std::string();
}

}  // namespace zt

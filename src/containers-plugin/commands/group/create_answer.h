// The service's answer to a group creation, and the plain text form its warnings are shown in.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zt {

// A JSON value in the plain text form of a value list: texts as they are, lists as "[a b]",
// objects as "map[key:value ...]" with the keys in ascending order, null as "<nil>".
std::string PlainValueText(const nlohmann::ordered_json& value);

// The service's answer to a creation request: the new group's id and its warnings. Whatever does
// not decode stays empty.
struct CreateInfo {
  std::string id;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
};
CreateInfo DecodeCreateInfo(const std::string& body);

}  // namespace zt

#include "containers-plugin/commands/group/create_answer.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "sdk/common/bounded_json.h"
#include "sdk/configuration/config_helpers/json_fields.h"

namespace zt {

// A JSON value in the plain text form of a value list: texts as they are, lists as
// "[a b]", objects as "map[key:value ...]" with the keys in ascending order, null as "<nil>".
std::string PlainValueText(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "<nil>";
  if (value.is_array()) {
    std::string text = "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) text += ' ';
      text += PlainValueText(value[i]);
    }
    return text + "]";
  }
  if (value.is_object()) {
    std::vector<std::pair<std::string, std::string>> members;
    for (auto member = value.begin(); member != value.end(); ++member) {
      members.emplace_back(member.key(), PlainValueText(member.value()));
    }
    std::sort(members.begin(), members.end());
    std::string text = "map[";
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) text += ' ';
      text += members[i].first + ":" + members[i].second;
    }
    return text + "]";
  }
  return value.dump();  // numbers and truth values
}

CreateInfo DecodeCreateInfo(const std::string& body) {
  CreateInfo info;
  std::optional<nlohmann::ordered_json> parsed = ParseBoundedOrderedJson(body);
  const nlohmann::ordered_json answer = parsed ? std::move(*parsed) : nlohmann::ordered_json();
  (void)ReadField(answer, "Id", info.id);
  if (const auto* warnings = FindMember(answer, "Warnings"); warnings && warnings->is_array())
    info.warnings = *warnings;
  return info;
}

}  // namespace zt

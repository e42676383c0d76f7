#include "containers-plugin/service_records.h"

#include "sdk/configuration/config_helpers/json_fields.h"

namespace zt {

using nlohmann::ordered_json;

std::vector<ordered_json> ListRecords(std::string_view body) {
  const ordered_json list = ordered_json::parse(body, nullptr, false);
  if (!list.is_array()) return {};
  return std::vector<ordered_json>(list.begin(), list.end());
}

std::string TextMember(const ordered_json& record, std::string_view key) {
  std::string text;
  if (!ReadField(record, key, text)) return {};
  return text;
}

std::int64_t IntegerMember(const ordered_json& record, std::string_view key) {
  std::int64_t number = 0;
  if (!ReadField(record, key, number)) return 0;
  return number;
}

double NumberMember(const ordered_json& record, std::string_view key) {
  const ordered_json* member = FindMember(record, key);
  return member && member->is_number() ? member->get<double>() : 0.0;
}

const ordered_json& RecordMember(const ordered_json& record, std::string_view key) {
  static const ordered_json kEmptyRecord = ordered_json::object();
  const ordered_json* member = FindMember(record, key);
  return member && member->is_object() ? *member : kEmptyRecord;
}

std::vector<std::string> TextListMember(const ordered_json& record, std::string_view key) {
  const ordered_json* member = FindMember(record, key);
  std::vector<std::string> texts;
  if (!member || !member->is_array()) return texts;
  for (const ordered_json& element : *member) texts.push_back(element.is_string() ? element.get<std::string>() : "");
  return texts;
}

}  // namespace zt

/*
 * Copies single members of a JSON object into typed fields. Each ReadField looks its member up
 * through FindMember, returns success without touching the field when it is absent or null, and
 * reports another kind through WrongKind. The integer overloads share ReadInteger, which also
 * checks the range. A field is assigned only after the checks pass, so a failed read leaves its
 * old value.
 */
#include "sdk/configuration/config_helpers/json_fields.h"

#include <limits>

#include <fmt/format.h>

namespace zt {

using nlohmann::ordered_json;

// Folds only A to Z, whatever the locale; other bytes, including those of non-ASCII letters, must
// match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The pointer refers into the object and holds only while that is alive and unchanged. A value
// that is not an object gives null, so its fields read as absent.
const ordered_json* FindMember(const ordered_json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  if (auto exact = object.find(std::string(key)); exact != object.end()) return &*exact;
  for (auto member = object.begin(); member != object.end(); ++member) {
    if (EqualsIgnoringCase(member.key(), key)) return &member.value();
  }
  return nullptr;
}

std::unexpected<Error> WrongKind(std::string_view key, std::string_view wanted, const ordered_json& value) {
  return Fail(fmt::format("json: cannot read {} value into field {} of type {}", value.type_name(), key, wanted));
}

namespace {

template <class Integer>
Result<void> ReadInteger(const ordered_json& object, std::string_view key, Integer& field, std::string_view name) {
  const ordered_json* value = FindMember(object, key);
  if (!value || value->is_null()) return {};
  // This test must come first, because is_number_integer is true for unsigned numbers as well. A
  // value above the field's maximum fails: 3000000000 does not fit an int, whose limit is usually
  // 2147483647.
  if (value->is_number_unsigned()) {
    auto number = value->get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<Integer>::max())) return WrongKind(key, name, *value);
    field = static_cast<Integer>(number);
    return {};
  }
  if (value->is_number_integer()) {
    auto number = value->get<int64_t>();
    // The number > 0 test guards the cast: -1 as uint64_t would be the largest value and be
    // refused for a signed field. For a uint64_t field the minimum is 0, so -1 fails on the first
    // comparison.
    if (number < static_cast<int64_t>(std::numeric_limits<Integer>::min()) ||
        (number > 0 && static_cast<uint64_t>(number) > static_cast<uint64_t>(std::numeric_limits<Integer>::max()))) {
      return WrongKind(key, name, *value);
    }
    field = static_cast<Integer>(number);
    return {};
  }
  // Floating-point numbers end up here too, even 1.0, as do numbers written as strings.
  return WrongKind(key, name, *value);
}

}  // namespace

Result<void> ReadField(const ordered_json& object, std::string_view key, std::string& field) {
  const ordered_json* value = FindMember(object, key);
  if (!value || value->is_null()) return {};
  if (!value->is_string()) return WrongKind(key, "string", *value);
  field = value->get<std::string>();
  return {};
}

Result<void> ReadField(const ordered_json& object, std::string_view key, bool& field) {
  const ordered_json* value = FindMember(object, key);
  if (!value || value->is_null()) return {};
  // Nothing is converted: 0, 1 and "true" all fail.
  if (!value->is_boolean()) return WrongKind(key, "bool", *value);
  field = value->get<bool>();
  return {};
}

Result<void> ReadField(const ordered_json& object, std::string_view key, int64_t& field) {
  return ReadInteger(object, key, field, "int64");
}
Result<void> ReadField(const ordered_json& object, std::string_view key, int& field) {
  return ReadInteger(object, key, field, "int");
}
Result<void> ReadField(const ordered_json& object, std::string_view key, uint64_t& field) {
  return ReadInteger(object, key, field, "uint");
}

}  // namespace zt

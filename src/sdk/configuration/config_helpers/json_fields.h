// Reading records from JSON documents written by other tools: members are matched to fields by
// name without regard to letter case, absent members leave a field as it was, and a member of the
// wrong kind is reported rather than guessed at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zt {

// The first member whose name equals the key ignoring letter case (exact match preferred).
const nlohmann::ordered_json* FindMember(const nlohmann::ordered_json& object, std::string_view key);

// The failure for a member that is not of the kind the field wants ("object", "bool", ...).
std::unexpected<Error> WrongKind(std::string_view key, std::string_view wanted, const nlohmann::ordered_json& value);

// Each fills the field when the member is present and not null; a member of another kind fails.
Result<void> ReadField(const nlohmann::ordered_json& object, std::string_view key, std::string& field);
Result<void> ReadField(const nlohmann::ordered_json& object, std::string_view key, bool& field);
Result<void> ReadField(const nlohmann::ordered_json& object, std::string_view key, int64_t& field);
Result<void> ReadField(const nlohmann::ordered_json& object, std::string_view key, int& field);
Result<void> ReadField(const nlohmann::ordered_json& object, std::string_view key, uint64_t& field);

}  // namespace zt

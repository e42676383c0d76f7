// Reading the lists the containers service answers with. The service's lists are read leniently,
// as listings have always read them: members match field names without regard to letter case, a
// member of the wrong kind leaves its field empty, an element that is not an object gives an
// empty record, and a body that is not a JSON list gives no records at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zt {

// The elements of the body's JSON list, in the order received.
std::vector<nlohmann::ordered_json> ListRecords(std::string_view body);

// A member of a record; empty, zero or an empty record when absent or of another kind.
std::string TextMember(const nlohmann::ordered_json& record, std::string_view key);
std::int64_t IntegerMember(const nlohmann::ordered_json& record, std::string_view key);
double NumberMember(const nlohmann::ordered_json& record, std::string_view key);  // integers too
const nlohmann::ordered_json& RecordMember(const nlohmann::ordered_json& record, std::string_view key);
// A list of texts; an element that is not a text gives an empty text.
std::vector<std::string> TextListMember(const nlohmann::ordered_json& record, std::string_view key);

}  // namespace zt

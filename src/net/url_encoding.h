// Escaping of URL parts, written here because it is needed before any request is made (when the
// HTTP library is not loaded yet). The rules are those of Go's net/url, which the service's
// other clients use, so both sides agree on every byte.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::net {

// A query value or name: unreserved bytes kept, space as "+", everything else "%XX".
std::string QueryEscape(std::string_view text);
// One path segment: "/", "?", "#", ";", "," and every other byte outside the segment's allowed
// set escaped as "%XX", so an operand can never change which resource is addressed.
std::string PathEscape(std::string_view text);
// The inverse of QueryEscape; none when an escape is malformed.
std::optional<std::string> QueryUnescape(std::string_view text);

// A query as Go's url.Values: names in ascending order, each name's values in the order added.
using QueryValues = std::map<std::string, std::vector<std::string>>;
std::string EncodeQuery(const QueryValues& values);
// Parses "a=1&b=2"; pairs that cannot be decoded (or that hold a ";") are skipped.
QueryValues ParseQuery(std::string_view query);

}  // namespace zt::net

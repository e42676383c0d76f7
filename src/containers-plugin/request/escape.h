// Escaping of operands that go into a request address, so that a user-given name can never
// change which resource is addressed or add query parameters of its own. Every handler escapes
// every operand it places in a path or a query with these.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// One path segment: "/", "?", "#" and every other byte a segment may not hold are
// percent-encoded; a segment of only dots ("." or "..") is encoded whole, because clients and
// servers fold those into the parent path.
std::string EscapePathSegment(std::string_view segment);

// One query value: unreserved characters stay, a blank becomes "+", everything else is
// percent-encoded ("&", "=", "#" and "+" included).
std::string EscapeQueryValue(std::string_view value);

}  // namespace zt

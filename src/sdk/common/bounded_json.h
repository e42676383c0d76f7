// Parsing JSON that comes from outside the program (service answers, files a user may have
// edited by hand). The JSON library parses without recursion, but copying, comparing or printing
// a parsed tree recurses once per level: a document of a few hundred thousand "[" would overflow
// the stack long after it was accepted. So nesting is bounded before parsing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zt {

// Deeper nesting than this is refused. Real answers and settings files nest a handful of levels.
inline constexpr int kMaxJsonDepth = 512;

// Whether arrays and objects in the text nest deeper than `limit` (strings are skipped, so a "["
// inside a text does not count). Needs no valid JSON: it only counts brackets outside strings.
bool NestsDeeperThan(std::string_view text, int limit);

// Why the text cannot be taken for JSON whatever its syntax: it holds a NUL byte (the JSON library
// takes one for the end of the input and would accept whatever came before) or it nests deeper than
// kMaxJsonDepth. Nothing when neither. For readers that parse themselves to report the parser's
// own message.
std::optional<std::string> JsonBoundsProblem(std::string_view text);

// The parsed document, or nothing when the text is not JSON (a NUL byte anywhere makes it none)
// or nests deeper than kMaxJsonDepth.
std::optional<nlohmann::json> ParseBoundedJson(std::string_view text);
std::optional<nlohmann::ordered_json> ParseBoundedOrderedJson(std::string_view text);

}  // namespace zt

/*
 * Checks the raw text for NUL bytes and deep nesting before the JSON parser sees it, then parses
 * what passes. Both public parsers share one template; the ordered one keeps object members in the
 * order of the text.
 */
#include "sdk/common/bounded_json.h"

#include <fmt/format.h>

namespace zt {

// Scans once, without recursion. With a limit of 2, "[[]]" passes, while "[[[" returns true at its
// third bracket.
bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        // Held at zero, since a stray closing bracket would otherwise hide a level opened later.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

std::optional<std::string> JsonBoundsProblem(std::string_view text) {
  // JSON text never holds a NUL byte, not even inside a string, where it must be escaped.
  if (text.find('\0') != std::string_view::npos) return "holds a NUL byte";
  if (NestsDeeperThan(text, kMaxJsonDepth)) return fmt::format("nests deeper than {} levels", kMaxJsonDepth);
  return std::nullopt;
}

namespace {

template <class Json>
std::optional<Json> ParseWithinBound(std::string_view text) {
  if (JsonBoundsProblem(text)) return std::nullopt;
  // The last argument turns exceptions off; bad syntax gives a discarded value instead.
  Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  return document;
}

}  // namespace

std::optional<nlohmann::json> ParseBoundedJson(std::string_view text) { return ParseWithinBound<nlohmann::json>(text); }

std::optional<nlohmann::ordered_json> ParseBoundedOrderedJson(std::string_view text) {
  return ParseWithinBound<nlohmann::ordered_json>(text);
}

}  // namespace zt

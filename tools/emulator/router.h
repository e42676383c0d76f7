// Routes on the raw request target, so that an operand sent as one escaped path segment (a name holding
// "/" or "?") stays one segment and reaches its handler decoded.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::emulator {

// Decodes %XX escapes; nullopt for a malformed escape. "+" stays "+" (paths carry no form encoding).
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace = false);

struct Target {
  std::string path;                           // raw path, as sent
  std::string query;                          // raw query, without "?"
  std::vector<std::string> segments;          // decoded path segments
  std::map<std::string, std::string> params;  // decoded query values (first value of each name)
};

// nullopt when the target is not a valid origin-form path or holds a malformed escape.
std::optional<Target> ParseTarget(const std::string& rawTarget);

// A pattern is a path whose "{}" segments match exactly one non-empty segment, e.g. "/v3/volumes/{}/json".
// Returns the matched segments in order, or nullopt.
std::optional<std::vector<std::string>> MatchPattern(std::string_view pattern,
                                                     const std::vector<std::string>& segments);

}  // namespace zt::emulator

/*
 * Turns a raw request target into decoded segments and query values, and matches those segments
 * against route patterns. ParseTarget splits first and lets PercentDecode work on each piece
 * afterwards; MatchPattern then compares the decoded segments with a pattern one by one. A single
 * malformed escape makes the whole target invalid.
 */
#include "router.h"

namespace zt::emulator {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result has at least one part and keeps empty ones: "a//b" gives "a", "" and "b". The parts
// are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text, so a closing "%4" is malformed; "%2F" gives 2 * 16 +
      // 15 = 47, a slash.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<Target> ParseTarget(const std::string& rawTarget) {
  if (rawTarget.empty() || rawTarget[0] != '/') return std::nullopt;
  Target target;
  size_t q = rawTarget.find('?');
  target.path = rawTarget.substr(0, q);
  if (q != std::string::npos) target.query = rawTarget.substr(q + 1);

  // "/a/b" gives the segments a, b; a trailing slash adds nothing.
  std::string_view path = std::string_view(target.path).substr(1);
  if (!path.empty()) {
    // Splitting comes before decoding, so an escaped slash cannot divide a segment: "/a%2Fb/c"
    // gives "a/b" and "c".
    for (std::string_view raw : Split(path, '/')) {
      auto decoded = PercentDecode(raw);
      if (!decoded) return std::nullopt;
      target.segments.push_back(std::move(*decoded));
    }
    if (target.segments.back().empty()) target.segments.pop_back();
  }
  if (!target.query.empty()) {
    for (std::string_view pair : Split(target.query, '&')) {
      if (pair.empty()) continue;
      size_t eq = pair.find('=');
      auto name = PercentDecode(pair.substr(0, eq), true);
      auto value = PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
      if (!name || !value) return std::nullopt;
      // try_emplace leaves an existing entry alone, so "x=1&x=2" keeps 1.
      target.params.try_emplace(*name, *value);
    }
  }
  return target;
}

std::optional<std::vector<std::string>> MatchPattern(std::string_view pattern,
                                                     const std::vector<std::string>& segments) {
  std::vector<std::string_view> parts = Split(pattern.substr(1), '/');
  // The counts must agree first, which also keeps the index below inside both lists.
  if (parts.size() != segments.size()) return std::nullopt;
  std::vector<std::string> captured;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "{}") {
      if (segments[i].empty()) return std::nullopt;
      captured.push_back(segments[i]);
    } else if (parts[i] != segments[i]) {
      return std::nullopt;
    }
  }
  return captured;
}

}  // namespace zt::emulator

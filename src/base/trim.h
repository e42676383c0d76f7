// Cutting characters off both ends of a text.
#pragma once

#include <string_view>

namespace zt {

// Blanks as the C locale knows them: space, tab, line feed, vertical tab, form feed, return.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// The text without the given characters at either end (empty when it holds nothing else).
std::string_view Trim(std::string_view text, std::string_view characters);

inline std::string_view TrimSpace(std::string_view text) { return Trim(text, kWhiteSpace); }

// The text without the prefix when it starts with it, otherwise the whole text.
inline std::string_view WithoutPrefix(std::string_view text, std::string_view prefix) {
  if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

}  // namespace zt

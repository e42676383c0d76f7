// Splitting a text at every occurrence of one character, keeping empty pieces, and joining texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// "a..b" split at '.' gives "a", "", "b"; an empty text gives one empty piece.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// The texts with the separator between each two of them.
inline std::string Joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += texts[i];
  }
  return joined;
}

}  // namespace zt

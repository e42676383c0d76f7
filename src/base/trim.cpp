/*
 * Trims by narrowing the view, so the result points into the caller's text and must not outlive
 * it.
 */
#include "base/trim.h"

namespace zt {

std::string_view Trim(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace zt

// Letter case of ASCII text: protocol words (header names, schemes, host names, settings such as
// "true"), which compare without regard to case whatever the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// Only 'A' to 'Z' change; every other byte, UTF-8 included, is kept.
std::string ToLower(std::string_view text);

bool EqualIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace zt

// "Did you mean ...?": the word a user most likely meant when they mistyped a command or an option.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zt {

// The number of single-character insertions, deletions, substitutions and swaps of two adjacent
// characters that turn a into b, each character edited at most once (optimal string alignment).
// Bytes are compared: command and option names are ASCII.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate closest to word when it is at most two edits away and the edits are fewer than
// the characters of word (so "x" suggests no one-letter option); on a tie the first candidate in
// the list wins. Empty when none qualifies or word is itself a candidate.
std::string_view ClosestCandidate(std::string_view word, std::span<const std::string_view> candidates);

}  // namespace zt

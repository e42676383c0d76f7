/*
 * Measures how far apart two words are, one row of the distance table at a time, and picks the
 * nearest of a list of known words by running that measure on one candidate after another.
 */
#include "containers-plugin/args/suggestion.h"

#include <algorithm>
#include <vector>

namespace zt {

namespace {

constexpr std::size_t kMaxSuggestedEdits = 2;

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the distance matrix: the one before the previous is needed for swaps.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // For "ab" and "ba" at i = 2, j = 2, before[0] is 0, so the swap costs 1 where two
      // substitutions cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows: the finished one becomes previous, and the oldest becomes scratch space
    // that the next pass overwrites from column 0.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::string_view ClosestCandidate(std::string_view word, std::span<const std::string_view> candidates) {
  std::string_view best;
  // One past the limit, so the strict comparison below still accepts two edits.
  std::size_t bestDistance = kMaxSuggestedEdits + 1;
  for (std::string_view candidate : candidates) {
    const std::size_t distance = EditDistance(word, candidate);
    if (distance == 0) return {};
    if (distance < bestDistance && distance < word.size()) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace zt

/*
 * Compares whole spellings exactly, without trimming or folding case, so "tRUE" and " true" give
 * nullopt, not false.
 */
#include "base/truth_value.h"

namespace zt {

std::optional<bool> ParseTruthValue(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") return true;
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") return false;
  return std::nullopt;
}

}  // namespace zt

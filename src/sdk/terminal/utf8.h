// Reading UTF-8 text sequence by sequence, as the table printer (display widths) and the metadata
// writer (escaping, replacement of broken text) do.
#pragma once

#include <cstddef>
#include <string_view>

namespace zt {

struct Utf8Sequence {
  std::size_t size;  // bytes taken, at least 1
  bool valid;
};

// The sequence that starts at text[pos] (pos < text.size()): a well-formed one (ASCII included)
// with its size, or an ill-formed one whose size is its maximal subpart: the lead byte and the
// continuation bytes that could still have completed it, which one U+FFFD stands for.
Utf8Sequence ReadUtf8Sequence(std::string_view text, std::size_t pos);

}  // namespace zt

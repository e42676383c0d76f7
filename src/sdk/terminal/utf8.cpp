/*
 * Measures one UTF-8 sequence without decoding it: the lead byte sets the expected size and the
 * range of the second byte, then the bytes that fit are counted.
 */
#include "sdk/terminal/utf8.h"

namespace zt {

Utf8Sequence ReadUtf8Sequence(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(pos);
  if (lead < 0x80) return {1, true};
  std::size_t size = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte, C0, C1 or anything above F4 cannot start a sequence and is taken
    // alone.
    return {1, false};
  }
  std::size_t taken = 1;
  // E2 82 41 gives size 2 and invalid: 41 does not fit and is left to start the next sequence.
  while (taken < size && pos + taken < text.size()) {
    const unsigned char next = at(pos + taken);
    const bool fits = taken == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    if (!fits) break;
    ++taken;
  }
  return {taken, taken == size};
}

}  // namespace zt

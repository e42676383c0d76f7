#include "sdk/terminal/printable_text.h"

#include "sdk/terminal/utf8.h"

namespace zt {

namespace {

bool IsShownAsIs(std::string_view text, std::size_t pos) {
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  if (c == '\n' || c == '\t') return true;
  if (c == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n';
  return c >= 0x20 && c != 0x7F;
}

// U+0080 to U+009F, written in UTF-8 as C2 80 to C2 9F.
bool IsC1Control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

// The invisible format characters that change how the text around them reads: zero-width spaces
// and joiners, the bidirectional marks, embeddings, overrides and isolates, and the byte order
// mark. They let a name look like another ("abc" shown as "cba", or two names that differ only
// by an invisible character).
bool IsHiddenFormatCharacter(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// The code point of a well-formed three-byte sequence.
char32_t ThreeByteCodePoint(std::string_view sequence) {
  return (static_cast<char32_t>(static_cast<unsigned char>(sequence[0]) & 0x0F) << 12) |
         (static_cast<char32_t>(static_cast<unsigned char>(sequence[1]) & 0x3F) << 6) |
         static_cast<char32_t>(static_cast<unsigned char>(sequence[2]) & 0x3F);
}

bool IsShownSequence(std::string_view sequence) {
  if (sequence.size() == 2) return !IsC1Control(sequence);
  if (sequence.size() == 3) return !IsHiddenFormatCharacter(ThreeByteCodePoint(sequence));
  return true;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text, pos);
    const std::string_view bytes = text.substr(pos, sequence.size);
    const bool keep =
        sequence.size == 1 ? sequence.valid && IsShownAsIs(text, pos) : sequence.valid && IsShownSequence(bytes);
    if (keep) {
      shown += bytes;
    } else {
      shown += '?';
    }
    pos += sequence.size;
  }
  return shown;
}

}  // namespace zt

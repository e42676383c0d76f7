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

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text, pos);
    const std::string_view bytes = text.substr(pos, sequence.size);
    const bool keep = sequence.size == 1 ? sequence.valid && IsShownAsIs(text, pos) : sequence.valid && !IsC1Control(bytes);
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

#include "sdk/terminal/progress_line.h"

#include <algorithm>

#include "sdk/terminal/printable_table.h"
#include "sdk/terminal/utf8.h"

namespace zt {

std::string FitToColumns(std::string_view text, std::size_t columns) {
  std::size_t width = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text, pos);
    const std::size_t size = sequence.valid ? sequence.size : 1;
    const std::size_t cells = CalculateStringWidth(text.substr(pos, size));
    if (width + cells > columns) break;
    width += cells;
    pos += size;
  }
  return std::string(text.substr(0, pos));
}

void ProgressLine::Show(std::string_view text) {
  if (!onTerminal_) return;
  const std::string line = FitToColumns(text, kMaxWidth);
  const std::size_t width = CalculateStringWidth(line);
  // Blanks over what is left of a longer line before; the cursor stays at the end of the line.
  std::string update = "\r" + line;
  if (width < shownWidth_) update.append(shownWidth_ - width, ' ');
  out_ << update;
  out_.Flush();
  shownWidth_ = std::max(width, shownWidth_);
}

void ProgressLine::Erase() {
  if (!onTerminal_ || shownWidth_ == 0) return;
  // Blanks rather than an erase sequence, which a dumb terminal would show as text.
  out_ << "\r" + std::string(shownWidth_, ' ') + "\r";
  out_.Flush();
  shownWidth_ = 0;
}

}  // namespace zt

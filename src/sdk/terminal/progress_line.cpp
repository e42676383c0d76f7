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

ProgressLine::ProgressLine(platform::TextWriter& out, bool onTerminal, int terminalFd)
    : out_(out), onTerminal_(onTerminal), terminalFd_(onTerminal ? terminalFd : -1) {
  if (terminalFd_ >= 0) onInterrupt_ = std::make_unique<platform::WrittenOnInterrupt>(terminalFd_);
}

std::size_t ProgressLine::Width() const {
  const std::size_t columns = terminalFd_ >= 0 ? platform::TerminalColumns(terminalFd_) : 0;
  // A line that fills the last column makes some terminals wrap: one column stays free.
  return columns == 0 ? kMaxWidth : std::min(kMaxWidth, std::max<std::size_t>(columns, 2) - 1);
}

namespace {

// Blanks rather than an erase sequence, which a dumb terminal would show as text.
std::string BlankLine(std::size_t width) {
  std::string line = "\r";
  line.append(width, ' ');
  line += '\r';
  return line;
}

}  // namespace

void ProgressLine::ShownWidthIs(std::size_t width) {
  shownWidth_ = width;
  if (onInterrupt_) onInterrupt_->Set(width == 0 ? std::string() : BlankLine(width));
}

void ProgressLine::Show(std::string_view text) {
  if (!onTerminal_) return;
  const std::string line = FitToColumns(text, Width());
  const std::size_t width = CalculateStringWidth(line);
  // Blanks over what is left of a longer line before; the cursor stays at the end of the line.
  std::string update = "\r" + line;
  if (width < shownWidth_) update.append(shownWidth_ - width, ' ');
  ShownWidthIs(std::max(width, shownWidth_));
  out_ << update;
  out_.Flush();
}

void ProgressLine::Erase() {
  if (!onTerminal_ || shownWidth_ == 0) return;
  out_ << BlankLine(shownWidth_);
  out_.Flush();
  ShownWidthIs(0);
}

}  // namespace zt

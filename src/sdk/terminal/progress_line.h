// One line of progress kept up to date on a terminal (standard error, as a rule): each Show
// rewrites it in place, Erase clears it, so that the output that follows starts on a clean line.
// Made for a stream that is not a terminal, it writes nothing at all: a log file or a pipe gets
// no carriage returns and no half lines.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal.h"
#include "platform/text_stream.h"

namespace zt {

class ProgressLine {
 public:
  // The longest line shown, in columns: a line that wraps could no longer be rewritten in place.
  // A narrower terminal gets one column less than its width.
  static constexpr std::size_t kMaxWidth = 72;

  // `terminalFd`: the stream behind `out` when it is a terminal, whose width is asked for each
  // line, and on which an interrupt leaves the line blank before the process ends.
  ProgressLine(platform::TextWriter& out, bool onTerminal, int terminalFd = -1);
  ~ProgressLine() { Erase(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Replaces the line with the text (cut to kMaxWidth columns). The text is shown as it is: pass
  // text from outside through PrintableText first.
  void Show(std::string_view text);
  // Clears the line and puts the cursor at its start; nothing when no line is shown.
  void Erase();

 private:
  std::size_t Width() const;
  void ShownWidthIs(std::size_t width);

  platform::TextWriter& out_;
  bool onTerminal_;
  int terminalFd_;
  std::unique_ptr<platform::WrittenOnInterrupt> onInterrupt_;  // while the terminal shows a line
  std::size_t shownWidth_ = 0;                                 // columns of the line on screen; 0: none
};

// The text cut to at most `columns` visible columns, never inside a UTF-8 sequence.
std::string FitToColumns(std::string_view text, std::size_t columns);

}  // namespace zt

// One line of progress kept up to date on a terminal (standard error, as a rule): each Show
// rewrites it in place, Erase clears it, so that the output that follows starts on a clean line.
// Made for a stream that is not a terminal, it writes nothing at all: a log file or a pipe gets
// no carriage returns and no half lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text_stream.h"

namespace zt {

class ProgressLine {
 public:
  // The longest line shown, in columns: a line that wraps could no longer be rewritten in place.
  static constexpr std::size_t kMaxWidth = 72;

  ProgressLine(platform::TextWriter& out, bool onTerminal) : out_(out), onTerminal_(onTerminal) {}
  ~ProgressLine() { Erase(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Replaces the line with the text (cut to kMaxWidth columns). The text is shown as it is: pass
  // text from outside through PrintableText first.
  void Show(std::string_view text);
  // Clears the line and puts the cursor at its start; nothing when no line is shown.
  void Erase();

 private:
  platform::TextWriter& out_;
  bool onTerminal_;
  std::size_t shownWidth_ = 0;  // columns of the line on screen; 0: none
};

// The text cut to at most `columns` visible columns, never inside a UTF-8 sequence.
std::string FitToColumns(std::string_view text, std::size_t columns);

}  // namespace zt

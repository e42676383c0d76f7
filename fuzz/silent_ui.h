// A UI for the targets whose code ends a command through it: it reads nothing and writes into
// memory, so a run's output stays out of libFuzzer's own.
#pragma once

#include <memory>

#include "sdk/terminal/terminal_ui.h"

namespace zt::fuzz {

// Installs the silent UI on the first call; every call forgets what the previous input showed.
inline void UseSilentUI() {
  static platform::StringLineReader noInput;
  static platform::StringWriter shown;
  static const bool installed = (SetStdUI(std::make_unique<TerminalUI>(noInput, shown, shown)), true);
  (void)installed;
  shown.Clear();
}

}  // namespace zt::fuzz

// A UI for the targets whose code ends a command through it: it reads nothing and writes into
// memory, so a run's output stays out of libFuzzer's own.
#pragma once

#include <memory>
#include <sstream>

#include "sdk/terminal/terminal_ui.h"

namespace zt::fuzz {

// Installs the silent UI on the first call; every call forgets what the previous input showed.
inline void UseSilentUI() {
  static std::istringstream noInput;
  static std::ostringstream shown;
  static const bool installed = (SetStdUI(std::make_unique<terminalUI>(noInput, shown, shown)), true);
  (void)installed;
  shown.str("");
}

}  // namespace zt::fuzz

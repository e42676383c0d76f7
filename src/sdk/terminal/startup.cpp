#include "sdk/terminal/startup.h"

#include "platform/terminal.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace zt {

void InitTerminal() {
  terminalSupportsColors = platform::IsTerminal(platform::kStdoutFd);
  // The colour-removal pattern is matched by hand and needs no preparation.
  StdUI();
  InitColorSupport();
}

}  // namespace zt

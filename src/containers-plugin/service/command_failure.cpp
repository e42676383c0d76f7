#include "containers-plugin/service/command_failure.h"

#include "containers-plugin/i18n/i18n.h"
#include "sdk/common/ending.h"

namespace zt {

void CommandFail(UI& ui) {
  ui.Failed(T("Command failed"));
  throw QuietEnd();  // not reached: the compiler does not take a virtual [[noreturn]] for granted
}

void Check(const Result<void>& result, UI& ui) {
  if (!result) ui.Failed(result.error().Text());
}

}  // namespace zt

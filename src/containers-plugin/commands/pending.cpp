// Handlers whose commands are not built yet. Each ends the command with a clear failure instead of
// pretending to succeed; a handler moves out of this file when its command is built.
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/multi_cmd.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {
[[noreturn]] void NotAvailable() { StdUI().Failed(T("This command is not available in this version of the plug-in.")); }
}  // namespace


}  // namespace zt

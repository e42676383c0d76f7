// Handlers whose commands are not built yet. Each ends the command with a clear failure instead of
// pretending to succeed; a handler moves out of this file when its command is built.
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/multi_cmd.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {
[[noreturn]] void NotAvailable() { StdUI().Failed(T("This command is not available in this version of the plug-in.")); }
}  // namespace

void MultiCmd::GetInfo(const std::string& /*tok*/, const std::string& /*spaceId*/, const std::string& /*spaceName*/, const std::string& /*orgId*/, const std::string& /*orgName*/, const std::string& /*cfApi*/, const std::string& /*apiVersion*/) { NotAvailable(); }
void MultiCmd::ReprovisionSpace(const std::string& /*tok*/, const std::string& /*spaceId*/, const std::string& /*orgId*/, const std::string& /*email*/, const std::string& /*cfApi*/, const Args& /*all*/) { NotAvailable(); }
void MultiCmd::UnprovisionSpace(const std::string& /*tok*/, const std::string& /*spaceId*/, const Args& /*all*/) { NotAvailable(); }
void MultiCmd::WaitStatus(const std::string& /*tok*/, const std::string& /*spaceId*/, const Args& /*rest*/) { NotAvailable(); }

}  // namespace zt

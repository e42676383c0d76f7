#include <winsock2.h>

#include "platform/socket_error.h"
#include "platform/wide_text_win32.h"

namespace zt::platform {

bool IsConnectionRefused(long code) { return code == WSAECONNREFUSED; }

// A send to a peer that has gone fails with "aborted" where POSIX systems say "broken pipe".
bool IsConnectionBrokenOff(long code) { return code == WSAECONNRESET || code == WSAECONNABORTED; }

std::string SocketErrorText(long code) { return SystemMessage(static_cast<DWORD>(code)); }

}  // namespace zt::platform

// What the system's error of a failed socket call says about the connection: errno values on
// POSIX systems, Windows Sockets codes on Windows (libcurl reports the one or the other).
#pragma once

#include <string>

namespace zt::platform {

// Nothing listened at the address.
bool IsConnectionRefused(long code);

// The peer broke the connection off: it reset it, or it was gone while we sent.
bool IsConnectionBrokenOff(long code);

// The system's text for the code ("Connection refused").
std::string SocketErrorText(long code);

}  // namespace zt::platform

// What the HTTP transport asks of the sockets of the connections it keeps between requests.
#pragma once

#include <cstdint>

namespace zt::platform {

// A socket as the system names it (a descriptor here, a SOCKET handle on Windows).
using SocketId = std::uintptr_t;

// True when anything arrived on the socket that nobody has read yet (bytes, or the peer's end),
// or the socket failed. Never waits.
bool SomethingArrived(SocketId socket);

// Closes the socket; false when the system refused.
[[nodiscard]] bool CloseSocket(SocketId socket);

}  // namespace zt::platform

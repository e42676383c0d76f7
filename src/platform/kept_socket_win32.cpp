/*
 * Polls and closes sockets through Winsock; SOCKET_ERROR is nonzero, so a failed poll reports true
 * too.
 */
#include "platform/kept_socket.h"

#include <winsock2.h>

namespace zt::platform {

bool SomethingArrived(SocketId socket) {
  WSAPOLLFD watched{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  return WSAPoll(&watched, 1, 0) != 0;
}

bool CloseSocket(SocketId socket) { return closesocket(static_cast<SOCKET>(socket)) == 0; }

}  // namespace zt::platform

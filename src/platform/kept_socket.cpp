/*
 * Polls a socket once with a zero timeout and closes sockets, through Winsock on Windows and
 * through poll and close elsewhere.
 */
#include "platform/kept_socket.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <cerrno>
#include <unistd.h>
#endif

namespace zt::platform {

#ifdef _WIN32
bool SomethingArrived(SocketId socket) {
  WSAPOLLFD watched{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  return WSAPoll(&watched, 1, 0) != 0;
}

bool CloseSocket(SocketId socket) { return closesocket(static_cast<SOCKET>(socket)) == 0; }
#else
bool SomethingArrived(SocketId socket) {
  pollfd watched{static_cast<int>(socket), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&watched, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // A poll failure gives -1, which counts as an arrival too, so a broken socket does not pass for
  // a quiet one.
  return ready != 0;
}

bool CloseSocket(SocketId socket) { return ::close(static_cast<int>(socket)) == 0; }
#endif

}  // namespace zt::platform

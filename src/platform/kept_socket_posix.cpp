/*
 * Polls with a zero timeout and closes sockets by descriptor.
 */
#include "platform/kept_socket.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace zt::platform {

bool SomethingArrived(SocketId socket) {
  pollfd watched{static_cast<int>(socket), POLLIN, 0};
  int ready = 0;
  // Without the retry, an interrupting signal's -1 would count as an arrival.
  do {
    ready = ::poll(&watched, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

bool CloseSocket(SocketId socket) { return ::close(static_cast<int>(socket)) == 0; }

}  // namespace zt::platform

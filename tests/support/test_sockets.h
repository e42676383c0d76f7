// Plain TCP sockets on 127.0.0.1 for tests, in one form for POSIX systems and Windows.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace zt::test {

#ifdef _WIN32
using Socket = SOCKET;
inline constexpr Socket kNoSocket = INVALID_SOCKET;
inline constexpr int kShutBoth = SD_BOTH;
inline constexpr int kSendFlags = 0;  // Windows raises no signal on a closed connection
inline void CloseSocket(Socket socket) { closesocket(socket); }

// Windows needs its socket library started once per process.
inline void StartSockets() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("the socket library did not start");
}
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
inline constexpr int kShutBoth = SHUT_RDWR;
inline constexpr int kSendFlags = MSG_NOSIGNAL;
inline void CloseSocket(Socket socket) { close(socket); }
inline void StartSockets() {}
#endif

// The local port of a socket; -1 when it is none (not a socket, or not IPv4).
inline int LocalPort(Socket socket) {
  sockaddr_in own{};
  socklen_t length = sizeof own;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&own), &length) != 0 || own.sin_family != AF_INET) return -1;
  return ntohs(own.sin_port);
}

inline bool HasPeer(Socket socket) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

inline sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// A socket listening on 127.0.0.1 at a port the system picks (set in `port`).
inline Socket ListenOnLoopback(int backlog, int& port) {
  StartSockets();
  const Socket listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (listener == kNoSocket || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, backlog) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no listening socket on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return listener;
}

// A connection to `address` that is not waited for: connect returns before it is set up.
inline Socket ConnectWithoutWaiting(const sockaddr_in& address) {
  const Socket connection = socket(AF_INET, SOCK_STREAM, 0);
#ifdef _WIN32
  u_long nonBlocking = 1;
  const bool set = connection != kNoSocket && ioctlsocket(connection, FIONBIO, &nonBlocking) == 0;
  const auto started = [] { return WSAGetLastError() == WSAEWOULDBLOCK; };
#else
  const bool set = connection != kNoSocket && fcntl(connection, F_SETFL, O_NONBLOCK) == 0;
  const auto started = [] { return errno == EINPROGRESS; };
#endif
  if (!set || (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && !started())) {
    throw std::runtime_error("no connection to 127.0.0.1 could be started");
  }
  return connection;
}

// Two ends of one connection over 127.0.0.1: [0] was accepted, [1] connected to it.
inline std::array<Socket, 2> ConnectedPair() {
  int port = 0;
  const Socket listener = ListenOnLoopback(1, port);
  const sockaddr_in address = LoopbackAddress(port);
  const Socket connected = socket(AF_INET, SOCK_STREAM, 0);
  if (connected == kNoSocket || connect(connected, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("no connection to 127.0.0.1");
  }
  const Socket accepted = accept(listener, nullptr, nullptr);
  CloseSocket(listener);
  if (accepted == kNoSocket) throw std::runtime_error("no connection accepted on 127.0.0.1");
  return {accepted, connected};
}

}  // namespace zt::test

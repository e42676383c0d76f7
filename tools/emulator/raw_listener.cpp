/*
 * Accepts connections on the thread that calls Run and serves each on a thread of its own, which
 * collects bytes, parses a request and hands it to the handler; the handler answers through
 * RawConnection. The threads share the stopping_ flag, and the waiting loops poll in short slices
 * so that they see it change. Bind has to succeed before Run. Run must have returned before the
 * listener is destroyed, because the destructor waits for the connection threads but not for Run's
 * caller.
 */
#include "raw_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace zt::emulator {
namespace {

// Bounds what one request may make us hold: the plug-in's requests are a few kilobytes.
constexpr std::size_t kMaxHead = 64 * 1024;
// A declared length of exactly this much is accepted; one byte more is answered 413.
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;
// The longest single poll in the waiting loops, and so roughly how long an idle thread takes to
// notice a stop.
constexpr int kPollMs = 50;

std::string Trim(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start, end - start + 1));
}

// The first match wins, whatever its case. A missing header and an empty one both give an empty
// string.
std::string HeaderOf(const RawRequest& request, const char* name) {
  for (const auto& [key, value] : request.headers) {
    if (strcasecmp(key.c_str(), name) == 0) return value;
  }
  return {};
}

// The request line and headers; nullopt when they are not HTTP/1.x.
std::optional<RawRequest> ParseHead(std::string_view head) {
  RawRequest request;
  std::size_t lineEnd = head.find("\r\n");
  std::string_view line = head.substr(0, lineEnd);
  // The first and last spaces delimit the target, so a target may itself contain spaces. In "GET
  // /a HTTP/1.1" they are at 3 and 6, which leaves "/a". Equal positions mean a single space, and
  // the line is refused.
  std::size_t space1 = line.find(' '), space2 = line.rfind(' ');
  if (space1 == std::string_view::npos || space2 == space1 || !line.substr(space2 + 1).starts_with("HTTP/1.")) {
    return std::nullopt;
  }
  request.method = std::string(line.substr(0, space1));
  request.target = std::string(line.substr(space1 + 1, space2 - space1 - 1));
  // The caller cuts the head off before its blank line, so the last header has no line break after
  // it; finding none ends the loop once that header is stored.
  while (lineEnd != std::string_view::npos) {
    std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    std::string_view header =
        head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    if (header.empty()) continue;
    std::size_t colon = header.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(std::string(header.substr(0, colon)), Trim(header.substr(colon + 1)));
  }
  return request;
}

}  // namespace

bool RawConnection::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_) return false;
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a vanished peer an
    // error return instead of a SIGPIPE.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RawConnection::InputWaiting() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// Input is read and thrown away because the peer's close shows up as a zero-length read only after
// the bytes before it are consumed.
void RawConnection::Hold(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char sink[4096];
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, kPollMs);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0) {
      ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;  // the peer gave up
    }
  }
}

// Sleeps in slices, using poll without descriptors: 120 ms goes as about 50, 50 and 20. Unlike
// Hold it reads nothing, so the peer's input stays queued for later.
void RawConnection::Pause(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    ::poll(nullptr, 0, static_cast<int>(std::min<long>(left.count(), kPollMs)));
  }
}

// Stop comes first because the connection threads still use this object's handler and flag.
RawListener::~RawListener() {
  Stop();
  if (listenFd_ >= 0) ::close(listenFd_);
}

void RawListener::Bind(const std::string& address, int port) {
  const std::string where = address + ":" + std::to_string(port);
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  // Both pointers view the same zeroed storage, and length records which form was filled in. Host
  // names are not resolved, so "localhost" ends in the exception.
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v6;
  } else {
    throw std::runtime_error("cannot listen on " + where + ": not an IP address");
  }
  listenFd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Has to be set before bind to have effect; it lets a restarted process take the port while old
  // connections linger in TIME_WAIT.
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // When this throws, an opened descriptor stays in listenFd_ for the destructor to close.
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(listenFd_, SOMAXCONN) != 0) {
    throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(errno));
  }
}

void RawListener::Run() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Without this, small successive writes could be held back and merged, while handlers rely on
    // separate writes leaving promptly.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Must run before the lock below is taken, since it locks the same non-recursive mutex.
    JoinFinished();
    // Shared by the thread and its list entry, so the flag lives as long as either needs it. It is
    // set after Serve has closed the socket.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(threadsMutex_);
    threads_.push_back({std::thread([this, fd, finished] {
                          Serve(fd);
                          *finished = true;
                        }),
                        finished});
  }
}

void RawListener::JoinFinished() {
  std::list<ConnectionThread> done;
  {
    std::lock_guard lock(threadsMutex_);
    for (auto it = threads_.begin(); it != threads_.end();) {
      // Taken before the splice, which moves the node into the other list and would lead the
      // iterator there.
      auto next = std::next(it);
      if (*it->finished) done.splice(done.end(), threads_, it);
      it = next;
    }
  }
  // Joined outside the lock; these threads have already set their flag, so the wait is brief.
  for (auto& connection : done) connection.thread.join();
}

void RawListener::Stop() {
  stopping_ = true;
  std::list<ConnectionThread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    // Swapping gives each caller its own list, so repeated calls never join a thread twice, and
    // the joins run without the lock.
    threads.swap(threads_);
  }
  for (auto& connection : threads) {
    if (connection.thread.joinable()) connection.thread.join();
  }
}

void RawListener::Serve(int fd) {
  RawConnection connection(fd, stopping_);
  std::string received;
  // The buffer outlives each request, so early bytes of the next one are kept. TakeKeepOpen clears
  // the flag, so a handler must ask again for every request.
  while (ServeOne(fd, connection, received) && connection.TakeKeepOpen()) {}
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

bool RawListener::ServeOne(int fd, RawConnection& connection, std::string& received) {
  char buffer[16384];
  std::size_t headEnd;
  // The buffer is searched before the socket is read, so a request that arrived whole with the
  // previous one is served at once.
  while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
    if (received.size() > kMaxHead || stopping_) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  std::optional<RawRequest> request = ParseHead(std::string_view(received).substr(0, headEnd));
  if (!request) {
    connection.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return false;
  }
  std::size_t bodyLength = 0;
  try {
    std::string declared = HeaderOf(*request, "Content-Length");
    bodyLength = declared.empty() ? 0 : std::stoul(declared);
  } catch (const std::exception&) {
    // A length that is not a number, or too big for unsigned long, is set just past the limit to
    // take the 413 branch below.
    bodyLength = kMaxBody + 1;
  }
  if (bodyLength > kMaxBody) {
    connection.Write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return false;
  }
  // Sent only after the size check, so a client that waits for this go-ahead does not upload a
  // body that is refused.
  if (strcasecmp(HeaderOf(*request, "Expect").c_str(), "100-continue") == 0)
    connection.Write("HTTP/1.1 100 Continue\r\n\r\n");
  received.erase(0, headEnd + 4);
  while (received.size() < bodyLength && !stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  // With 10 bytes declared and 14 received, 10 become the body and 4 stay in the buffer.
  request->body = received.substr(0, std::min(received.size(), bodyLength));
  received.erase(0, request->body.size());  // what is left belongs to the next request
  try {
    handler_(*request, connection);
  } catch (const std::exception&) {
    // An exception leaving a thread's function would terminate the whole process, so it ends here
    // as a 500 and a closed connection.
    connection.Write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return false;
  }
  return true;
}

}  // namespace zt::emulator

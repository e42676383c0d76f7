// A plain HTTP/1.1 port written by hand rather than by the server library, so that an answer can
// break the protocol's manners on purpose: any reason phrase, a status line and then silence, no
// answer at all, a body far larger than memory. One request per connection ("Connection: close"),
// unless a handler keeps it open for the next.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zt::emulator {

struct RawRequest {
  std::string method;
  std::string target;  // as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The accepted connection a handler answers on.
class RawConnection {
 public:
  RawConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  // Writes everything; false once the peer is gone or the listener stops.
  bool Write(std::string_view bytes);
  // Keeps the connection open without a word until the peer closes it, the listener stops, or
  // the limit passes (so a forgotten stall cannot pin a thread for ever).
  void Hold(std::chrono::milliseconds limit);
  // Sleeps, but returns early when the listener stops.
  void Pause(std::chrono::milliseconds duration);
  // Whether bytes from the peer are waiting to be read (the next request, on a kept connection).
  bool InputWaiting() const;
  // Serves the connection's next request after this one instead of closing it.
  void KeepOpen() { keepOpen_ = true; }
  // Whether the handler asked to keep it; clears the request.
  bool TakeKeepOpen() { return std::exchange(keepOpen_, false); }

 private:
  int fd_;
  bool keepOpen_ = false;
  const std::atomic<bool>& stopping_;
};

class RawListener {
 public:
  using Handler = std::function<void(const RawRequest&, RawConnection&)>;

  explicit RawListener(Handler handler) : handler_(std::move(handler)) {}
  ~RawListener();
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  // Throws std::runtime_error naming the address and port that could not be bound.
  void Bind(const std::string& address, int port);
  // Accepts until Stop; blocks.
  void Run();
  // Ends Run and every connection still open, and waits for their threads.
  void Stop();

 private:
  void Serve(int fd);
  // Reads one request from `received` and the socket, and hands it to the handler; false when the
  // connection is to be closed. What arrived beyond the request stays in `received`.
  bool ServeOne(int fd, RawConnection& connection, std::string& received);

  Handler handler_;
  int listenFd_ = -1;
  std::atomic<bool> stopping_{false};
  // A connection's thread, and whether it has finished, so Run can join it before the next accept
  // instead of keeping one thread object per past connection for the listener's life.
  struct ConnectionThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void JoinFinished();

  std::mutex threadsMutex_;
  std::list<ConnectionThread> threads_;
};

}  // namespace zt::emulator

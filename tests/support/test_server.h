// Local HTTP and HTTPS servers on 127.0.0.1 with an ephemeral port, for transport and client tests.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/test_pki.h"

namespace zt::testing {

// Runs an httplib server (plain or TLS) on its own thread until destroyed.
class LocalServer {
 public:
  using Setup = std::function<void(httplib::Server&)>;

  explicit LocalServer(std::unique_ptr<httplib::Server> server, const Setup& setup) : server_(std::move(server)) {
    setup(*server_);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    server_->stop();
    EndKeptConnections();
    thread_.join();
  }

  static std::unique_ptr<LocalServer> Plain(const Setup& setup) {
    return std::make_unique<LocalServer>(std::make_unique<httplib::Server>(), setup);
  }
  // TLS with the given server certificate; with `clientCa`, client certificates signed by it
  // are required.
  static std::unique_ptr<LocalServer> Tls(const TestCa::Issued& serverCert, X509* clientCa, const Setup& setup) {
    X509_STORE* store = nullptr;
    if (clientCa != nullptr) {
      store = X509_STORE_new();
      X509_STORE_add_cert(store, clientCa);
    }
    auto server = std::make_unique<httplib::SSLServer>(serverCert.cert.get(), serverCert.key.get(), store);
    return std::make_unique<LocalServer>(std::move(server), setup);
  }

  int Port() const { return port_; }
  std::string Url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // The transport keeps its connections until its thread ends, and the server's end waits for its
  // workers, each of which waits on its kept connection for the client's next request until the
  // keep-alive time runs out. Shutting the server's side of each connection down wakes its worker
  // at once: it reads the end of the stream and closes the connection. The server does not hand
  // out its sockets, so they are found among the process's descriptors: the connected sockets
  // whose own address is this server's (its listening socket is closed by now, and no client
  // socket of this process is bound to a port a server listened on).
  void EndKeptConnections() const {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      const int descriptor = std::stoi(entry.path().filename().string());
      sockaddr_in own{};
      sockaddr_in peer{};
      socklen_t length = sizeof own;
      if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&own), &length) != 0 || own.sin_family != AF_INET ||
          ntohs(own.sin_port) != port_) {
        continue;
      }
      length = sizeof peer;
      if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0) shutdown(descriptor, SHUT_RDWR);
    }
  }

  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

inline sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// A socket listening on 127.0.0.1 at a port the system picks (set in `port`).
inline int ListenOnLoopback(int backlog, int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, backlog) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no listening socket on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return listener;
}

// Accepts one connection, records the raw request bytes (head and a Content-Length body) and
// answers with a fixed response. Shows exactly what went over the wire.
class RawCaptureServer {
 public:
  explicit RawCaptureServer(std::string response) : response_(std::move(response)) {
    listener_ = ListenOnLoopback(1, port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawCaptureServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Valid once the client has its answer.
  const std::string& Received() const { return received_; }

 private:
  void Serve() {
    int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    char buffer[4096];
    while (true) {
      auto headEnd = received_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        size_t bodyLength = 0;
        auto at = received_.find("Content-Length: ");
        if (at != std::string::npos && at < headEnd) bodyLength = std::stoul(received_.substr(at + 16));
        if (received_.size() >= headEnd + 4 + bodyLength) break;
      }
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.append(buffer, static_cast<size_t>(n));
    }
    send(connection, response_.data(), response_.size(), MSG_NOSIGNAL);
    close(connection);
  }

  std::string response_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string received_;
};

// Accepts connections and never says a word: the server that hangs a client with no time limit.
// With `acceptNothing`, it does not even accept, and once its one-place queue is taken (by the
// constructor's own connection) new connections are never set up either.
class SilentServer {
 public:
  explicit SilentServer(bool acceptNothing = false) {
    listener_ = ListenOnLoopback(acceptNothing ? 0 : 16, port_);
    if (acceptNothing) {
      const sockaddr_in address = LoopbackAddress(port_);
      for (int& filler : fillers_) {
        filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
          throw std::runtime_error("SilentServer: connect failed");
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return;
    }
    thread_ = std::thread([this] {
      while (true) {
        int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        std::lock_guard lock(mutex_);
        held_.push_back(connection);
      }
    });
  }
  ~SilentServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
    for (int connection : held_) close(connection);
    for (int filler : fillers_) {
      if (filler >= 0) close(filler);
    }
  }
  std::string Url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  int fillers_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<int> held_;
};

}  // namespace zt::testing

// Local HTTP and HTTPS servers on 127.0.0.1 with an ephemeral port, for transport and client tests.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/test_pki.h"
#include "support/test_sockets.h"

namespace zt::test {

#ifdef _WIN32
// The sockets the HTTP servers of this program accepted; see LocalServer::EndKeptConnections.
class AcceptedSockets {
 public:
  static Socket Accept(Socket listener, sockaddr* address, int* length) {
    const Socket accepted = ::accept(listener, address, length);
    if (accepted != INVALID_SOCKET) {
      std::lock_guard lock(mutex_);
      sockets_.push_back(accepted);
    }
    return accepted;
  }
  // Takes out the sockets `keep` refuses; a socket since closed (its number perhaps reused) is
  // handed over too, for `keep` to tell apart.
  static std::vector<Socket> Take(const std::function<bool(Socket)>& keep) {
    std::lock_guard lock(mutex_);
    std::vector<Socket> taken;
    std::erase_if(sockets_, [&](Socket socket) {
      if (keep(socket)) return false;
      taken.push_back(socket);
      return true;
    });
    return taken;
  }

 private:
  static inline std::mutex mutex_;
  static inline std::vector<Socket> sockets_;
};
#endif

}  // namespace zt::test

#ifdef _WIN32
// The server library is compiled into the Windows tests from its header, and its one call that
// accepts a connection goes through the record above. The Linux tests link Debian's compiled
// library and find the sockets among the process's descriptors instead.
#define accept ::zt::test::AcceptedSockets::Accept
#include <httplib.h>
#undef accept
#else
#include <httplib.h>
#endif

namespace zt::test {

// Runs an httplib server (plain or TLS) on its own thread until destroyed.
class LocalServer {
 public:
  using Setup = std::function<void(httplib::Server&)>;

  explicit LocalServer(std::unique_ptr<httplib::Server> server, const Setup& setup) : server_(std::move(server)) {
    setup(*server_);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] {
      server_->listen_after_bind();
      serving_ = false;
    });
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
  // keep-alive time runs out: each worker is woken at once instead. Its sockets are the connected
  // ones whose own address is this server's (its listening socket is closed by now, and no client
  // socket of this process is bound to a port a server listened on).
#ifdef _WIN32
  // The server does not hand out its sockets, and Windows lists no handles of a process as
  // /proc/self/fd does: they come from the record of accepted sockets. A socket closed since is
  // dropped from it; a number that names another socket by now is told apart by its port.
  // Shutting a socket down does not wake a worker waiting on it here (Wine's select sees nothing),
  // but cancelling its wait does: the wait fails and the worker closes the connection. The worker
  // waits in short turns, so the cancel is repeated until the server has ended, through a handle of
  // our own onto each socket, whose number nothing else can take over meanwhile; closing those
  // last ends the connections for the client too.
  void EndKeptConnections() const {
    const auto others = [this](Socket socket) { return LocalPort(socket) != -1 && LocalPort(socket) != port_; };
    std::vector<HANDLE> own;
    for (Socket socket : AcceptedSockets::Take(others)) {
      HANDLE copy = nullptr;
      if (LocalPort(socket) == port_ && HasPeer(socket) &&
          DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(socket), GetCurrentProcess(), &copy, 0, FALSE,
                          DUPLICATE_SAME_ACCESS)) {
        own.push_back(copy);
      }
    }
    while (serving_) {
      for (HANDLE copy : own) CancelIoEx(copy, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (HANDLE copy : own) CloseSocket(reinterpret_cast<Socket>(copy));
  }
#else
  // The server does not hand out its sockets, so they are found among the process's descriptors.
  // Shutting the server's side of each connection down wakes its worker at once: it reads the end
  // of the stream and closes the connection.
  void EndKeptConnections() const {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      const Socket descriptor = std::stoi(entry.path().filename().string());
      if (LocalPort(descriptor) == port_ && HasPeer(descriptor)) shutdown(descriptor, kShutBoth);
    }
  }
#endif

  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::atomic<bool> serving_ = true;
  std::thread thread_;
};

// Accepts one connection, records the raw request bytes (head and a Content-Length body) and
// answers with a fixed response. Shows exactly what went over the wire.
class RawCaptureServer {
 public:
  explicit RawCaptureServer(std::string response) : response_(std::move(response)) {
    listener_ = ListenOnLoopback(1, port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawCaptureServer() {
    shutdown(listener_, kShutBoth);
    CloseSocket(listener_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Valid once the client has its answer.
  const std::string& Received() const { return received_; }

 private:
  void Serve() {
    const Socket connection = accept(listener_, nullptr, nullptr);
    if (connection == kNoSocket) return;
    char buffer[4096];
    while (true) {
      auto headEnd = received_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        size_t bodyLength = 0;
        auto at = received_.find("Content-Length: ");
        if (at != std::string::npos && at < headEnd) bodyLength = std::stoul(received_.substr(at + 16));
        if (received_.size() >= headEnd + 4 + bodyLength) break;
      }
      const auto n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.append(buffer, static_cast<size_t>(n));
    }
    send(connection, response_.data(), static_cast<int>(response_.size()), kSendFlags);
    CloseSocket(connection);
  }

  std::string response_;
  Socket listener_ = kNoSocket;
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
      for (Socket& filler : fillers_) filler = ConnectWithoutWaiting(LoopbackAddress(port_));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return;
    }
    thread_ = std::thread([this] {
      while (true) {
        const Socket connection = accept(listener_, nullptr, nullptr);
        if (connection == kNoSocket) return;
        std::lock_guard lock(mutex_);
        held_.push_back(connection);
      }
    });
  }
  ~SilentServer() {
    shutdown(listener_, kShutBoth);
    CloseSocket(listener_);
    if (thread_.joinable()) thread_.join();
    for (Socket connection : held_) CloseSocket(connection);
    for (Socket filler : fillers_) {
      if (filler != kNoSocket) CloseSocket(filler);
    }
  }
  std::string Url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  Socket listener_ = kNoSocket;
  int port_ = 0;
  Socket fillers_[2] = {kNoSocket, kNoSocket};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Socket> held_;
};

}  // namespace zt::test

// The easy handles a thread keeps between its requests, with the connections they opened.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "net/curl_api.h"
#include "net/key_pair.h"
#include "net/openssl_api.h"

namespace zt::net {

// The handle a request goes out on, and the sockets of its connections (see KeptHandles).
struct KeptHandle {
  ossl::X509Store* trust = nullptr;
  std::shared_ptr<const KeyPair> identity;
  CURL* curl = nullptr;
  std::vector<curl_socket_t> sockets;  // the open sockets of its connections
  std::size_t made = 0;                // how many sockets it has made
};

// libcurl reports each socket it makes and hands each one back for closing; that is how a handle
// knows the sockets of its connections. Set as the socket option and close socket callbacks, each
// with the KeptHandle as its data.
int OnSocketMade(void* user, curl_socket_t socket, curlsocktype purpose);
int OnSocketClosing(void* user, curl_socket_t socket);

// Whether anything arrived, unread, on one of the handle's sockets.
bool AnySocketHeard(const KeptHandle& kept);

// An easy handle a thread keeps for the whole run, with the connections it opened and their TLS
// sessions: the next request of the thread to the same origin goes out on the open connection (one
// round trip instead of a TCP and a TLS handshake more). libcurl picks a kept connection by scheme,
// host, port, proxy and its own TLS options only; the trust store and client certificate it never
// sees (they are handed to each new connection's context), so each combination of them has
// handles of its own: a connection verified against other roots, or that presented another
// certificate (or none), is never used for a request that asks for different ones. Tokens travel
// in each request's headers, and a connection is only reused for its own origin.
//
// An answer belongs to the request sent before it arrived. A peer that writes to a kept connection
// while no request is outstanding (a second answer to the last request, a "408 Request Timeout"
// to an idle connection) would have those bytes read as the answer to the next request, so such a
// connection is never used again: before each request the handle's sockets are looked at, and when
// anything arrived on one, the handle is dropped with all its connections and a fresh one made.
// libcurl itself only drops a kept connection whose peer has closed it.
class KeptHandles {
 public:
  KeptHandles() = default;
  KeptHandles(const KeptHandles&) = delete;
  KeptHandles& operator=(const KeptHandles&) = delete;
  // At the thread's end: closes the kept connections. No exchange is sending then, so the TLS
  // messages of the closing call back into nothing.
  ~KeptHandles();

  // The thread's handle for this trust store and key pair, made on first use, or made afresh when
  // a peer wrote to one of its connections while it was idle; null when libcurl cannot make one.
  KeptHandle* For(const CurlApi& api, ossl::X509Store* trust, const std::shared_ptr<const KeyPair>& identity);

 private:
  const CurlApi* api_ = nullptr;
  std::vector<std::unique_ptr<KeptHandle>> handles_;  // stable addresses: the socket callbacks hold them
};

// The calling thread's handles, kept until it ends.
KeptHandles& ThreadKeptHandles();

}  // namespace zt::net

/*
 * Keeps curl easy handles between requests, one for each trust store and key pair, and records
 * which sockets each has open. The socket callbacks maintain that list, For reads it to choose
 * between reuse and replacement, and the destructor frees the handles through the function table
 * that For stored.
 */
#include "net/kept_handles.h"

#include <algorithm>
#include <exception>

#include "net/callback_fault.h"
#include "platform/kept_socket.h"

namespace zt::net {

int OnSocketMade(void* user, curl_socket_t socket, curlsocktype) {
  try {
    auto& kept = *static_cast<KeptHandle*>(user);
    kept.sockets.push_back(socket);
    ++kept.made;
    return CURL_SOCKOPT_OK;
  } catch (...) {
    // An exception must not unwind through libcurl's C frames, so it is parked and the error code
    // makes libcurl give up the connection.
    ParkCallbackFault(std::current_exception());
    return CURL_SOCKOPT_ERROR;
  }
}

int OnSocketClosing(void* user, curl_socket_t socket) {
  std::erase(static_cast<KeptHandle*>(user)->sockets, socket);
  return platform::CloseSocket(static_cast<platform::SocketId>(socket)) ? 0 : 1;
}

bool AnySocketHeard(const KeptHandle& kept) {
  return std::any_of(kept.sockets.begin(), kept.sockets.end(), [](curl_socket_t socket) {
    return platform::SomethingArrived(static_cast<platform::SocketId>(socket));
  });
}

KeptHandles::~KeptHandles() {
  for (auto& kept : handles_) api_->easyCleanup(kept->curl);
}

KeptHandle* KeptHandles::For(const CurlApi& api, ossl::X509Store* trust,
                             const std::shared_ptr<const KeyPair>& identity) {
  for (auto& kept : handles_) {
    // Both are compared by address: an equal certificate in another KeyPair object gets its own
    // handle.
    if (kept->trust != trust || kept->identity != identity) continue;
    if (!AnySocketHeard(*kept)) return kept.get();
    // Made before the old handle is freed, so on failure the entry still holds a valid one for the
    // destructor.
    CURL* fresh = api.easyInit();
    if (fresh == nullptr) return nullptr;
    api.easyCleanup(kept->curl);  // closes its connections, no exchange sending (see above)
    kept->curl = fresh;
    kept->sockets.clear();
    return kept.get();
  }
  CURL* curl = api.easyInit();
  if (curl == nullptr) return nullptr;
  api_ = &api;
  handles_.push_back(std::make_unique<KeptHandle>(KeptHandle{trust, identity, curl, {}}));
  return handles_.back().get();
}

KeptHandles& ThreadKeptHandles() {
  thread_local KeptHandles handles;
  return handles;
}

}  // namespace zt::net

#include "peer.h"

#include "certificate_authority.h"

#include <openssl/ssl.h>

namespace zt::emulator {

Peer PeerOf(const httplib::Request& request, bool tls) {
  Peer peer;
  peer.tls = tls;
  if (!tls || request.ssl == nullptr) return peer;
  X509* cert = SSL_get0_peer_certificate(request.ssl);
  if (cert == nullptr) return peer;
  peer.certificate = true;
  // The handshake lets any certificate through; whether it chains to our authority is decided here,
  // so that a foreign certificate gets a 401 answer rather than a broken connection.
  peer.verified = SSL_get_verify_result(request.ssl) == X509_V_OK;
  peer.user = SubjectField(cert, NID_commonName);
  peer.space = SubjectField(cert, NID_organizationalUnitName);
  return peer;
}

std::vector<std::pair<std::string, std::string>> SentHeaders(const httplib::Request& request) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& [name, value] : request.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    headers.emplace_back(name, value);
  }
  return headers;
}

}  // namespace zt::emulator

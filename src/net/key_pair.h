// A client certificate and its private key, read and checked before they are used in a TLS
// handshake.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "net/openssl_api.h"

namespace zt::net {

// The parsed pair; the objects are shared by every connection that presents them.
class KeyPair {
 public:
  KeyPair(const OpenSslApi& api, ossl::X509* certificate, ossl::EvpPkey* key)
      : api_(api), certificate_(certificate), key_(key) {}
  ~KeyPair();
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;

  ossl::X509* certificate() const { return certificate_; }
  ossl::EvpPkey* key() const { return key_; }

 private:
  const OpenSslApi& api_;
  ossl::X509* certificate_;
  ossl::EvpPkey* key_;
};

// Loads the certificate (first CERTIFICATE block) and the private key from PEM files and checks
// that the key belongs to the certificate. The parsed pair is kept for the process, so a command
// that sends many requests parses the files once; files whose text changed since are parsed again.
Result<std::shared_ptr<const KeyPair>> LoadKeyPair(const std::string& certFile, const std::string& keyFile);

// The same check, for callers that only need to know the pair is usable.
Result<void> CheckKeyPair(const std::string& certFile, const std::string& keyFile);

}  // namespace zt::net

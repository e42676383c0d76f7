// A client certificate and its private key, read and checked before they are used in a TLS
// handshake.
#pragma once

#include <cstddef>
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

  ossl::X509* Certificate() const { return certificate_; }
  ossl::EvpPkey* Key() const { return key_; }

 private:
  const OpenSslApi& api_;
  ossl::X509* certificate_;
  ossl::EvpPkey* key_;
};

// Certificate and key files are small: a file past this size, or one that is not a regular file
// (a FIFO, a device), is refused rather than read.
inline constexpr std::size_t kMaxCertificateFileBytes = std::size_t{1} << 20;

// Loads the certificate (first CERTIFICATE block) and the private key from PEM files and checks
// that the key belongs to the certificate. The parsed pair is kept for the process, so a command
// that sends many requests parses the files once; files whose text changed since are parsed again.
Result<std::shared_ptr<const KeyPair>> LoadKeyPair(const std::string& certFile, const std::string& keyFile);

// The same check, for callers that only need to know the pair is usable.
Result<void> CheckKeyPair(const std::string& certFile, const std::string& keyFile);

// Whether a certificate set in PEM text can work before it is stored: each text within
// kMaxCertificateFileBytes, the CA text holds a certificate, the client certificate parses and the
// private key parses and belongs to it. The error says which part failed.
Result<void> CheckCertificateSet(const std::string& caPem, const std::string& certPem, const std::string& keyPem);

}  // namespace zt::net

// What a connection's TLS context receives: the shared trust store and the client's key pair.
#pragma once

#include <memory>
#include <optional>

#include "base/error.h"
#include "net/http_transport.h"
#include "net/key_pair.h"
#include "net/openssl_api.h"

namespace zt::net {

// The material of one request. Prepared before an https request is sent, so a broken setup is
// reported as such.
class TlsMaterial {
 public:
  explicit TlsMaterial(const HttpRequest& request) : request_(request) {}

  Result<void> Prepare();

  // Hands the material to a new connection's context; false when it cannot be used.
  bool ApplyTo(ossl::SslCtx* ctx);

  const OpenSslApi* Api() const { return api_; }
  // What a connection made with this material is known by: the trust store and the key pair,
  // both shared objects that stay the same while their files do. None before Prepare.
  ossl::X509Store* Trust() const { return trust_; }
  const std::shared_ptr<const KeyPair>& Identity() const { return identity_; }

  // Whether preparing succeeded (or has not been tried).
  Result<void> Prepared() const { return prepared_ ? *prepared_ : Result<void>(); }

 private:
  Result<void> Load();

  const HttpRequest& request_;
  std::optional<Result<void>> prepared_;
  const OpenSslApi* api_ = nullptr;
  ossl::X509Store* trust_ = nullptr;
  std::shared_ptr<const KeyPair> identity_;  // none: no client certificate
};

}  // namespace zt::net

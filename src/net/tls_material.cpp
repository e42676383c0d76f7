/*
 * Loads a request's trust store and optional client key pair once, then installs them in each
 * connection's TLS context. ApplyTo runs Prepare itself, and Prepare keeps Load's outcome, so a
 * failure is repeated and not retried.
 */
#include "net/tls_material.h"

#include <string>

#include "net/trust_roots.h"

namespace zt::net {

Result<void> TlsMaterial::Prepare() {
  if (prepared_) return *prepared_;
  prepared_ = Load();
  return *prepared_;
}

bool TlsMaterial::ApplyTo(ossl::SslCtx* ctx) {
  if (!Prepare()) return false;
  api_->ctxSet1CertStore(ctx, trust_);
  // The certificate goes first so that OpenSSL can compare the key with it.
  if (identity_ && (api_->ctxUseCertificate(ctx, identity_->Certificate()) != 1 ||
                    api_->ctxUsePrivateKey(ctx, identity_->Key()) != 1)) {
    api_->clearErrors();
    return false;
  }
  return true;
}

Result<void> TlsMaterial::Load() {
  auto api = LoadOpenSsl();
  if (!api) return std::unexpected(api.error());
  api_ = *api;
  auto trust = SharedTrustStore(request_.extraCaFile);
  if (!trust) return std::unexpected(trust.error());
  trust_ = *trust;
  if (!request_.clientCertFile.empty()) {
    // Without a key file, the certificate file must hold both.
    const std::string& keyFile = request_.clientKeyFile.empty() ? request_.clientCertFile : request_.clientKeyFile;
    auto pair = LoadKeyPair(request_.clientCertFile, keyFile);
    if (!pair) return std::unexpected(pair.error());
    identity_ = *pair;
  }
  return {};
}

}  // namespace zt::net

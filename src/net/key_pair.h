// Checks a client certificate and its private key before they are used in a TLS handshake.
#pragma once

#include <string>

#include "sdk/common/error.h"

namespace zt::net {

inline constexpr const char* kCryptoLibraryName = "libcrypto.so.3";

// Loads the certificate (first CERTIFICATE block) and the private key from PEM files and checks
// that the key belongs to the certificate. Uses the system's libcrypto, opened on first use.
Result<void> CheckKeyPair(const std::string& certFile, const std::string& keyFile);

}  // namespace zt::net

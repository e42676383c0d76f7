// Which certificate authorities verify a server. The platform's roots are found the way Go
// programs find them on Linux, so users keep the same SSL_CERT_FILE / SSL_CERT_DIR overrides:
// SSL_CERT_FILE replaces the default bundle, SSL_CERT_DIR (a colon-separated list) replaces the
// default folders. An extra CA file is trusted in addition to those roots, never instead of them.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "net/openssl_api.h"

namespace zt::net {

// Where the roots come from.
struct TrustSources {
  // PEM files read whole, the first time a chain needs a certificate the store lacks: the bundle,
  // and the files of folders that carry no hashed names.
  std::vector<std::string> pemFiles;
  // Folders with OpenSSL's hashed names: a certificate is read only when a chain needs it, so a
  // large folder costs nothing up front.
  std::vector<std::string> hashedDirs;
};

// Reads the environment and lists the folders (no certificate is read here).
TrustSources FindPlatformRoots();

// The store that verifies servers: the platform's roots plus `extraCaFile` (may be empty). It is
// built once per process for the same environment and extra file (parsing a system bundle is the
// dearest step of a request) and shared by every connection; it is never freed. An extra CA file
// that cannot be read or holds no certificate is an error: silently trusting less than asked
// would hide a broken setup.
Result<ossl::X509Store*> SharedTrustStore(const std::string& extraCaFile);

}  // namespace zt::net

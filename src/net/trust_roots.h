// Which certificate authorities verify a server. The platform's roots are found the way Go
// programs find them on Linux, so users keep the same SSL_CERT_FILE / SSL_CERT_DIR overrides:
// SSL_CERT_FILE replaces the default bundle, SSL_CERT_DIR (a colon-separated list) replaces the
// default folders. An extra CA file is trusted in addition to those roots, never instead of them.
#pragma once

#include <optional>
#include <string>

#include "sdk/common/error.h"

namespace zt::net {

struct TrustRoots {
  // Either a bundle file libcurl reads itself, or PEM text gathered here (needed whenever
  // certificates from several places must be combined). At most one of them is set.
  std::string bundle_file;
  std::optional<std::string> bundle_pem;
  // Hashed certificate folders for OpenSSL's lookup, colon-separated; empty: none.
  std::string hashed_dirs;
};

// Reads the environment and the file system; `extra_ca_file` may be empty. An extra CA file that
// cannot be read is an error: silently trusting less than asked would hide a broken setup.
Result<TrustRoots> ResolveTrustRoots(const std::string& extra_ca_file);

}  // namespace zt::net

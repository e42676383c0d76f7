/*
 * Supplies the fixed Linux locations of trusted certificates, without checking that they exist,
 * and an empty store text.
 */
#include "net/system_roots.h"

namespace zt::net {

namespace {

// The places Go looks on Linux, in its order.
constexpr const char* kDefaultBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/tls/cacert.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};
constexpr const char* kDefaultDirs[] = {"/etc/ssl/certs", "/etc/pki/tls/certs"};

}  // namespace

// The spans view constant arrays of static lifetime, so callers may keep them without copying.
std::span<const char* const> DefaultBundles() { return kDefaultBundles; }
std::span<const char* const> DefaultFolders() { return kDefaultDirs; }
char FolderListSeparator() { return ':'; }
std::string SystemStorePem() { return {}; }

}  // namespace zt::net

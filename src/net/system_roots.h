// Where the system keeps the certificate authorities it trusts, by platform.
#pragma once

#include <span>
#include <string>

namespace zt::net {

// Bundle files, tried in this order (the first that exists is read), and hashed folders.
std::span<const char* const> DefaultBundles();
std::span<const char* const> DefaultFolders();

// What separates the folders of SSL_CERT_DIR: ':' as in PATH, ';' on Windows (where ':' follows
// a drive letter).
char FolderListSeparator();

// The certificates of the system's own store as PEM text (Windows: the trusted roots of the
// user and the machine); empty where the system keeps them in files only.
std::string SystemStorePem();

}  // namespace zt::net

#include <windows.h>

// After windows.h, which it needs.
#include <wincrypt.h>

#include "net/system_roots.h"

namespace zt::net {

// Windows keeps its roots in its certificate store, not in files: a path such as /etc/ssl would
// name a folder below the current drive's root, which any local user may create.
std::span<const char* const> DefaultBundles() { return {}; }
std::span<const char* const> DefaultFolders() { return {}; }
char FolderListSeparator() { return ';'; }

std::string SystemStorePem() {
  HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) return {};
  std::string pem;
  const CERT_CONTEXT* certificate = nullptr;
  while ((certificate = CertEnumCertificatesInStore(store, certificate)) != nullptr) {
    DWORD size = 0;
    if (!CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                              nullptr, &size)) {
      continue;
    }
    std::string text(size, '\0');
    if (CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                             text.data(), &size)) {
      text.resize(size);
      pem += text;
    }
  }
  CertCloseStore(store, 0);
  return pem;
}

}  // namespace zt::net

// The emulator's own certificate authority: it signs the server certificate and every client
// certificate handed out, so that a presented certificate can be told apart from a foreign one.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace zt::emulator {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

struct IssuedCertificate {
  std::string certPem;
  std::string keyPem;  // PKCS#8
};

class CertificateAuthority {
 public:
  // Reuses DIR/ca.pem and DIR/ca-key.pem when both exist, so that client certificates issued by an
  // earlier run stay valid; otherwise creates them (the key file with mode 0600). Throws on failure.
  static CertificateAuthority LoadOrCreate(const std::string& dir);

  IssuedCertificate IssueServer(const std::vector<std::string>& dnsNames,
                                const std::vector<std::string>& ipAddresses) const;
  // The space travels in the subject's OU so that a certificate-authenticated call names its space.
  IssuedCertificate IssueClient(const std::string& user, const std::string& space) const;

  const std::string& CaPem() const { return caPem_; }
  X509* CaCert() const { return caCert_.get(); }

 private:
  CertificateAuthority(KeyPtr key, CertPtr cert, std::string pem);
  IssuedCertificate Issue(const std::string& commonName, const std::string& unit,
                          const std::vector<std::string>& extensions) const;

  KeyPtr caKey_;
  CertPtr caCert_;
  std::string caPem_;
};

// Subject fields of a peer certificate (empty when absent).
std::string SubjectField(X509* cert, int nid);

}  // namespace zt::emulator

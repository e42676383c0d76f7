// Throw-away certificate authorities and certificates for tests, written as PEM files (into a
// test::TempFolder, support/temp_folder.h).
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace zt::test {

// X509_free and EVP_PKEY_free each drop one reference, so an object that OpenSSL still shares
// outlives its smart pointer.
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

inline void WritePem(const std::string& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
}

inline void WritePem(const std::string& path, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  // No cipher and no passphrase are given, so the key is written unencrypted and loads without a
  // prompt.
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

// A certificate authority that signs server and client certificates.
class TestCa {
 public:
  // Self-signed: the issuer is the certificate's own subject, so Fill must set the name first.
  // Signing comes last because the signature covers every field and extension.
  explicit TestCa(const std::string& name) : key_(EVP_EC_gen("P-256")), cert_(X509_new()) {
    Fill(cert_.get(), name, key_.get());
    X509_set_issuer_name(cert_.get(), X509_get_subject_name(cert_.get()));
    AddExtension(cert_.get(), cert_.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert_.get(), cert_.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    X509_sign(cert_.get(), key_.get(), EVP_sha256());
  }

  struct Issued {
    KeyPtr key;
    CertPtr cert;
  };

  // A leaf for `name`; `san` such as "IP:127.0.0.1" for servers, empty for clients. It is valid
  // until `validFor` seconds from now: a negative number makes one that has expired.
  Issued Issue(const std::string& name, const std::string& san, long validFor = 24 * 3600) const {
    Issued issued{KeyPtr(EVP_EC_gen("P-256")), CertPtr(X509_new())};
    Fill(issued.cert.get(), name, issued.key.get());
    // Fill starts validity an hour ago, which could fall after an end in the past. For -7200 the
    // start moves to 10800 seconds ago, keeping the period one hour long.
    if (validFor < 0) X509_gmtime_adj(X509_getm_notBefore(issued.cert.get()), validFor - 3600);
    X509_gmtime_adj(X509_getm_notAfter(issued.cert.get()), validFor);
    X509_set_issuer_name(issued.cert.get(), X509_get_subject_name(cert_.get()));
    if (!san.empty()) AddExtension(cert_.get(), issued.cert.get(), NID_subject_alt_name, san.c_str());
    AddExtension(cert_.get(), issued.cert.get(), NID_ext_key_usage, san.empty() ? "clientAuth" : "serverAuth");
    // Signed with the authority's key, not the leaf's own, so the leaf verifies against Cert().
    X509_sign(issued.cert.get(), key_.get(), EVP_sha256());
    return issued;
  }

  // Still owned by this object; the pointer must not be freed or outlive it.
  X509* Cert() const { return cert_.get(); }

 private:
  static void Fill(X509* cert, const std::string& name, EVP_PKEY* key) {
    // Shared by all authorities of the process, so no two certificates get the same serial number.
    static long serial = 1;
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    // The certificate takes its own reference to the key; the caller's pointer still has to free
    // its own.
    X509_set_pubkey(cert, key);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
  }
  static void AddExtension(X509* issuer, X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores a copy at the end of the list, so the original is freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }

  KeyPtr key_;
  CertPtr cert_;
};

}  // namespace zt::test

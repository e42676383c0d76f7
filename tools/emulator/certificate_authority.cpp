/*
 * Creates and reloads a certificate authority on disk and signs server and client certificates
 * with it through OpenSSL. LoadOrCreate is the way in: it returns an object holding the CA key,
 * certificate and PEM text, and IssueServer and IssueClient then put together a subject and
 * extensions and hand them to Issue. Each certificate gets a fresh key and is signed as the last
 * step, because the signature covers everything set before it. SubjectField is the reading side,
 * taking a name or unit back out of a certificate.
 */
#include "certificate_authority.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zt::emulator {
namespace {

// 94,608,000 seconds, three years of 365 days, for the CA and the issued certificates alike.
constexpr long kValiditySeconds = 3L * 365 * 24 * 3600;

// Adds the earliest error in OpenSSL's queue to the message, or nothing when the queue is empty,
// and throws.
[[noreturn]] void Fail(const std::string& what) {
  unsigned long code = ERR_get_error();
  char reason[256] = "";
  if (code != 0) ERR_error_string_n(code, reason, sizeof reason);
  throw std::runtime_error(what + (code != 0 ? std::string(": ") + reason : std::string()));
}

KeyPtr NewKey() {
  // P-256 keys: quick to generate, understood by libcurl, OpenSSL and the docker client alike.
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) Fail("cannot generate a key");
  return key;
}

std::string ToPem(X509* cert) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) Fail("cannot encode a certificate");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  // The pointer refers to memory owned by the BIO, so the text is copied out before the BIO is
  // freed.
  return std::string(data, static_cast<size_t>(size));
}

// No cipher and no passphrase are given, so the key is written unencrypted.
std::string ToPem(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    Fail("cannot encode a key");
  }
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

void SetRandomSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) Fail("no random bytes");
  // Clearing the top bit leaves 127 random bits and lets the serial fit 16 bytes without a leading
  // zero byte: 0xff becomes 0x7f.
  bytes[0] &= 0x7f;  // positive
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_bin2bn(bytes, sizeof bytes, nullptr), BN_free);
  if (!bn || !BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert))) Fail("cannot set a serial number");
}

void SetSubject(X509_NAME* name, const std::string& commonName, const std::string& unit) {
  auto add = [&](const char* field, const std::string& value) {
    // An empty value adds no entry at all, so the CA has no OU and SubjectField later gives an
    // empty string for it.
    if (value.empty()) return;
    if (!X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                    -1, -1, 0)) {
      Fail(std::string("cannot set ") + field);
    }
  };
  add("O", "zt-emulator");
  add("OU", unit);
  add("CN", commonName);
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Some values are computed from these certificates: "hash" from the subject's public key,
  // "keyid" from the issuer's key identifier. The public key must therefore be set before
  // extensions are added.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) Fail("cannot build extension " + value);
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so the original is still ours to free.
  X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate without names or extensions; the caller adds those and signs.
CertPtr NewCertificate(EVP_PKEY* key) {
  CertPtr cert(X509_new());
  if (!cert) Fail("cannot create a certificate");
  // Versions count from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  SetRandomSerial(cert.get());
  // Starting an hour back keeps the certificate valid for a peer whose clock runs a little behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds);
  X509_set_pubkey(cert.get(), key);
  return cert;
}

// A missing file and an empty one both give an empty string; LoadOrCreate treats either as absent.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes beside the target and renames, so that the target path never shows half-written content.
// The mode is set before the rename, so the file appears under its final name with it.
void WriteFile(const std::string& path, const std::string& content, mode_t mode) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + temporary);
    out << content;
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
  }
  if (chmod(temporary.c_str(), mode) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot store " + path);
  }
}

}  // namespace

CertificateAuthority::CertificateAuthority(KeyPtr key, CertPtr cert, std::string pem)
    : caKey_(std::move(key)), caCert_(std::move(cert)), caPem_(std::move(pem)) {}

CertificateAuthority CertificateAuthority::LoadOrCreate(const std::string& dir) {
  const std::string certPath = dir + "/ca.pem", keyPath = dir + "/ca-key.pem";
  std::string certPem = ReadFile(certPath), keyPem = ReadFile(keyPath);
  if (!certPem.empty() && !keyPem.empty()) {
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())),
                                                      BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())),
                                                     BIO_free);
    CertPtr cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    // Files that do not parse, or a key that does not belong to the certificate, fall through to
    // creation, which replaces both.
    if (cert && key && X509_check_private_key(cert.get(), key.get()) == 1) {
      return CertificateAuthority(std::move(key), std::move(cert), certPem);
    }
  }

  KeyPtr key = NewKey();
  CertPtr cert = NewCertificate(key.get());
  SetSubject(X509_get_subject_name(cert.get()), "zt-emulator CA", "");
  // Issuer and subject are the same, which makes this the self-signed root.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
  AddExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
  // Issue needs this identifier in the CA certificate: its "keyid" extension copies it.
  AddExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) Fail("cannot sign the CA certificate");
  std::string pem = ToPem(cert.get());
  // The key goes first. If the run ends between the two writes, the next one finds no certificate
  // or one that does not match the key, and creates a new pair.
  WriteFile(keyPath, ToPem(key.get()), 0600);
  WriteFile(certPath, pem, 0644);
  return CertificateAuthority(std::move(key), std::move(cert), pem);
}

// Each entry of extensions is "name=value" with an OpenSSL short name, such as
// "extendedKeyUsage=serverAuth".
IssuedCertificate CertificateAuthority::Issue(const std::string& commonName, const std::string& unit,
                                              const std::vector<std::string>& extensions) const {
  KeyPtr key = NewKey();
  CertPtr cert = NewCertificate(key.get());
  SetSubject(X509_get_subject_name(cert.get()), commonName, unit);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert_.get()));
  AddExtension(cert.get(), caCert_.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(cert.get(), caCert_.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AddExtension(cert.get(), caCert_.get(), NID_authority_key_identifier, "keyid");
  for (const std::string& extension : extensions) {
    // Only the first '=' separates, so a value may contain more of them.
    size_t eq = extension.find('=');
    AddExtension(cert.get(), caCert_.get(), OBJ_txt2nid(extension.substr(0, eq).c_str()), extension.substr(eq + 1));
  }
  if (X509_sign(cert.get(), caKey_.get(), EVP_sha256()) == 0) Fail("cannot sign a certificate");
  return {ToPem(cert.get()), ToPem(key.get())};
}

IssuedCertificate CertificateAuthority::IssueServer(const std::vector<std::string>& dnsNames,
                                                    const std::vector<std::string>& ipAddresses) const {
  std::string altNames;
  auto add = [&](std::string_view kind, const std::string& value) {
    if (!altNames.empty()) altNames += ',';
    altNames.append(kind).append(value);
  };
  for (const auto& name : dnsNames) add("DNS:", name);
  for (const auto& ip : ipAddresses) add("IP:", ip);
  std::string commonName = !ipAddresses.empty() ? ipAddresses.front() : dnsNames.front();
  return Issue(commonName, "", {"extendedKeyUsage=serverAuth", "subjectAltName=" + altNames});
}

IssuedCertificate CertificateAuthority::IssueClient(const std::string& user, const std::string& space) const {
  // An empty space leaves the OU out of the subject.
  return Issue(user.empty() ? "zt-user" : user, space, {"extendedKeyUsage=clientAuth"});
}

std::string SubjectField(X509* cert, int nid) {
  if (!cert) return {};
  X509_NAME* name = X509_get_subject_name(cert);
  // Starting at -1 searches from the first entry; if the field occurs more than once, the first
  // one counts.
  int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return {};
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  int length = ASN1_STRING_to_UTF8(&utf8, data);
  if (length < 0) return {};
  std::string value(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
  // The UTF-8 buffer was allocated by OpenSSL and belongs to this function, so it is freed once
  // copied.
  OPENSSL_free(utf8);
  return value;
}

}  // namespace zt::emulator

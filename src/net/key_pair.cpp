#include "net/key_pair.h"

#include <fmt/format.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "net/dynamic_library.h"

namespace zt::net {
namespace {

// Opaque OpenSSL objects: only pointers to them cross this file.
struct Bio;
struct X509;
struct EvpPkey;

struct CryptoApi {
  Bio* (*new_mem_buf)(const void* data, int length);
  int (*bio_free)(Bio* bio);
  X509* (*read_x509)(Bio* bio, X509** out, void* password_cb, void* user);
  void (*x509_free)(X509* certificate);
  EvpPkey* (*read_private_key)(Bio* bio, EvpPkey** out, void* password_cb, void* user);
  void (*pkey_free)(EvpPkey* key);
  EvpPkey* (*x509_public_key)(const X509* certificate);
  int (*pkey_eq)(const EvpPkey* a, const EvpPkey* b);
};

Result<CryptoApi> LoadCrypto() {
  auto library = DynamicLibrary::Open(kCryptoLibraryName);
  if (!library) return std::unexpected(library.error());
  CryptoApi api{};
  bool complete = Resolve(*library, "BIO_new_mem_buf", api.new_mem_buf) &&
                  Resolve(*library, "BIO_free", api.bio_free) &&
                  Resolve(*library, "PEM_read_bio_X509", api.read_x509) &&
                  Resolve(*library, "X509_free", api.x509_free) &&
                  Resolve(*library, "PEM_read_bio_PrivateKey", api.read_private_key) &&
                  Resolve(*library, "EVP_PKEY_free", api.pkey_free) &&
                  Resolve(*library, "X509_get0_pubkey", api.x509_public_key) &&
                  Resolve(*library, "EVP_PKEY_eq", api.pkey_eq);
  if (!complete) return Fail(fmt::format("{} lacks a required function", kCryptoLibraryName), "library_missing");
  return api;
}

Result<const CryptoApi*> Crypto() {
  static std::once_flag once;
  static std::optional<Result<CryptoApi>> loaded;
  std::call_once(once, [] { loaded = LoadCrypto(); });
  if (!*loaded) return std::unexpected(loaded->error());
  return &**loaded;
}

Result<std::string> ReadPem(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(fmt::format("open {}: no such file or not readable", path), "not_exist");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Owns what OpenSSL hands out, so every return path frees it.
template <class T>
struct Owned {
  T* object = nullptr;
  void (*release)(T*) = nullptr;
  ~Owned() {
    if (object != nullptr) release(object);
  }
};

}  // namespace

Result<void> CheckKeyPair(const std::string& certFile, const std::string& keyFile) {
  auto api_result = Crypto();
  if (!api_result) return std::unexpected(api_result.error());
  const CryptoApi& api = **api_result;
  auto cert_pem = ReadPem(certFile);
  if (!cert_pem) return std::unexpected(cert_pem.error());
  auto key_pem = ReadPem(keyFile);
  if (!key_pem) return std::unexpected(key_pem.error());

  auto free_bio = [&api](Bio* bio) { api.bio_free(bio); };
  Owned<X509> certificate{nullptr, api.x509_free};
  {
    Bio* bio = api.new_mem_buf(cert_pem->data(), static_cast<int>(cert_pem->size()));
    if (bio == nullptr) return Fail("tls: out of memory");
    certificate.object = api.read_x509(bio, nullptr, nullptr, nullptr);
    free_bio(bio);
  }
  if (certificate.object == nullptr) return Fail("tls: failed to find any PEM data in certificate input");

  Owned<EvpPkey> key{nullptr, api.pkey_free};
  {
    Bio* bio = api.new_mem_buf(key_pem->data(), static_cast<int>(key_pem->size()));
    if (bio == nullptr) return Fail("tls: out of memory");
    // An empty pass phrase: an encrypted key fails here rather than prompting on the terminal.
    static char no_password[] = "";
    key.object = api.read_private_key(bio, nullptr, nullptr, no_password);
    free_bio(bio);
  }
  if (key.object == nullptr) return Fail("tls: failed to find any PEM data in key input");

  const EvpPkey* public_key = api.x509_public_key(certificate.object);
  if (public_key == nullptr || api.pkey_eq(public_key, key.object) != 1) {
    return Fail("tls: private key does not match public key");
  }
  return {};
}

}  // namespace zt::net

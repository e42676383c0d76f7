#include "net/openssl_api.h"

#include <fmt/format.h>

#include "net/dynamic_library.h"

namespace zt::net {
namespace {

Result<OpenSslApi> Load() {
  auto crypto = DynamicLibrary::Open(kCryptoLibraryName);
  if (!crypto) return std::unexpected(crypto.error());
  auto ssl = DynamicLibrary::Open(kSslLibraryName);
  if (!ssl) return std::unexpected(ssl.error());
  OpenSslApi api{};
  const bool cryptoComplete =
      Resolve(*crypto, "BIO_new_mem_buf", api.new_mem_buf) && Resolve(*crypto, "BIO_free", api.bio_free) &&
      Resolve(*crypto, "PEM_read_bio_X509", api.read_x509) && Resolve(*crypto, "X509_free", api.x509_free) &&
      Resolve(*crypto, "PEM_read_bio_PrivateKey", api.read_private_key) &&
      Resolve(*crypto, "EVP_PKEY_free", api.pkey_free) && Resolve(*crypto, "X509_get0_pubkey", api.x509_public_key) &&
      Resolve(*crypto, "EVP_PKEY_eq", api.pkey_eq) && Resolve(*crypto, "ERR_clear_error", api.clear_errors) &&
      Resolve(*crypto, "X509_check_purpose", api.fill_extension_cache) &&
      Resolve(*crypto, "X509_STORE_new", api.store_new) && Resolve(*crypto, "X509_STORE_free", api.store_free) &&
      Resolve(*crypto, "X509_STORE_load_path", api.store_load_path) &&
      Resolve(*crypto, "X509_STORE_set_flags", api.store_set_flags) &&
      Resolve(*crypto, "X509_STORE_add_cert", api.store_add_cert) &&
      Resolve(*crypto, "X509_STORE_lock", api.store_lock) && Resolve(*crypto, "X509_STORE_unlock", api.store_unlock) &&
      Resolve(*crypto, "X509_STORE_get0_objects", api.store_objects) &&
      Resolve(*crypto, "X509_OBJECT_retrieve_by_subject", api.find_by_subject) &&
      Resolve(*crypto, "X509_OBJECT_get0_X509", api.object_certificate) &&
      Resolve(*crypto, "X509_OBJECT_set1_X509", api.object_set_certificate) &&
      Resolve(*crypto, "X509_LOOKUP_meth_new", api.lookup_method_new) &&
      Resolve(*crypto, "X509_LOOKUP_meth_set_get_by_subject", api.lookup_method_set_get_by_subject) &&
      Resolve(*crypto, "X509_STORE_add_lookup", api.store_add_lookup) &&
      Resolve(*crypto, "X509_LOOKUP_set_method_data", api.lookup_set_data) &&
      Resolve(*crypto, "X509_LOOKUP_get_method_data", api.lookup_data) &&
      Resolve(*crypto, "X509_LOOKUP_get_store", api.lookup_store) &&
      Resolve(*crypto, "CRYPTO_get_ex_new_index", api.get_ex_new_index);
  if (!cryptoComplete) {
    return Fail(fmt::format("{} lacks a required function", kCryptoLibraryName), ErrorKind::kLibraryMissing);
  }
  const bool sslComplete = Resolve(*ssl, "SSL_CTX_set1_cert_store", api.ctx_set1_cert_store) &&
                           Resolve(*ssl, "SSL_CTX_use_certificate", api.ctx_use_certificate) &&
                           Resolve(*ssl, "SSL_CTX_use_PrivateKey", api.ctx_use_private_key) &&
                           Resolve(*ssl, "SSL_CTX_set_ex_data", api.ctx_set_ex_data) &&
                           Resolve(*ssl, "SSL_CTX_get_ex_data", api.ctx_get_ex_data) &&
                           Resolve(*ssl, "SSL_get_SSL_CTX", api.ssl_get_ctx) &&
                           Resolve(*ssl, "SSL_CTX_set_info_callback", api.ctx_set_info_callback);
  if (!sslComplete)
    return Fail(fmt::format("{} lacks a required function", kSslLibraryName), ErrorKind::kLibraryMissing);
  return api;
}

}  // namespace

Result<const OpenSslApi*> LoadOpenSsl() {
  // A static initialiser rather than std::call_once: an exception while loading then unwinds
  // through C++ frames only (never through pthread_once) and the next call tries again.
  static const Result<OpenSslApi> loaded = Load();
  if (!loaded) return std::unexpected(loaded.error());
  return &*loaded;
}

}  // namespace zt::net

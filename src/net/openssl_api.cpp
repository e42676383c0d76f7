/*
 * Builds the table of OpenSSL functions that the rest of the TLS code calls through. Load opens
 * both libraries and looks up each symbol in the one that exports it, and a table leaves it only
 * when complete, so callers need not test single pointers for null. LoadOpenSsl runs Load once,
 * keeps its result, table or error, and hands out a pointer to it.
 */
#include "net/openssl_api.h"

#include <fmt/format.h>

#include "net/dynamic_library.h"

namespace zt::net {
namespace {

Result<OpenSslApi> Load() {
  // libcrypto comes first, so when both libraries are missing the error names this one.
  auto crypto = DynamicLibrary::Open(kCryptoLibraryName);
  if (!crypto) return std::unexpected(crypto.error());
  auto ssl = DynamicLibrary::Open(kSslLibraryName);
  if (!ssl) return std::unexpected(ssl.error());
  OpenSslApi api{};
  // The chain stops at the first name that cannot be resolved, and the pointers after it stay null
  // from the initialisation above. Each name listed is therefore mandatory: a function added here
  // makes loading fail wherever the library lacks it.
  const bool cryptoComplete =
      Resolve(*crypto, "BIO_new_mem_buf", api.newMemBuf) && Resolve(*crypto, "BIO_free", api.bioFree) &&
      Resolve(*crypto, "PEM_read_bio_X509", api.readX509) && Resolve(*crypto, "X509_free", api.x509Free) &&
      Resolve(*crypto, "PEM_read_bio_PrivateKey", api.readPrivateKey) &&
      Resolve(*crypto, "EVP_PKEY_free", api.pkeyFree) && Resolve(*crypto, "X509_get0_pubkey", api.x509PublicKey) &&
      Resolve(*crypto, "EVP_PKEY_eq", api.pkeyEq) && Resolve(*crypto, "ERR_clear_error", api.clearErrors) &&
      Resolve(*crypto, "X509_check_purpose", api.fillExtensionCache) &&
      Resolve(*crypto, "X509_STORE_new", api.storeNew) && Resolve(*crypto, "X509_STORE_free", api.storeFree) &&
      Resolve(*crypto, "X509_STORE_load_path", api.storeLoadPath) &&
      Resolve(*crypto, "X509_STORE_set_flags", api.storeSetFlags) &&
      Resolve(*crypto, "X509_STORE_add_cert", api.storeAddCert) && Resolve(*crypto, "X509_STORE_lock", api.storeLock) &&
      Resolve(*crypto, "X509_STORE_unlock", api.storeUnlock) &&
      Resolve(*crypto, "X509_STORE_get0_objects", api.storeObjects) &&
      Resolve(*crypto, "X509_OBJECT_retrieve_by_subject", api.findBySubject) &&
      Resolve(*crypto, "X509_OBJECT_get0_X509", api.objectCertificate) &&
      Resolve(*crypto, "X509_OBJECT_set1_X509", api.objectSetCertificate) &&
      Resolve(*crypto, "X509_LOOKUP_meth_new", api.lookupMethodNew) &&
      Resolve(*crypto, "X509_LOOKUP_meth_set_get_by_subject", api.lookupMethodSetGetBySubject) &&
      Resolve(*crypto, "X509_STORE_add_lookup", api.storeAddLookup) &&
      Resolve(*crypto, "X509_LOOKUP_set_method_data", api.lookupSetData) &&
      Resolve(*crypto, "X509_LOOKUP_get_method_data", api.lookupData) &&
      Resolve(*crypto, "X509_LOOKUP_get_store", api.lookupStore) &&
      Resolve(*crypto, "CRYPTO_get_ex_new_index", api.getExNewIndex);
  if (!cryptoComplete) {
    return Fail(fmt::format("{} lacks a required function", kCryptoLibraryName));
  }
  // These functions work on SSL and SSL_CTX objects, which libssl exports, so they are looked up
  // there and not in libcrypto.
  const bool sslComplete = Resolve(*ssl, "SSL_CTX_set1_cert_store", api.ctxSet1CertStore) &&
                           Resolve(*ssl, "SSL_CTX_use_certificate", api.ctxUseCertificate) &&
                           Resolve(*ssl, "SSL_CTX_use_PrivateKey", api.ctxUsePrivateKey) &&
                           Resolve(*ssl, "SSL_CTX_set_ex_data", api.ctxSetExData) &&
                           Resolve(*ssl, "SSL_CTX_get_ex_data", api.ctxGetExData) &&
                           Resolve(*ssl, "SSL_get_SSL_CTX", api.sslGetCtx) &&
                           Resolve(*ssl, "SSL_CTX_set_info_callback", api.ctxSetInfoCallback);
  if (!sslComplete) return Fail(fmt::format("{} lacks a required function", kSslLibraryName));
  return api;
}

}  // namespace

Result<const OpenSslApi*> LoadOpenSsl() {
  // A static initialiser rather than std::call_once: an exception while loading then unwinds
  // through C++ frames only (never through pthread_once) and the next call tries again.
  static const Result<OpenSslApi> loaded = Load();
  // A returned error is a finished initialisation: it is kept, and later calls report it again
  // without opening the libraries. Only an exception leads to another try.
  if (!loaded) return std::unexpected(loaded.error());
  // Points into the static, so the table can be held without copying and each successful caller
  // gets the same address.
  return &*loaded;
}

}  // namespace zt::net

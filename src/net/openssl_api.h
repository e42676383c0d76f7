// The functions of the system's OpenSSL that the TLS set-up calls, resolved once from the
// libraries opened at run time (libcurl links the same ones, so they are shared, not loaded
// twice). Only src/net uses it. OpenSSL's types stay opaque here: only pointers cross this table.
#pragma once

#include "base/error.h"

namespace zt::net {

inline constexpr const char* kCryptoLibraryName = "libcrypto.so.3";
inline constexpr const char* kSslLibraryName = "libssl.so.3";

namespace ossl {
struct Bio;
struct X509;
struct EvpPkey;
struct X509Store;
struct SslCtx;
struct X509Lookup;
struct X509LookupMethod;
struct X509Object;
struct X509ObjectStack;
struct X509Name;
struct Ssl;

// Where an SSL_CTX_set_info_callback callback is called, as OpenSSL defines it.
inline constexpr int kHandshakeStart = 0x10;
inline constexpr int kHandshakeDone = 0x20;
// SSL_CB_READ_ALERT: an alert arrived; `ret` holds its level (high byte) and description.
inline constexpr int kReadAlert = 0x4004;
inline constexpr int kFatalAlertLevel = 2;
// CRYPTO_EX_INDEX_SSL_CTX: the class of extra data attached to an SSL_CTX.
inline constexpr int kExIndexSslCtx = 1;
using InfoCallback = void (*)(const Ssl* ssl, int where, int ret);

// X509_LOOKUP_TYPE's value for certificates.
inline constexpr int kLookupCertificate = 1;
using GetBySubject = int (*)(X509Lookup* lookup, int type, const X509Name* name, X509Object* found);

// Flags of X509_STORE_set_flags, as OpenSSL defines them.
inline constexpr unsigned long kTrustedFirst = 0x8000;
inline constexpr unsigned long kPartialChain = 0x80000;
}  // namespace ossl

struct OpenSslApi {
  // Reading PEM and checking a key pair.
  ossl::Bio* (*new_mem_buf)(const void* data, int length);
  int (*bio_free)(ossl::Bio* bio);
  ossl::X509* (*read_x509)(ossl::Bio* bio, ossl::X509** out, void* password_cb, void* user);
  void (*x509_free)(ossl::X509* certificate);
  ossl::EvpPkey* (*read_private_key)(ossl::Bio* bio, ossl::EvpPkey** out, void* password_cb, void* user);
  void (*pkey_free)(ossl::EvpPkey* key);
  ossl::EvpPkey* (*x509_public_key)(const ossl::X509* certificate);
  int (*pkey_eq)(const ossl::EvpPkey* a, const ossl::EvpPkey* b);
  void (*clear_errors)();
  // Fills a certificate's cached extension data. OpenSSL fills it on first use and tests for it
  // without a lock, so certificates shared between connections are filled before they are shared.
  int (*fill_extension_cache)(ossl::X509* certificate, int purpose, int ca);

  // Certificate stores that verify servers.
  ossl::X509Store* (*store_new)();
  void (*store_free)(ossl::X509Store* store);
  int (*store_load_path)(ossl::X509Store* store, const char* dir);
  int (*store_set_flags)(ossl::X509Store* store, unsigned long flags);
  int (*store_add_cert)(ossl::X509Store* store, ossl::X509* certificate);
  int (*store_lock)(ossl::X509Store* store);
  int (*store_unlock)(ossl::X509Store* store);
  ossl::X509ObjectStack* (*store_objects)(const ossl::X509Store* store);
  ossl::X509Object* (*find_by_subject)(ossl::X509ObjectStack* objects, int type, const ossl::X509Name* name);
  ossl::X509* (*object_certificate)(const ossl::X509Object* object);
  int (*object_set_certificate)(ossl::X509Object* object, ossl::X509* certificate);

  // A lookup of our own that a store asks for certificates it does not hold yet.
  ossl::X509LookupMethod* (*lookup_method_new)(const char* name);
  int (*lookup_method_set_get_by_subject)(ossl::X509LookupMethod* method, ossl::GetBySubject get);
  ossl::X509Lookup* (*store_add_lookup)(ossl::X509Store* store, ossl::X509LookupMethod* method);
  int (*lookup_set_data)(ossl::X509Lookup* lookup, void* data);
  void* (*lookup_data)(const ossl::X509Lookup* lookup);
  ossl::X509Store* (*lookup_store)(const ossl::X509Lookup* lookup);

  // Handing the above to a connection's context.
  void (*ctx_set1_cert_store)(ossl::SslCtx* ctx, ossl::X509Store* store);
  int (*ctx_use_certificate)(ossl::SslCtx* ctx, ossl::X509* certificate);
  int (*ctx_use_private_key)(ossl::SslCtx* ctx, ossl::EvpPkey* key);

  // Watching a connection's handshake, which libcurl does not time on its own.
  int (*get_ex_new_index)(int class_index, long argl, void* argp, void* new_func, void* dup_func, void* free_func);
  int (*ctx_set_ex_data)(ossl::SslCtx* ctx, int index, void* data);
  void* (*ctx_get_ex_data)(const ossl::SslCtx* ctx, int index);
  ossl::SslCtx* (*ssl_get_ctx)(const ossl::Ssl* ssl);
  void (*ctx_set_info_callback)(ossl::SslCtx* ctx, ossl::InfoCallback callback);
};

// Opens libcrypto and libssl on first call; later calls return the same table. The error names
// the library, so a user can tell what is missing.
Result<const OpenSslApi*> LoadOpenSsl();

}  // namespace zt::net

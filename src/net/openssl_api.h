// The functions of the system's OpenSSL that the TLS set-up calls, resolved once from the
// libraries opened at run time (libcurl links the same ones, so they are shared, not loaded
// twice). Only src/net uses it. OpenSSL's types stay opaque here: only pointers cross this table.
#pragma once

#include "base/error.h"

namespace zt::net {

#ifdef _WIN32
inline constexpr const char* kCryptoLibraryName = "libcrypto-3-x64.dll";
inline constexpr const char* kSslLibraryName = "libssl-3-x64.dll";
#else
inline constexpr const char* kCryptoLibraryName = "libcrypto.so.3";
inline constexpr const char* kSslLibraryName = "libssl.so.3";
#endif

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
  ossl::Bio* (*newMemBuf)(const void* data, int length);
  int (*bioFree)(ossl::Bio* bio);
  ossl::X509* (*readX509)(ossl::Bio* bio, ossl::X509** out, void* passwordCallback, void* user);
  void (*x509Free)(ossl::X509* certificate);
  ossl::EvpPkey* (*readPrivateKey)(ossl::Bio* bio, ossl::EvpPkey** out, void* passwordCallback, void* user);
  void (*pkeyFree)(ossl::EvpPkey* key);
  ossl::EvpPkey* (*x509PublicKey)(const ossl::X509* certificate);
  int (*pkeyEq)(const ossl::EvpPkey* a, const ossl::EvpPkey* b);
  void (*clearErrors)();
  // Fills a certificate's cached extension data. OpenSSL fills it on first use and tests for it
  // without a lock, so certificates shared between connections are filled before they are shared.
  int (*fillExtensionCache)(ossl::X509* certificate, int purpose, int ca);

  // Certificate stores that verify servers.
  ossl::X509Store* (*storeNew)();
  void (*storeFree)(ossl::X509Store* store);
  int (*storeLoadPath)(ossl::X509Store* store, const char* dir);
  int (*storeSetFlags)(ossl::X509Store* store, unsigned long flags);
  int (*storeAddCert)(ossl::X509Store* store, ossl::X509* certificate);
  int (*storeLock)(ossl::X509Store* store);
  int (*storeUnlock)(ossl::X509Store* store);
  ossl::X509ObjectStack* (*storeObjects)(const ossl::X509Store* store);
  ossl::X509Object* (*findBySubject)(ossl::X509ObjectStack* objects, int type, const ossl::X509Name* name);
  ossl::X509* (*objectCertificate)(const ossl::X509Object* object);
  int (*objectSetCertificate)(ossl::X509Object* object, ossl::X509* certificate);

  // A lookup of our own that a store asks for certificates it does not hold yet.
  ossl::X509LookupMethod* (*lookupMethodNew)(const char* name);
  int (*lookupMethodSetGetBySubject)(ossl::X509LookupMethod* method, ossl::GetBySubject get);
  ossl::X509Lookup* (*storeAddLookup)(ossl::X509Store* store, ossl::X509LookupMethod* method);
  int (*lookupSetData)(ossl::X509Lookup* lookup, void* data);
  void* (*lookupData)(const ossl::X509Lookup* lookup);
  ossl::X509Store* (*lookupStore)(const ossl::X509Lookup* lookup);

  // Handing the above to a connection's context.
  void (*ctxSet1CertStore)(ossl::SslCtx* ctx, ossl::X509Store* store);
  int (*ctxUseCertificate)(ossl::SslCtx* ctx, ossl::X509* certificate);
  int (*ctxUsePrivateKey)(ossl::SslCtx* ctx, ossl::EvpPkey* key);

  // Watching a connection's handshake, which libcurl does not time on its own.
  int (*getExNewIndex)(int classIndex, long argl, void* argp, void* newFunc, void* dupFunc, void* freeFunc);
  int (*ctxSetExData)(ossl::SslCtx* ctx, int index, void* data);
  void* (*ctxGetExData)(const ossl::SslCtx* ctx, int index);
  ossl::SslCtx* (*sslGetCtx)(const ossl::Ssl* ssl);
  void (*ctxSetInfoCallback)(ossl::SslCtx* ctx, ossl::InfoCallback callback);
};

// Opens libcrypto and libssl on first call; later calls return the same table. The error names
// the library, so a user can tell what is missing.
Result<const OpenSslApi*> LoadOpenSsl();

}  // namespace zt::net

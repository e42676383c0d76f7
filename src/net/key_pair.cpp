#include "net/key_pair.h"

#include <map>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "platform/filesystem.h"

namespace zt::net {
namespace {

// Owns what OpenSSL hands out until it is passed on, so every return path frees it.
template <class T>
class Owned {
 public:
  Owned(T* object, void (*release)(T*)) : object_(object), release_(release) {}
  ~Owned() {
    if (object_ != nullptr) release_(object_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* get() const { return object_; }
  T* release() { return std::exchange(object_, nullptr); }

 private:
  T* object_;
  void (*release_)(T*);
};

template <class T, class Read>
T* ReadFromPem(const OpenSslApi& api, const std::string& pem, Read read) {
  ossl::Bio* bio = api.newMemBuf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return nullptr;
  T* object = read(bio);
  api.bioFree(bio);
  api.clearErrors();  // a failed read leaves its reasons queued; they must not reach later calls
  return object;
}

Result<std::shared_ptr<const KeyPair>> ParseKeyPair(const OpenSslApi& api, const std::string& certPem,
                                                    const std::string& keyPem) {
  Owned<ossl::X509> certificate(
      ReadFromPem<ossl::X509>(api, certPem,
                              [&](ossl::Bio* bio) { return api.readX509(bio, nullptr, nullptr, nullptr); }),
      api.x509Free);
  if (certificate.get() == nullptr) return Fail("tls: failed to find any PEM data in certificate input");
  api.fillExtensionCache(certificate.get(), -1, 0);  // the pair is shared between connections

  // An empty pass phrase: an encrypted key fails here rather than prompting on the terminal.
  static char noPassword[] = "";
  Owned<ossl::EvpPkey> key(
      ReadFromPem<ossl::EvpPkey>(api, keyPem,
                                 [&](ossl::Bio* bio) { return api.readPrivateKey(bio, nullptr, nullptr, noPassword); }),
      api.pkeyFree);
  if (key.get() == nullptr) return Fail("tls: failed to find any PEM data in key input");

  const ossl::EvpPkey* publicKey = api.x509PublicKey(certificate.get());
  if (publicKey == nullptr || api.pkeyEq(publicKey, key.get()) != 1) {
    api.clearErrors();
    return Fail("tls: private key does not match public key");
  }
  return std::make_shared<const KeyPair>(api, certificate.release(), key.release());
}

// Pairs parsed in this process, by file names, with the texts they were parsed from: reading two
// small files is cheap, parsing them is not, and comparing texts cannot miss a change.
struct CachedPair {
  std::string certPem, keyPem;
  std::shared_ptr<const KeyPair> pair;
};

}  // namespace

KeyPair::~KeyPair() {
  api_.x509Free(certificate_);
  api_.pkeyFree(key_);
}

Result<std::shared_ptr<const KeyPair>> LoadKeyPair(const std::string& certFile, const std::string& keyFile) {
  auto api = LoadOpenSsl();
  if (!api) return std::unexpected(api.error());

  // Never destroyed: OpenSSL may already be shut down when static objects are destroyed at exit.
  static std::mutex& mutex = *new std::mutex;
  static auto& cache = *new std::map<std::pair<std::string, std::string>, CachedPair>;
  // A failed read keeps the system's reason ("Too many open files", "Permission denied"): it is
  // often the only hint why a pair that exists cannot be used.
  auto certPem = platform::ReadRegularFile(certFile, kMaxCertificateFileBytes);
  if (!certPem) return std::unexpected(certPem.error());
  auto keyPem = platform::ReadRegularFile(keyFile, kMaxCertificateFileBytes);
  if (!keyPem) return std::unexpected(keyPem.error());

  const auto key = std::make_pair(certFile, keyFile);
  std::lock_guard lock(mutex);
  if (auto found = cache.find(key);
      found != cache.end() && found->second.certPem == *certPem && found->second.keyPem == *keyPem) {
    return found->second.pair;
  }
  auto pair = ParseKeyPair(**api, *certPem, *keyPem);
  if (!pair) {
    cache.erase(key);
    return std::unexpected(pair.error());
  }
  cache[key] = CachedPair{std::move(*certPem), std::move(*keyPem), *pair};
  return *pair;
}

Result<void> CheckCertificateSet(const std::string& caPem, const std::string& certPem, const std::string& keyPem) {
  for (const std::string* text : {&caPem, &certPem, &keyPem}) {
    if (text->size() > kMaxCertificateFileBytes) {
      return Fail(fmt::format("tls: a certificate or key text is larger than {} bytes", kMaxCertificateFileBytes));
    }
  }
  auto api = LoadOpenSsl();
  if (!api) return std::unexpected(api.error());
  Owned<ossl::X509> ca(
      ReadFromPem<ossl::X509>(**api, caPem,
                              [&](ossl::Bio* bio) { return (*api)->readX509(bio, nullptr, nullptr, nullptr); }),
      (*api)->x509Free);
  if (ca.get() == nullptr) return Fail("tls: failed to find any PEM data in CA input");
  auto pair = ParseKeyPair(**api, certPem, keyPem);
  if (!pair) return std::unexpected(pair.error());
  return {};
}

Result<void> CheckKeyPair(const std::string& certFile, const std::string& keyFile) {
  auto pair = LoadKeyPair(certFile, keyFile);
  if (!pair) return std::unexpected(pair.error());
  return {};
}

}  // namespace zt::net

#include "net/trust_roots.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/hex_digit.h"
#include "base/split.h"
#include "net/callback_fault.h"
#include "net/key_pair.h"
#include "net/system_roots.h"
#include "platform/environment.h"
#include "platform/filesystem.h"

namespace zt::net {
namespace {

namespace fs = std::filesystem;

std::string DefaultBundle() {
  std::error_code ec;
  for (const char* candidate : DefaultBundles()) {
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

// OpenSSL's hashed names: eight hex digits, a dot, a sequence number ("5f618aec.0").
bool IsHashedName(const std::string& name) {
  if (name.size() < 10 || name[8] != '.') return false;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  return std::all_of(name.begin(), name.begin() + 8, IsHexDigit) && std::all_of(name.begin() + 9, name.end(), digit);
}

// A folder that was rehashed can be looked up by name; any other is read file by file, as Go
// reads it, so folders that were never rehashed work too.
void AddFolder(const std::string& dir, TrustSources& sources) {
  std::error_code ec;
  std::vector<std::string> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsHashedName(name)) {
      sources.hashedDirs.push_back(dir);
      return;
    }
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  sources.pemFiles.insert(sources.pemFiles.end(), files.begin(), files.end());
}

// Adds the certificates of PEM text to the store; false when it holds none.
bool LoadPem(const OpenSslApi& api, ossl::X509Store* store, const std::string& pem) {
  ossl::Bio* bio = api.newMemBuf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return false;
  int added = 0;
  while (ossl::X509* certificate = api.readX509(bio, nullptr, nullptr, nullptr)) {
    api.fillExtensionCache(certificate, -1, 0);
    if (api.storeAddCert(store, certificate) == 1) ++added;
    api.x509Free(certificate);
  }
  api.bioFree(bio);
  api.clearErrors();  // the read that ends the loop queues an "no start line" error
  return added > 0;
}

// Reads a PEM file into the store; false when it cannot be read or holds no certificate.
bool LoadInto(const OpenSslApi& api, ossl::X509Store* store, const std::string& file) {
  auto pem = platform::ReadFile(file);
  return pem && LoadPem(api, store, *pem);
}

// PEM files whose certificates enter the store the first time a chain needs a certificate the
// store does not hold. A system bundle holds well over a hundred certificates and parsing them
// costs more than the rest of a request; a server signed by the extra CA never needs them.
struct FilesReadOnFirstNeed {
  std::vector<std::string> files;
  std::mutex mutex;
  bool read = false;  // the files were read (or tried); under mutex
};

// The store asks its lookups, outside its lock, for a certificate by subject when its own set has
// none; a lookup that finds one adds it to the store and hands it back. Called by OpenSSL inside
// a handshake: anything thrown is parked for the sender to rethrow, and nothing is found.
int FindInFilesReadOnFirstNeed(ossl::X509Lookup* lookup, int type, const ossl::X509Name* name,
                               ossl::X509Object* found) {
  try {
    if (type != ossl::kLookupCertificate) return 0;
    auto loaded = LoadOpenSsl();  // loaded already: the store was built with it
    if (!loaded) return 0;
    const OpenSslApi& api = **loaded;
    auto& source = *static_cast<FilesReadOnFirstNeed*>(api.lookupData(lookup));
    ossl::X509Store* store = api.lookupStore(lookup);
    {
      std::lock_guard lock(source.mutex);
      if (!source.read) {
        for (const auto& file : source.files) LoadInto(api, store, file);
        source.read = true;  // only once every file was read: a load that threw is tried again
      }
    }
    api.storeLock(store);
    ossl::X509Object* held = api.findBySubject(api.storeObjects(store), type, name);
    ossl::X509* certificate = held != nullptr ? api.objectCertificate(held) : nullptr;
    const bool handed = certificate != nullptr && api.objectSetCertificate(found, certificate) == 1;
    api.storeUnlock(store);
    // The caller takes a reference of its own, as it does with OpenSSL's folder lookup, which hands
    // back the store's object without one: drop the reference taken above.
    if (handed) api.x509Free(certificate);
    return handed ? 1 : 0;
  } catch (...) {
    ParkCallbackFault(std::current_exception());
    return 0;
  }
}

Result<void> AddFilesReadOnFirstNeed(const OpenSslApi& api, ossl::X509Store* store, std::vector<std::string> files) {
  static ossl::X509LookupMethod* const method = [&api] {
    ossl::X509LookupMethod* created = api.lookupMethodNew("PEM files read on first need");
    if (created != nullptr) api.lookupMethodSetGetBySubject(created, &FindInFilesReadOnFirstNeed);
    return created;
  }();
  ossl::X509Lookup* lookup = method != nullptr ? api.storeAddLookup(store, method) : nullptr;
  if (lookup == nullptr) return Fail("tls: cannot add a certificate lookup");
  // Lives as long as the store, which is never freed.
  api.lookupSetData(lookup, new FilesReadOnFirstNeed{std::move(files), {}});
  return {};
}

Result<ossl::X509Store*> BuildStore(const OpenSslApi& api, const TrustSources& sources, const std::string& extraCaFile,
                                    const std::string& extraCaPem) {
  ossl::X509Store* store = api.storeNew();
  if (store == nullptr) return Fail("tls: cannot create a certificate store");
  // Any trusted certificate may anchor a chain (an intermediate too), as for Go and libcurl.
  api.storeSetFlags(store, ossl::kTrustedFirst | ossl::kPartialChain);
  // The extra CA first: a file without a certificate ends here, before anything is attached.
  if (!extraCaFile.empty() && !LoadPem(api, store, extraCaPem)) {
    api.storeFree(store);
    return Fail(fmt::format("{}: no certificate found in the CA certificate file", extraCaFile));
  }
  // The system's own store, where it keeps its roots in one (Windows).
  if (const std::string systemRoots = SystemStorePem(); !systemRoots.empty()) LoadPem(api, store, systemRoots);
  // Platform roots that are missing or unreadable add nothing, as they would for a Go program.
  // Hashed folders are asked first: they read one small file per certificate they have.
  for (const auto& dir : sources.hashedDirs) {
    api.storeLoadPath(store, dir.c_str());
    api.clearErrors();
  }
  if (!sources.pemFiles.empty()) {
    if (auto added = AddFilesReadOnFirstNeed(api, store, sources.pemFiles); !added) {
      api.storeFree(store);
      return std::unexpected(added.error());
    }
  }
  return store;
}

}  // namespace

TrustSources FindPlatformRoots() {
  TrustSources sources;
  const std::string certFile = platform::GetEnvOrEmpty("SSL_CERT_FILE");
  const std::string bundle = certFile.empty() ? DefaultBundle() : certFile;
  std::error_code ec;
  if (!bundle.empty() && fs::is_regular_file(platform::NativePath(bundle), ec)) sources.pemFiles.push_back(bundle);

  const std::string certDir = platform::GetEnvOrEmpty("SSL_CERT_DIR");
  if (!certDir.empty()) {
    for (const auto& dir : Split(certDir, FolderListSeparator())) {
      if (!dir.empty()) AddFolder(std::string(dir), sources);
    }
    return sources;
  }
  // The system keeps its default folders hashed; they may also hold the bundle itself under its
  // own name, which must not be read a second time.
  for (const char* dir : DefaultFolders()) {
    if (fs::is_directory(dir, ec)) sources.hashedDirs.push_back(dir);
  }
  return sources;
}

Result<ossl::X509Store*> SharedTrustStore(const std::string& extraCaFile) {
  auto api = LoadOpenSsl();
  if (!api) return std::unexpected(api.error());

  // Never destroyed: OpenSSL may already be shut down when static objects are destroyed at exit.
  static std::mutex& mutex = *new std::mutex;
  static auto& stores = *new std::map<std::string, ossl::X509Store*>;
  std::string extraCaPem;
  if (!extraCaFile.empty()) {
    auto text = platform::ReadRegularFile(extraCaFile, kMaxCertificateFileBytes);
    if (!text) return std::unexpected(text.error());
    extraCaPem = std::move(*text);
  }
  // The extra file is small and may be replaced while the process runs: its text is part of the
  // key. The platform's roots are taken as they were at the first request.
  const std::string key = fmt::format("{}\n{}\n{}\n{}", platform::GetEnvOrEmpty("SSL_CERT_FILE"),
                                      platform::GetEnvOrEmpty("SSL_CERT_DIR"), extraCaFile, extraCaPem);
  std::lock_guard lock(mutex);
  if (auto found = stores.find(key); found != stores.end()) return found->second;
  auto store = BuildStore(**api, FindPlatformRoots(), extraCaFile, extraCaPem);
  if (!store) return std::unexpected(store.error());
  stores.emplace(key, *store);
  return *store;
}

}  // namespace zt::net

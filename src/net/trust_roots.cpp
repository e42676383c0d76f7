#include "net/trust_roots.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/filesystem.h"
#include "sdk/common/split.h"

namespace zt::net {
namespace {

namespace fs = std::filesystem;

// The places Go looks on Linux, in its order.
constexpr const char* kDefaultBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/tls/cacert.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};
constexpr const char* kDefaultDirs[] = {"/etc/ssl/certs", "/etc/pki/tls/certs"};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string DefaultBundle() {
  std::error_code ec;
  for (const char* candidate : kDefaultBundles) {
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

// OpenSSL's hashed names: eight hex digits, a dot, a sequence number ("5f618aec.0").
bool IsHashedName(const std::string& name) {
  if (name.size() < 10 || name[8] != '.') return false;
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  return std::all_of(name.begin(), name.begin() + 8, hex) && std::all_of(name.begin() + 9, name.end(), digit);
}

// A folder that was rehashed can be looked up by name; any other is read file by file, as Go
// reads it, so folders that were never rehashed work too.
void AddFolder(const std::string& dir, TrustSources& sources) {
  std::error_code ec;
  std::vector<std::string> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsHashedName(name)) {
      sources.hashed_dirs.push_back(dir);
      return;
    }
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  sources.pem_files.insert(sources.pem_files.end(), files.begin(), files.end());
}

// Adds the certificates of PEM text to the store; false when it holds none.
bool LoadPem(const OpenSslApi& api, ossl::X509Store* store, const std::string& pem) {
  ossl::Bio* bio = api.new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return false;
  int added = 0;
  while (ossl::X509* certificate = api.read_x509(bio, nullptr, nullptr, nullptr)) {
    if (api.store_add_cert(store, certificate) == 1) ++added;
    api.x509_free(certificate);
  }
  api.bio_free(bio);
  api.clear_errors();  // the read that ends the loop queues an "no start line" error
  return added > 0;
}

// Reads a PEM file into the store; false when it holds no certificate.
bool LoadInto(const OpenSslApi& api, ossl::X509Store* store, const std::string& file) {
  const bool loaded = api.store_load_file(store, file.c_str()) == 1;
  api.clear_errors();
  return loaded;
}

Result<ossl::X509Store*> BuildStore(const OpenSslApi& api, const TrustSources& sources,
                                    const std::string& extra_ca_file, const std::string& extra_ca_pem) {
  ossl::X509Store* store = api.store_new();
  if (store == nullptr) return Fail("tls: cannot create a certificate store");
  // Any trusted certificate may anchor a chain (an intermediate too), as for Go and libcurl.
  api.store_set_flags(store, ossl::kTrustedFirst | ossl::kPartialChain);
  // Platform roots that are missing or unreadable add nothing, as they would for a Go program.
  for (const auto& file : sources.pem_files) LoadInto(api, store, file);
  for (const auto& dir : sources.hashed_dirs) {
    api.store_load_path(store, dir.c_str());
    api.clear_errors();
  }
  if (!extra_ca_file.empty()) {
    if (!LoadPem(api, store, extra_ca_pem)) {
      api.store_free(store);
      return Fail(fmt::format("{}: no certificate found in the CA certificate file", extra_ca_file));
    }
  }
  return store;
}

}  // namespace

TrustSources FindPlatformRoots() {
  TrustSources sources;
  const std::string cert_file = Env("SSL_CERT_FILE");
  const std::string bundle = cert_file.empty() ? DefaultBundle() : cert_file;
  std::error_code ec;
  if (!bundle.empty() && fs::is_regular_file(bundle, ec)) sources.pem_files.push_back(bundle);

  const std::string cert_dir = Env("SSL_CERT_DIR");
  if (!cert_dir.empty()) {
    for (const auto& dir : Split(cert_dir, ':')) {
      if (!dir.empty()) AddFolder(std::string(dir), sources);
    }
    return sources;
  }
  // The system keeps its default folders hashed; they may also hold the bundle itself under its
  // own name, which must not be read a second time.
  for (const char* dir : kDefaultDirs) {
    if (fs::is_directory(dir, ec)) sources.hashed_dirs.push_back(dir);
  }
  return sources;
}

Result<ossl::X509Store*> SharedTrustStore(const std::string& extra_ca_file) {
  auto api = LoadOpenSsl();
  if (!api) return std::unexpected(api.error());

  // Never destroyed: OpenSSL may already be shut down when static objects are destroyed at exit.
  static std::mutex& mutex = *new std::mutex;
  static auto& stores = *new std::map<std::string, ossl::X509Store*>;
  std::string extra_ca_pem;
  if (!extra_ca_file.empty()) {
    auto text = platform::ReadFile(extra_ca_file);
    if (!text) return Fail(fmt::format("open {}: cannot read the CA certificate file", extra_ca_file));
    extra_ca_pem = std::move(*text);
  }
  // The extra file is small and may be replaced while the process runs: its text is part of the
  // key. The platform's roots are taken as they were at the first request.
  const std::string key =
      fmt::format("{}\n{}\n{}\n{}", Env("SSL_CERT_FILE"), Env("SSL_CERT_DIR"), extra_ca_file, extra_ca_pem);
  std::lock_guard lock(mutex);
  if (auto found = stores.find(key); found != stores.end()) return found->second;
  auto store = BuildStore(**api, FindPlatformRoots(), extra_ca_file, extra_ca_pem);
  if (!store) return std::unexpected(store.error());
  stores.emplace(key, *store);
  return *store;
}

}  // namespace zt::net

#include "net/trust_roots.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <vector>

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

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::vector<std::string> SplitDirs(const std::string& list) {
  std::vector<std::string> dirs;
  std::string::size_type start = 0;
  while (start <= list.size()) {
    auto end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

std::string DefaultBundle() {
  std::error_code ec;
  for (const char* candidate : kDefaultBundles) {
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

// Every PEM certificate file of the folders, read like Go does (by content, not by hashed name),
// so folders that were never rehashed work too.
std::string CertificatesInDirs(const std::vector<std::string>& dirs) {
  std::string pem;
  for (const auto& dir : dirs) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_ec;
      if (it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      auto text = ReadFile(file);
      if (text && text->find("-----BEGIN") != std::string::npos) pem += *text + "\n";
    }
  }
  return pem;
}

}  // namespace

Result<TrustRoots> ResolveTrustRoots(const std::string& extra_ca_file) {
  const std::string cert_file = Env("SSL_CERT_FILE");
  const std::string cert_dir = Env("SSL_CERT_DIR");
  const std::string bundle = cert_file.empty() ? DefaultBundle() : cert_file;

  TrustRoots roots;
  if (cert_dir.empty()) {
    // The system keeps its default folders hashed, so OpenSSL can look certificates up there
    // without reading every file on each request.
    std::error_code ec;
    for (const char* dir : kDefaultDirs) {
      if (!fs::is_directory(dir, ec)) continue;
      if (!roots.hashed_dirs.empty()) roots.hashed_dirs += ':';
      roots.hashed_dirs += dir;
    }
    if (extra_ca_file.empty()) {
      // libcurl reads and caches the bundle itself. A bundle that is not there adds nothing
      // (the folders may still verify the server), as it would for a Go program.
      std::error_code ec;
      if (!bundle.empty() && fs::is_regular_file(bundle, ec)) roots.bundle_file = bundle;
      return roots;
    }
  }

  std::string pem;
  if (!bundle.empty()) {
    if (auto text = ReadFile(bundle)) pem += *text + "\n";
  }
  if (!cert_dir.empty()) pem += CertificatesInDirs(SplitDirs(cert_dir));
  if (!extra_ca_file.empty()) {
    auto extra = ReadFile(extra_ca_file);
    if (!extra) return Fail(fmt::format("open {}: cannot read the CA certificate file", extra_ca_file));
    pem += *extra + "\n";
  }
  roots.bundle_pem = std::move(pem);
  return roots;
}

}  // namespace zt::net

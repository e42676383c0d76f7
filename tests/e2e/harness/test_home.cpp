/*
 * Gives a test its own folder on disk, with a home below it that holds configuration and
 * certificate files, and reads those files back for the checks. The constructor creates both
 * folders before anything else can be called, and the destructor ends their life. The file helpers
 * resolve their argument through Path, so a relative name lands below home_ and an absolute one is
 * taken as it stands. Configuration and certificates pass through Write, which creates parent
 * folders and sets the mode. A failed write or a missing file in Mode throws, while Read answers
 * with an empty optional.
 */
#include "e2e/harness/test_home.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace zt::test {
namespace {

std::string Base64Url(const std::string& data) {
  // Four characters for each three bytes begun, plus one for the NUL that EVP_EncodeBlock appends:
  // 16 bytes need 4 * 6 + 1 = 25.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  // n leaves out the NUL. Cutting it here puts the padding at the very end, where the next loop
  // can strip it: 16 bytes give 24 characters, of which 22 stay.
  out.resize(static_cast<size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

}  // namespace

std::string Identity::AccessToken() const {
  nlohmann::json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  nlohmann::json payload = {{"user_id", userId}, {"user_name", userName}, {"email", email}, {"exp", 4102444800}};
  // The third part encodes a fixed text and is not computed from the other two, so the token suits
  // readers that decode the payload without checking the signature.
  return Base64Url(header.dump()) + "." + Base64Url(payload.dump()) + "." + Base64Url("zt-e2e-signature");
}

TestHome::TestHome() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X in place, so it needs a writable string, which afterwards holds
  // the real path. An empty TMPDIR counts as unset.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  root_ = pattern;
  home_ = root_ + "/home";
  std::filesystem::create_directories(home_);
}

TestHome::~TestHome() {
  if (std::getenv("ZT_E2E_KEEP") != nullptr) {
    std::cerr << "zt e2e: kept " << root_ << "\n";
    return;
  }
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TestHome::WriteCfConfig(const std::string& target, const Identity& identity, const nlohmann::json& changes) {
  // ordered_json keeps the keys in the order written here, where plain json would sort them by
  // name.
  nlohmann::ordered_json config = {
      {"ConfigVersion", 3},
      {"Target", target},
      {"APIVersion", "2.150.0"},
      {"AuthorizationEndpoint", "https://login.localhost"},
      {"LoggregatorEndPoint", "wss://loggregator.localhost:443"},
      {"DopplerEndPoint", "wss://doppler.localhost:443"},
      {"UaaEndpoint", "https://uaa.localhost"},
      {"RoutingAPIEndpoint", ""},
      {"AccessToken", "bearer " + identity.AccessToken()},
      {"SSHOAuthClient", "ssh-proxy"},
      {"RefreshToken", identity.refreshToken},
      {"OrganizationFields",
       {{"GUID", identity.orgGuid},
        {"Name", identity.orgName},
        {"QuotaDefinition", {{"name", ""}, {"memory_limit", 0}}}}},
      {"SpaceFields", {{"GUID", identity.spaceGuid}, {"Name", identity.spaceName}, {"AllowSSH", true}}},
      {"SSLDisabled", false},
      {"AsyncTimeout", 0},
      {"Trace", ""},
      {"ColorEnabled", ""},
      {"Locale", ""},
      {"PluginRepos", nlohmann::json::array()},
      {"MinCLIVersion", ""},
      {"MinRecommendedCLIVersion", ""}};
  // Values are replaced whole, not merged: a SpaceFields with GUID and Name alone loses AllowSSH.
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) config.erase(key);
    else config[key] = value;
  }
  std::filesystem::create_directories(home_ + "/.cf");
  Write(".cf/config.json", config.dump(2), 0600);
}

nlohmann::json TestHome::ReadCfConfig() const {
  auto text = Read(".cf/config.json");
  if (!text) throw std::runtime_error("no .cf/config.json");
  return nlohmann::json::parse(*text);
}

std::string TestHome::CertDir(const std::string& host, const std::string& space) const {
  return home_ + "/.ztcli/certs/" + host + "/" + space;
}

void TestHome::InstallCertificates(const std::string& dir, const nlohmann::json& answer) const {
  std::filesystem::create_directories(dir);
  // at() throws on a missing field, and the files written before it stay.
  Write(dir + "/ca.pem", answer.at("ca_cert").get<std::string>());
  Write(dir + "/server.pem", answer.at("server_cert").get<std::string>());
  Write(dir + "/cert.pem", answer.at("user_cert").get<std::string>());
  Write(dir + "/key.pem", answer.at("user_key").get<std::string>(), 0600);
}

std::string TestHome::Path(const std::string& path) const {
  return !path.empty() && path[0] == '/' ? path : home_ + "/" + path;
}

bool TestHome::Exists(const std::string& path) const { return std::filesystem::exists(Path(path)); }

std::optional<std::string> TestHome::Read(const std::string& path) const {
  std::ifstream in(Path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void TestHome::Write(const std::string& path, const std::string& content, mode_t mode) const {
  const std::string full = Path(path);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  {
    // The inner block closes the stream, and so flushes it, before the mode is set.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + full);
  }
  // The umask would narrow a mode given at creation; chmod sets it exactly.
  if (chmod(full.c_str(), mode) != 0) throw std::runtime_error("cannot chmod " + full);
}

mode_t TestHome::Mode(const std::string& path) const {
  struct stat st {};
  if (stat(Path(path).c_str(), &st) != 0) throw std::runtime_error("no file " + Path(path));
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100600 becomes
  // 0600.
  return st.st_mode & 07777;
}

}  // namespace zt::test

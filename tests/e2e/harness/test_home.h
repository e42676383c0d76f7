// A throw-away user: a temporary folder holding HOME (with the Cloud Foundry configuration and
// client certificates the plug-in reads) beside the harness's own files.
#pragma once

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <optional>
#include <string>

namespace zt::test {

// The logged-in user and the targeted organisation and space.
struct Identity {
  std::string userName = "dev@example.com";
  std::string email = "dev@example.com";
  std::string userId = "5a1f0c1e-0000-4000-8000-00000000a001";
  std::string orgGuid = "0a9e5c2d-0000-4000-8000-00000000b001";
  std::string orgName = "acme";
  std::string spaceGuid = "5bace0d1-0000-4000-8000-00000000c001";
  std::string spaceName = "dev";
  std::string refreshToken = "refresh-token-of-dev";

  // A JWT-shaped token whose payload holds user_name, email and user_id, without "bearer ".
  std::string AccessToken() const;
};

class TestHome {
 public:
  TestHome();   // creates the temporary folder
  ~TestHome();  // removes it, unless ZT_E2E_KEEP is set (its path is then printed)
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::string& Root() const { return root_; }  // everything of this test lives below
  const std::string& Home() const { return home_; }  // HOME of the plug-in

  // $HOME/.cf/config.json (ConfigVersion 3) with the target, the identity's tokens ("bearer " +
  // AccessToken()), organisation and space; `changes` replaces top-level keys afterwards (a null
  // value removes the key).
  void WriteCfConfig(const std::string& target, const Identity& identity,
                     const nlohmann::json& changes = nlohmann::json::object());
  nlohmann::json ReadCfConfig() const;

  // Where the plug-in keeps the client certificates for a host and space.
  std::string CertDir(const std::string& host, const std::string& space) const;
  // Writes ca.pem, server.pem, cert.pem, key.pem (0600) of a certificate answer into dir.
  void InstallCertificates(const std::string& dir, const nlohmann::json& answer) const;

  // File helpers; a relative path is taken below Home().
  std::string Path(const std::string& path) const;
  bool Exists(const std::string& path) const;
  std::optional<std::string> Read(const std::string& path) const;
  void Write(const std::string& path, const std::string& content, mode_t mode = 0644) const;
  mode_t Mode(const std::string& path) const;  // permission bits; throws when missing

 private:
  std::string root_;
  std::string home_;
};

}  // namespace zt::test

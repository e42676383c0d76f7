// GoogleTest fixture for end-to-end tests of the plug-in: every test gets its own emulator on a
// loopback address of its own, a fresh HOME logged in to it (Cloud Foundry configuration with a
// JWT-shaped token, organisation and space, client certificates where the plug-in looks for them)
// and a fake `docker` first on PATH.
//
//   #include "e2e/harness/plugin_test.h"
//
//   class GroupsTest : public zt::test::PluginTest {};
//
//   TEST_F(GroupsTest, ListsTheGroupsOfTheSpace) {
//     Service().Seed({{"groups", nlohmann::json::array({{{"Id", "g1"}, {"Name", "web"}, {"Port", 80}}})}});
//     zt::test::ProcessResult r = RunPlugin({"groups", "-q"});
//     ASSERT_EQ(r.status, 0) << Describe(r);
//     EXPECT_EQ(r.out, "g1\n");
//     auto sent = Service().RequestsTo("GET", "/v3/containers/groups");
//     ASSERT_EQ(sent.size(), 1u);
//     EXPECT_TRUE(sent[0].clientCertificateVerified);
//     EXPECT_FALSE(sent[0].HasHeader("X-Auth-Token"));
//   }
//
//   Developer mode: call UseDeveloperMode() first (target on the plain port, ZT_DEV=true).
//   Docker: Docker().Answer("login", 1, "", "denied"); ... Docker().Calls()[0].args.
//   Files: Home().Read(".ztcli/config.json"), Home().Mode(CertDir() + "/key.pem").
//   Service answers: Service().Override({{"method", "GET"}, {"path", "/v3/containers/groups"},
//                                       {"status", 500}, {"body", "boom"}, {"times", 1}});
#pragma once

#include "e2e/harness/emulator.h"
#include "e2e/harness/fake_docker.h"
#include "e2e/harness/process.h"
#include "e2e/harness/test_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt::test {

struct PluginRunOptions {
  std::string stdinData{};
  std::map<std::string, std::optional<std::string>> env{};  // on top of the fixture's; nullopt removes
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  std::vector<ResourceLimit> limits{};  // e.g. {RLIMIT_NOFILE, 48}
  std::vector<int> ignoredSignals{};    // e.g. SIGXFSZ, so that a full disk shows as a failed write
  // A program that runs the plug-in, followed by the plug-in's path and arguments, e.g.
  // {"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh"} for standard output on a full disk.
  std::vector<std::string> wrapper{};
};

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs build/bin/zanthe-containers with the arguments the host would pass (e.g. {"groups"}), in
  // a clean environment: HOME, PATH (fake docker first), SSL_CERT_FILE (the emulator's CA),
  // LANG=en_US.UTF-8, TZ=UTC, and ZT_DEV=true after UseDeveloperMode().
  ProcessResult RunPlugin(const std::vector<std::string>& args, const PluginRunOptions& options = {});

  // Targets the emulator's plain port (http://127.0.0.N:8080) and sets ZT_DEV=true for later runs.
  void UseDeveloperMode();
  // The same with another address, e.g. Service().HostileUrl().
  void UseDeveloperMode(const std::string& target);
  // The certificate folder of the emulator's host and the identity's space, and what it holds.
  std::string CertDir() const;
  void InstallClientCertificates();
  void RemoveClientCertificates();

  Emulator& Service() { return *emulator_; }
  TestHome& Home() { return *home_; }
  FakeDocker& Docker() { return *docker_; }

  // Checks that the request was authorised by the identity's token headers (access token and
  // space) and carried no client certificate.
  void ExpectTokenHeaders(const ServiceRequest& request) const;

  // For failure messages: status, standard output and standard error of a run.
  static std::string Describe(const ProcessResult& result);
  // The text split at line ends (a final line end gives no empty last line).
  static std::vector<std::string> Lines(const std::string& text);
  // True when the plug-in under test carries a sanitizer run-time, which reserves address space
  // and memory of its own: limits and figures of memory mean nothing there.
  static bool PluginIsSanitized();

  Identity identity_;

 private:
  std::unique_ptr<TestHome> home_;
  std::unique_ptr<Emulator> emulator_;
  std::unique_ptr<FakeDocker> docker_;
  bool developerMode_ = false;
};

}  // namespace zt::test

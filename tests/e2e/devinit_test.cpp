// devinit against the emulator's plain port and the fake docker.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;

// The registry that the output and the docker login are expected to name. It is not derived from
// --host, which carries only the emulator's address and port.
constexpr const char* kDevRegistry = "registry.dev.skyloft.example";

// Runs devinit as a process of its own, then compares four traces of it: the text it printed, the
// requests the emulator logged, the calls the fake docker recorded and the Docker configuration
// left in the test's home.
class DevInitTest : public PluginTest {
 protected:
  // Hides the fixture's own set-up, so that has to be called explicitly. The namespace seeded here
  // must come back in the printed repository URL, as registry.dev.skyloft.example/acme_images.
  void SetUp() override {
    PluginTest::SetUp();
    Service().Seed({{"namespace", "acme_images"}});
  }

  // Colour is switched off so that the expected texts can be compared as plain strings.
  ProcessResult Run(const std::vector<std::string>& args) {
    return RunPlugin(args, {.env = {{"SKYLOFT_COLOR", "false"}}});
  }

  std::string DevHost() { return Service().Address() + ":8080"; }

  // Without a file the text "null" is parsed, so a comparison fails with a readable difference
  // instead of reading an empty optional.
  json DockerConfig() { return json::parse(Home().Read(".docker/config.json").value_or("null")); }
};

TEST_F(DevInitTest, WithoutHostItRefusesToStart) {
  ProcessResult r = Run({"devinit"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAILED\nDevelopment mode must have --host set.\n\n\n");
  // No recorded call means the refusal comes before docker is even asked whether it runs.
  EXPECT_TRUE(Docker().Calls().empty());
}

TEST_F(DevInitTest, ABareHostIsReachedOverPlainHttpAndTheHeadersLandInANewPrivateDockerConfig) {
  ProcessResult r = Run({"devinit", "--host", DevHost()});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // The whole output is compared, which also fixes the order of the steps: docker check, registry
  // login, headers, then the export hint.
  EXPECT_EQ(r.out,
            "Deleting old configuration file...\n"
            "Checking local Docker configuration...\n"
            "OK\n\nAuthenticating with registry at host name " +
                std::string(kDevRegistry) +
                "\n"
                "OK\nYour container was authenticated with the Zanthe Containers registry.\n"
                "Your private Skyloft repository is URL: " +
                std::string(kDevRegistry) +
                "/acme_images\n"
                "Successfully logged into the dev mode on " +
                DevHost() +
                "\n"
                "Adding Headers to docker configuration file...\n"
                "Do the following to use developer mode\n"
                "export ZT_DEV=true\n\n"
                "OK\n");

  auto lookup = Service().RequestsTo("GET", "/v3/registry/namespaces");
  // Stops here if the count is off, since the next lines index the first entry.
  ASSERT_EQ(lookup.size(), 1u);
  EXPECT_EQ(lookup[0].scheme, "http");
  EXPECT_EQ(lookup[0].Header("X-Auth-Token"), identity_.AccessToken());

  auto calls = Docker().Calls();
  // The first call is the check of the local daemon, which a later test makes fail through "info";
  // the second is the login.
  ASSERT_EQ(calls.size(), 2u);
  // The password goes through standard input and so stays off the command line; "--" ends the
  // options, so the registry can only be read as an operand.
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"login", "-u", "bearer", "--password-stdin", "--", kDevRegistry}));
  // Token, bar and organisation GUID, with no newline after them.
  EXPECT_EQ(calls[1].stdinData, identity_.AccessToken() + "|" + identity_.orgGuid);

  // Compares the complete document: a newly made file holds the two headers and nothing else.
  EXPECT_EQ(
      DockerConfig(),
      json({{"HttpHeaders", {{"X-Auth-Project-Id", identity_.spaceGuid}, {"X-Auth-Token", identity_.AccessToken()}}}}));
  // Owner only, because the file holds the access token.
  EXPECT_EQ(Home().Mode(".docker/config.json"), 0600u);
}

TEST_F(DevInitTest, AnExistingConfigurationKeepsEveryOtherMemberAndHeader) {
  // Covers three cases of the merge at once: User-Agent must stay, the stale X-Auth-Token must be
  // replaced and X-Auth-Project-Id must be added. The file starts out readable by others.
  Home().Write(".docker/config.json", R"({
  "auths": {"registry.localhost": {"auth": "abc"}},
  "HttpHeaders": {"User-Agent": "mine", "X-Auth-Token": "stale"},
  "detachKeys": "ctrl-x"
})",
               0644);
  ProcessResult r = Run({"devinit", "--host=http://" + DevHost()});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // JSON objects compare by key and value, so the order of members in the file is not checked.
  EXPECT_EQ(DockerConfig(), json({{"auths", {{"registry.localhost", {{"auth", "abc"}}}}},
                                  {"HttpHeaders",
                                   {{"User-Agent", "mine"},
                                    {"X-Auth-Token", identity_.AccessToken()},
                                    {"X-Auth-Project-Id", identity_.spaceGuid}}},
                                  {"detachKeys", "ctrl-x"}}));
  // The file now holds the token.
  EXPECT_EQ(Home().Mode(".docker/config.json"), 0600u);
}

TEST_F(DevInitTest, HeadersThatAreNotAnObjectAreReplacedWithAWarning) {
  // credsStore is there to show that replacing the unusable entry leaves its neighbours in place.
  Home().Write(".docker/config.json", R"({"HttpHeaders": "oops", "credsStore": "pass"})");
  ProcessResult r = Run({"devinit", "--host", DevHost()});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(r.out.find("Adding Headers to docker configuration file...\nThe HttpHeaders entry of the Docker "
                       "configuration file was not an object and has been replaced.\n"),
            std::string::npos)
      << Describe(r);
  json config = DockerConfig();
  EXPECT_EQ(config["credsStore"], "pass");
  EXPECT_EQ(config["HttpHeaders"]["X-Auth-Token"], identity_.AccessToken());
}

TEST_F(DevInitTest, WithDockerNotRunningItWarnsAndLeavesTheConfigurationAlone) {
  // Makes the daemon check fail, which the command treats as a warning: it still ends with status
  // 0.
  Docker().Answer("info", 1);
  Home().Write(".docker/config.json", "{\"auths\": {}}");
  ProcessResult r = Run({"devinit", "--host", DevHost()});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_TRUE(
      r.out.ends_with("Checking local Docker configuration...\nYour system was authenticated with the Zanthe "
                      "Containers API,\nhowever the local Docker daemon is not reachable to authenticate it\n"
                      "with the Zanthe Containers registry. You can still run Zanthe Containers\non the cloud "
                      "but will not be able to push or pull images.\n"))
      << Describe(r);
  // Compared as text rather than JSON, so even a rewrite with other spacing would show.
  EXPECT_EQ(Home().Read(".docker/config.json"), "{\"auths\": {}}");
  // The one call is the check itself; no login was tried after it.
  EXPECT_EQ(Docker().Calls().size(), 1u);
}

TEST_F(DevInitTest, ARefusedLoginOrNamespaceLookupEndsTheCommandBeforeTheConfigurationIsTouched) {
  Docker().Answer("login", 1, "", "denied\n");
  ProcessResult r = Run({"devinit", "--host", DevHost()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("**** exit status 1\n****denied\n"), std::string::npos) << Describe(r);
  EXPECT_FALSE(Home().Exists(".docker/config.json"));

  // Lets the login succeed again, so that only the failing lookup can end the second run. The
  // override serves a single request.
  Docker().Answer("login", 0);
  Service().Override(
      {{"method", "GET"}, {"path", "/v3/registry/namespaces"}, {"status", 500}, {"body", "boom"}, {"times", 1}});
  r = Run({"devinit", "--host", DevHost()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("FAILED\n\nboom\nThe service answered 500 Internal Server Error.\n\n\n")) << Describe(r);
  EXPECT_FALSE(Home().Exists(".docker/config.json"));
}

}  // namespace
}  // namespace zt::test

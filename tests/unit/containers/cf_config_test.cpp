/*
 * Writes a config.json below a temporary home folder, reads it back through GetCFConfig and
 * compares the fields and the warnings printed on the way. The fixture points HOME at that folder
 * and clears CF_HOME, so the settings of the user running the tests play no part. In the cases
 * tried here the reader does not throw on a missing or broken file: it prints a warning and
 * returns a Config with what it could read. The tests therefore check the returned values and the
 * captured text together.
 */
#include "containers-plugin/cf_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "sdk/terminal/terminal_ui.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// What the Cloud Foundry tool writes: its own letter case and members this view does not model.
const char* const kCloudFoundryFile = R"({
  "ConfigVersion": 3,
  "Target": "https://api.sky.localhost",
  "APIVersion": "2.150.0",
  "AuthorizationEndpoint": "https://login.sky.localhost",
  "DopplerEndPoint": "wss://doppler.sky.localhost:443",
  "UaaEndpoint": "https://uaa.sky.localhost",
  "RoutingAPIEndpoint": "https://api.sky.localhost/routing",
  "AccessToken": "bearer access-1",
  "SSHOAuthClient": "ssh-proxy",
  "UAAOAuthClient": "cf",
  "RefreshToken": "refresh-1",
  "OrganizationFields": {
    "GUID": "org-guid",
    "Name": "org",
    "QuotaDefinition": {"guid": "quota-guid", "name": "default", "memory_limit": 10240,
                        "instance_memory_limit": -1, "total_routes": 1000, "total_services": 100,
                        "non_basic_services_allowed": true}
  },
  "SpaceFields": {"GUID": "space-guid", "Name": "dev", "AllowSSH": true},
  "SSLDisabled": true,
  "AsyncTimeout": 7,
  "Trace": "",
  "ColorEnabled": "true",
  "Locale": "de-DE",
  "PluginRepos": [{"Name": "CF-Community", "URL": "https://plugins.cloudfoundry.org"}],
  "MinCLIVersion": "6.23.0",
  "MinRecommendedCLIVersion": "6.23.1"
})";

class CFConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so the tests of this fixture do not share a
    // folder. The name is the same in every run, so anything left by an interrupted run is removed
    // before the folder is made.
    home_ = fs::temp_directory_path() /
            ("zt-cfconfig-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(home_);
    fs::create_directories(home_ / ".cf");
    // Both variables must be saved before they are changed. Otherwise TearDown would put the
    // temporary folder back as HOME.
    savedHome_ = platform::GetEnv("HOME");
    savedCfHome_ = platform::GetEnv("CF_HOME");
    platform::SetEnv("HOME", home_.string());
    platform::UnsetEnv("CF_HOME");
  }
  void TearDown() override {
    Restore("HOME", savedHome_);
    Restore("CF_HOME", savedCfHome_);
    fs::remove_all(home_);
  }
  // An empty optional means the variable did not exist before the test. It is removed then,
  // because an empty value is not the same as an unset one.
  static void Restore(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      platform::SetEnv(name, *value);
    } else {
      platform::UnsetEnv(name);
    }
  }
  void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the next read. An existing file is replaced, which lets one test write the same path
    // repeatedly.
    std::ofstream(path) << content;
  }
  Config Read() { return GetCFConfig(ui_); }
  std::string Warnings() const { return out_.Text(); }

  fs::path home_;
  std::optional<std::string> savedHome_, savedCfHome_;
  platform::StringLineReader in_;
  platform::StringWriter out_;
  // Takes in_ and out_, so it must stay declared after them. Both of its output arguments are
  // out_, so Warnings() sees the text whichever of the two it was written to.
  TerminalUi ui_{in_, out_, out_};
};

TEST_F(CFConfigTest, ReadsTheFileTheCloudFoundryToolWrites) {
  WriteFile(home_ / ".cf" / "config.json", kCloudFoundryFile);
  Config c = Read();
  EXPECT_EQ(Warnings(), "");
  EXPECT_EQ(c.ConfigVersion, 3);
  EXPECT_EQ(c.Target, "https://api.sky.localhost");
  EXPECT_EQ(c.ApiVersion, "2.150.0");
  EXPECT_EQ(c.AuthorizationEndpoint, "https://login.sky.localhost");
  // The sample file has no such member, so the field stays empty and no warning is printed for it.
  EXPECT_EQ(c.LoggregatorEndpoint, "");
  EXPECT_EQ(c.DopplerEndpoint, "wss://doppler.sky.localhost:443");
  EXPECT_EQ(c.UaaEndpoint, "https://uaa.sky.localhost");
  EXPECT_EQ(c.AccessToken, "bearer access-1");
  EXPECT_EQ(c.SSHOAuthClient, "ssh-proxy");
  EXPECT_EQ(c.RefreshToken, "refresh-1");
  EXPECT_EQ(c.OrganizationFields.GUID, "org-guid");
  EXPECT_EQ(c.OrganizationFields.Name, "org");
  const Config::QuotaDefinition& q = c.OrganizationFields.Quotadefinition;
  EXPECT_EQ(q.Guid, "quota-guid");
  EXPECT_EQ(q.Name, "default");
  EXPECT_EQ(q.MemoryLimit, 10240);
  // A negative limit has to survive the reading, so the field must be signed.
  EXPECT_EQ(q.InstanceMemoryLimit, -1);
  EXPECT_EQ(q.TotalRoutes, 1000);
  EXPECT_EQ(q.TotalServices, 100);
  EXPECT_TRUE(q.NonBasicServicesAllowed);
  EXPECT_EQ(c.Spacefields.GUID, "space-guid");
  EXPECT_EQ(c.Spacefields.Name, "dev");
  EXPECT_TRUE(c.Spacefields.AllowSSH);
  EXPECT_TRUE(c.SslDisabled);
  EXPECT_EQ(c.AsyncTimeout, 7);
  EXPECT_EQ(c.ColorEnabled, "true");
  EXPECT_EQ(c.Locale, "de-DE");
  ASSERT_EQ(c.PluginRepos.size(), 1u);
  EXPECT_EQ(c.PluginRepos[0].Name, "CF-Community");
  EXPECT_EQ(c.PluginRepos[0].URL, "https://plugins.cloudfoundry.org");
  EXPECT_EQ(c.MinCliVersion, "6.23.0");
  EXPECT_EQ(c.MinRecommendedCliVersion, "6.23.1");
}

TEST_F(CFConfigTest, HonoursCfHomeLikeTheCoreConfiguration) {
  // The two files differ in their token, so the value read tells which file was used. CF_HOME
  // names the folder that contains .cf, not .cf itself.
  WriteFile(home_ / ".cf" / "config.json", R"({"RefreshToken": "from-home"})");
  WriteFile(home_ / "other" / ".cf" / "config.json", R"({"RefreshToken": "from-cf-home"})");
  platform::SetEnv("CF_HOME", (home_ / "other").string());
  EXPECT_EQ(Read().RefreshToken, "from-cf-home");

  platform::SetEnv("CF_HOME", (home_ / "nowhere").string());
  // The file below HOME still exists with "from-home", so an empty token shows that a bad CF_HOME
  // does not fall back to HOME.
  EXPECT_EQ(Read().RefreshToken, "");
  // The output was not cleared after the first read, so the exact match also proves that the
  // successful read printed nothing.
  EXPECT_EQ(Warnings(), "Error locating CF_HOME folder '" + (home_ / "nowhere").string() + "'\n");
}

TEST_F(CFConfigTest, WarnsAndKeepsWhatItHas) {
  std::string path = (home_ / ".cf" / "config.json").string();
  // SetUp creates the .cf folder but no file in it, so this read finds nothing to open.
  Config missing = Read();
  EXPECT_EQ(missing.Target, "");
  EXPECT_EQ(Warnings(), "open " + path + ": No such file or directory\n");

  out_.Clear();
  WriteFile(path, "{\"Target\": ");
  EXPECT_EQ(Read().Target, "");
  // For cut-off JSON the test requires some warning but leaves its wording open, unlike the two
  // exact messages in this test.
  EXPECT_NE(Warnings(), "");

  // A member of the wrong kind stops the reading there: earlier fields stay, later ones do not.
  out_.Clear();
  WriteFile(path, R"({"Target": "t", "SpaceFields": {"Name": "dev", "AllowSSH": "yes"}, "Locale": "fr-FR"})");
  Config partial = Read();
  EXPECT_EQ(partial.Target, "t");
  EXPECT_EQ(partial.Spacefields.Name, "dev");
  // The string "yes" is not converted to true. The field keeps its default, while Name, read just
  // before it in the same object, is kept.
  EXPECT_FALSE(partial.Spacefields.AllowSSH);
  EXPECT_EQ(partial.Locale, "");
  EXPECT_EQ(Warnings(), "json: cannot read string value into field AllowSSH of type bool\n");
}

}  // namespace
}  // namespace zt

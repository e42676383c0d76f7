// The plug-in context over real host and Cloud Foundry configuration files in a scratch home.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/configuration/core_config/repository.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/token_refresher/token_refresher.h"
#include "support/scoped_home.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::ScopedHome;
using test::WriteAll;

// Payload {"user_name":"ada","email":"ada@zt.localhost","user_id":"U-1"}.
constexpr const char* kAccessToken =
    "bearer eyJhbGciOiJub25lIn0.eyJ1c2VyX25hbWUiOiJhZGEiLCJlbWFpbCI6ImFkYUB6dC5sb2NhbGhvc3QiLCJ1c2VyX2lkIjoiVS0xIn0.c2ln";

// The access token repeats kAccessToken, so change both together. There is no Doppler entry: that
// address has to be derived from the Loggregator one.
constexpr const char* kCFConfig = R"({
  "ConfigVersion": 3,
  "Target": "https://api.zt.localhost",
  "APIVersion": "2.54.0",
  "AuthorizationEndpoint": "https://login.zt.localhost",
  "LoggregatorEndPoint": "wss://loggregator.zt.localhost:443",
  "UaaEndpoint": "http://127.0.0.1:1",
  "AccessToken": "bearer eyJhbGciOiJub25lIn0.eyJ1c2VyX25hbWUiOiJhZGEiLCJlbWFpbCI6ImFkYUB6dC5sb2NhbGhvc3QiLCJ1c2VyX2lkIjoiVS0xIn0.c2ln",
  "RefreshToken": "OLD-REFRESH",
  "OrganizationFields": {"GUID": "ORG-GUID", "Name": "the-org", "QuotaDefinition": {"name": "q", "memory_limit": 2048}},
  "SpaceFields": {"GUID": "SPACE-GUID", "Name": "the-space", "AllowSSH": true},
  "SSLDisabled": true
})";

// Hands out a fixed answer and remembers the refresh token it was given.
class FakeRefresher : public TokenRefresher {
 public:
  // The context takes ownership of the refresher, so the test sees the token through a pointer to
  // its own string, which must outlive every Refresh call.
  explicit FakeRefresher(Result<RefreshedTokens> answer, std::string* seen) : answer_(std::move(answer)), seen_(seen) {}
  Result<RefreshedTokens> Refresh(const std::string& oldRefreshToken) const override {
    *seen_ = oldRefreshToken;
    return answer_;
  }

 private:
  Result<RefreshedTokens> answer_;
  std::string* seen_;
};

class PluginContextTest : public ::testing::Test {
 protected:
  // Clears both variables first, because values inherited from the shell running the tests would
  // override the host file written here. Tests that need other contents overwrite the files before
  // they build a context.
  void SetUp() override {
    home_.env.Set("SKYLOFT_TRACE", std::nullopt);
    home_.env.Set("SKYLOFT_COLOR", std::nullopt);
    WriteAll(CFFile(), kCFConfig);
    WriteAll(HostFile(), R"({"Trace": "true", "ColorEnabled": "true", "Locale": "fr_FR", "HTTPTimeout": 30})");
  }

  fs::path CFFile() const { return home_.Path() / ".cf" / "config.json"; }
  fs::path HostFile() const { return home_.Path() / ".skyloft" / "config.json"; }

  // Each call builds a new repository over the same two files, so a second call shows what was
  // saved and not what an earlier repository holds in memory. Errors reported through the callback
  // collect in errors_; the callback captures the fixture, which therefore has to outlive the
  // repository.
  std::shared_ptr<ReadWriter> Repository() {
    return NewCoreConfigFromPath(CFFile().string(), HostFile().string(),
                                 [this](const Error& error) { errors_.push_back(error.message); });
  }

  ScopedHome home_;
  std::vector<std::string> errors_;
};

TEST_F(PluginContextTest, AnswersFromBothConfigurationFiles) {
  auto context = NewPluginContext("Zanthe-Containers", Repository());
  EXPECT_EQ(context->APIEndpoint(), "https://api.zt.localhost");
  EXPECT_EQ(context->APIVersion(), "2.54.0");
  EXPECT_EQ(context->AccessToken(), kAccessToken);
  EXPECT_EQ(context->AuthenticationEndpoint(), "https://login.zt.localhost");
  EXPECT_EQ(context->LoggregatorEndpoint(), "wss://loggregator.zt.localhost:443");
  // Derived, as the file has no such entry: "loggregator" in the host becomes "doppler", while
  // scheme, domain and port stay.
  EXPECT_EQ(context->DopplerEndpoint(), "wss://doppler.zt.localhost:443");
  EXPECT_EQ(context->UaaEndpoint(), "http://127.0.0.1:1");
  // The name, email and GUID are not fields of the file; they come from the payload of the access
  // token.
  EXPECT_EQ(context->Username(), "ada");
  EXPECT_EQ(context->UserEmail(), "ada@zt.localhost");
  EXPECT_EQ(context->UserGUID(), "U-1");
  EXPECT_EQ(context->CurrentOrg().guid, "ORG-GUID");
  EXPECT_EQ(context->CurrentOrg().name, "the-org");
  EXPECT_EQ(context->CurrentOrg().quotaDefinition.memoryLimitInMB, 2048);
  EXPECT_EQ(context->CurrentSpace().guid, "SPACE-GUID");
  EXPECT_EQ(context->CurrentSpace().name, "the-space");
  EXPECT_TRUE(context->CurrentSpace().allowSSH);
  EXPECT_TRUE(context->HasAPIEndpoint());
  EXPECT_TRUE(context->HasOrganization());
  EXPECT_TRUE(context->HasSpace());
  EXPECT_TRUE(context->IsLoggedIn());
  EXPECT_TRUE(context->IsSSLDisabled());
  EXPECT_EQ(context->Locale(), "fr_FR");
  EXPECT_EQ(context->HTTPTimeout(), 30);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PluginContextTest, WithoutATargetedSpaceTheSpaceIsEmpty) {
  // Replaces the whole file written by SetUp, so the space and both tokens are absent. Missing
  // fields must read as empty strings and false, not as a failure.
  WriteAll(CFFile(), R"({"ConfigVersion": 3, "Target": "https://api.zt.localhost", "APIVersion": "2"})");
  auto context = NewPluginContext("Zanthe-Containers", Repository());
  EXPECT_EQ(context->CurrentSpace().guid, "");
  EXPECT_EQ(context->CurrentSpace().name, "");
  EXPECT_FALSE(context->HasSpace());
  EXPECT_FALSE(context->IsLoggedIn());
}

TEST_F(PluginContextTest, TraceAndColourMayBeOverriddenFromTheEnvironment) {
  struct Case {
    std::optional<std::string> variable;
    std::string expected;
  };
  // The value comes back as text and is not parsed as a boolean, so a log path passes through
  // unchanged, for the colour setting too.
  const std::vector<Case> cases = {
      {std::nullopt, "true"},  // the host file's value
      {"", "true"},            // empty counts as unset
      {"false", "false"},
      {"/tmp/zt-trace.log", "/tmp/zt-trace.log"},
  };
  // One context serves all the cases, so a value remembered from an earlier case would fail the
  // next one.
  auto context = NewPluginContext("Zanthe-Containers", Repository());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)"));
    home_.env.Set("SKYLOFT_TRACE", c.variable);
    home_.env.Set("SKYLOFT_COLOR", c.variable);
    EXPECT_EQ(context->Trace(), c.expected);  // read at each call, never cached
    EXPECT_EQ(context->ColorEnabled(), c.expected);
  }
}

TEST_F(PluginContextTest, PluginDirectoryAndSettingsFileFollowTheHostConfigurationFolder) {
  const fs::path skyloftHome = home_.Path() / "elsewhere";
  // Moves only the plug-in folder: Repository() is still given explicit paths under home_, so both
  // configuration files are read from there.
  home_.env.Set("SKYLOFT_HOME", skyloftHome.string());
  auto context = NewPluginContext("Zanthe-Containers", Repository());
  const fs::path pluginDir = skyloftHome / ".skyloft" / "plugins" / "Zanthe-Containers";
  EXPECT_EQ(context->PluginDirectory(), pluginDir.string());
  EXPECT_FALSE(fs::exists(pluginDir / "config.json"));  // nothing is read before the first use

  // Nothing in the test creates the "elsewhere" tree, yet once Set returns the folders and the
  // file exist.
  ASSERT_TRUE(context->PluginConfig().Set("reg_host", "registry.zt.localhost"));
  EXPECT_EQ(ReadAll(pluginDir / "config.json"), "{\n  \"reg_host\": \"registry.zt.localhost\"\n}");
}

TEST_F(PluginContextTest, TheCloudFoundryFileIsReadAtTheFirstQueryThatNeedsIt) {
  // The broken file makes the moment of reading visible: as long as errors_ is empty, nobody has
  // tried to load it.
  WriteAll(CFFile(), "{ not json");
  bool nameAsked = false;
  // The name is given as a callable here, so the test can tell when the context first asks for it.
  auto context = NewPluginContext(
      [&] {
        nameAsked = true;
        return std::string("Zanthe-Containers");
      },
      Repository());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(context->Locale(), "fr_FR");  // the host file alone
  EXPECT_TRUE(errors_.empty());
  EXPECT_FALSE(nameAsked);

  // The first query that needs this file loads it. The failure goes to the error callback once and
  // the query itself answers with an empty string, unlike the plug-in's own settings, where a
  // broken file throws.
  EXPECT_EQ(context->APIEndpoint(), "");
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(ReadAll(CFFile()), "{ not json");
  // The folder ends in the plug-in name, so this call cannot be answered without running the
  // callable.
  EXPECT_TRUE(context->PluginDirectory().ends_with("Zanthe-Containers"));
  EXPECT_TRUE(nameAsked);
}

TEST_F(PluginContextTest, SuccessfulRefreshStoresBothTokens) {
  std::string seen;
  auto context = NewPluginContextWithRefresher(
      "Zanthe-Containers", Repository(),
      std::make_unique<FakeRefresher>(RefreshedTokens{"bearer NEW-ACCESS", "NEW-REFRESH"}, &seen));
  // Hands the stored refresh token to the refresher, stores both tokens it returns and answers
  // with the new access token.
  auto token = context->TokenRefresh();
  ASSERT_TRUE(token) << token.error().message;
  EXPECT_EQ(*token, "bearer NEW-ACCESS");
  EXPECT_EQ(seen, "OLD-REFRESH");
  EXPECT_EQ(context->AccessToken(), "bearer NEW-ACCESS");

  auto reread = Repository();  // what the next run sees
  EXPECT_EQ(reread->AccessToken(), "bearer NEW-ACCESS");
  EXPECT_EQ(reread->RefreshToken(), "NEW-REFRESH");
  // Saving the tokens must keep the rest of the file, here the targeted space.
  EXPECT_EQ(reread->SpaceFields().guid, "SPACE-GUID");
}

TEST_F(PluginContextTest, FailedRefreshLeavesTheStoredTokensAlone) {
  // Taken before either attempt, so the comparison at the end covers both failures byte for byte,
  // not just the two tokens.
  const std::string before = ReadAll(CFFile());
  std::string seen;
  auto faked = NewPluginContextWithRefresher(
      "Zanthe-Containers", Repository(),
      std::make_unique<FakeRefresher>(Fail("Invalid auth token: expired", ErrorKind::kInvalidToken), &seen));
  auto refused = faked->TokenRefresh();
  ASSERT_FALSE(refused);
  // The refresher's error reaches the caller unchanged, text and kind alike, so callers can act on
  // kInvalidToken.
  EXPECT_EQ(refused.error().message, "Invalid auth token: expired");
  EXPECT_EQ(refused.error().kind, ErrorKind::kInvalidToken);
  EXPECT_EQ(faked->AccessToken(), kAccessToken);

  // The UAA refresher over an endpoint where nobody listens.
  auto real = NewPluginContext("Zanthe-Containers", Repository());
  EXPECT_FALSE(real->TokenRefresh());
  EXPECT_EQ(real->AccessToken(), kAccessToken);
  EXPECT_EQ(ReadAll(CFFile()), before);
}

}  // namespace
}  // namespace zt

/*
 * Checks the repository that serves settings from two files, the program's own host file and the
 * Cloud Foundry file. Either one is loaded by the first query or setter that needs it and then
 * kept in memory; setters write their file back. Failures go to the callback given at creation,
 * which the fixture collects in errors_. The tests prepare files in a temporary home, call the
 * repository, then read the files again, often through a second repository that has nothing in
 * memory yet. The recurring rule is that a file that could not be read is not overwritten.
 */
#include "sdk/configuration/core_config/repository.h"

#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/operator_settings.h"
#include "support/scoped_home.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using test::Mode;
using test::ReadAll;
using test::ScopedHome;
using test::WriteAll;

// A repository over a fresh home that records every reported failure.
class RepositoryTest : public ::testing::Test {
 protected:
  fs::path HostFile() const { return home_.Path() / ".skyloft" / "config.json"; }
  fs::path CFFile() const { return home_.Path() / ".cf" / "config.json"; }
  // Gives a new repository on every call, so calling it again within a test shows what really
  // reached the disk. The callback holds the fixture, and all repositories of a test report into
  // the same list.
  std::shared_ptr<ReadWriter> Repository() {
    return NewCoreConfig([this](const Error& error) { errors_.push_back(error.message); });
  }
  void WriteCF(const ordered_json& document) { WriteAll(CFFile(), document.dump(2)); }
  // The POSIX mode. Windows keeps these files to their user through access lists instead (checked
  // by the platform's tests and end to end); its file modes say nothing about that.
  static void ExpectMode(const fs::path& path, unsigned mode) {
#ifdef _WIN32
    (void)path;
    (void)mode;
#else
    EXPECT_EQ(Mode(path), mode) << path;
#endif
  }

  ScopedHome home_;
  std::vector<std::string> errors_;
};

TEST_F(RepositoryTest, FreshHomeGetsAHostFileWithEveryKeyAndTheDefaultRepository) {
  // Creating the repository is not enough; this first query loads the host file and, finding none,
  // writes it.
  EXPECT_EQ(Repository()->Locale(), "");

  ASSERT_TRUE(fs::exists(HostFile()));
  ExpectMode(HostFile(), 0600);
  ExpectMode(HostFile().parent_path(), 0700);
  // ordered_json keeps the order of the file, so the comparison below covers the order of the keys
  // too.
  ordered_json written = ordered_json::parse(ReadAll(HostFile()));
  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys, ::testing::ElementsAre("CLIInfoEndpoint", "CLIDownloadPage", "CLILatestVersion", "MinCLIVersion",
                                           "MinRecommendedCLIVersion", "PluginRepos", "Locale", "Trace", "ColorEnabled",
                                           "HTTPTimeout", "CheckCLIVersionDisabled", "UsageStatsDisabled"));
  EXPECT_EQ(written["PluginRepos"],
            ordered_json::parse(R"([{"Name": "Skyloft", "URL": "https://plugins.skyloft.example"}])"));
  EXPECT_EQ(written["HTTPTimeout"], 0);
  EXPECT_EQ(written["UsageStatsDisabled"], false);
  EXPECT_EQ(written["CLIInfoEndpoint"], "");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RepositoryTest, EmptyEndpointsReadAsTheOperatorsDefaultsButStayEmptyInTheFile) {
  auto config = Repository();
  EXPECT_EQ(config->CLIInfoEndpoint(), settings::kCLIInfoEndpoint);
  EXPECT_EQ(config->CLIDownloadPage(), settings::kCLIDownloadPage);
  // Setting an unrelated value forces a write, which would store the operator's defaults if they
  // had been put into the loaded data instead of being filled in by the query.
  config->SetTrace("true");
  EXPECT_EQ(json::parse(ReadAll(HostFile()))["CLIInfoEndpoint"], "");
  EXPECT_EQ(Repository()->Trace(), "true");
}

TEST_F(RepositoryTest, HostFileIsReadIgnoringLetterCase) {
  // The letter case is ignored at both levels, for PLUGINREPOS as well as for name and url inside
  // it.
  WriteAll(HostFile(), R"({"locale": "de_DE", "httptimeout": 30, "PLUGINREPOS": [{"name": "a", "url": "u"}]})");
  auto config = Repository();
  EXPECT_EQ(config->Locale(), "de_DE");
  EXPECT_EQ(config->HTTPTimeout(), 30);
  EXPECT_EQ(config->PluginRepos(), (std::vector<PluginRepo>{{"a", "u"}}));
}

TEST_F(RepositoryTest, PluginReposAreFoundIgnoringCaseAppendedAndRemovedFirstMatchOnly) {
  auto config = Repository();
  auto [found, ok] = config->PluginRepo("skyloft");
  EXPECT_TRUE(ok);
  EXPECT_EQ(found.name, "Skyloft");
  EXPECT_FALSE(config->PluginRepo("other").second);

  // Two entries share a name on purpose: adding does not look for duplicates, and the removal by
  // EXTRA takes the first one, leaving the entry with the second address. Removing an unknown name
  // changes nothing.
  config->SetPluginRepo({"Extra", "https://one.localhost"});
  config->SetPluginRepo({"Extra", "https://two.localhost"});
  config->UnSetPluginRepo("EXTRA");
  config->UnSetPluginRepo("nothing-by-that-name");
  std::vector<PluginRepo> expected{{"Skyloft", std::string(settings::kSkyloftPluginRepoURL)},
                                   {"Extra", "https://two.localhost"}};
  EXPECT_EQ(config->PluginRepos(), expected);
  EXPECT_EQ(Repository()->PluginRepos(), expected);
}

TEST_F(RepositoryTest, IsMinCLIVersionComparesStrictSemanticVersions) {
  auto config = Repository();
  // An empty minimum accepts the version. A text with two numbers, such as 1.2, is no full version
  // and makes the answer false on either side. Parts compare as numbers, so 1.10.0 is above 1.2.3
  // because 10 exceeds 2. A pre-release lies below its release, and build metadata after the plus
  // sign does not count.
  struct Case {
    std::string minimum, version;
    bool expected;
  } cases[] = {
      {"", "1.2.3", true},
      {"1.2.3", "1.2.3", true},
      {"1.2.4", "1.2.3", false},
      {"1.2", "1.2.3", false},
      {"1.2.3", "1.2", false},
      {"1.2.3", "1.10.0", true},
      {"1.0.0", "1.0.0-rc.1", false},
      {"1.0.0-rc.1", "1.0.0", true},
      {"1.0.0", "1.0.0+build.7", true},
  };
  for (const Case& c : cases) {
    config->SetMinCLIVersion(c.minimum);
    EXPECT_EQ(config->IsMinCLIVersion(c.version), c.expected) << c.minimum << " vs " << c.version;
  }
}

TEST_F(RepositoryTest, MissingCloudFoundryFileIsCreatedWithTheCommunityRepository) {
  // A query about the Cloud Foundry settings is what creates this file, with an empty endpoint in
  // it.
  EXPECT_FALSE(Repository()->HasAPIEndpoint());
  ASSERT_TRUE(fs::exists(CFFile()));
  ExpectMode(CFFile(), 0600);
  ExpectMode(CFFile().parent_path(), 0700);
  json written = json::parse(ReadAll(CFFile()));
  EXPECT_EQ(written["ConfigVersion"], 3);
  EXPECT_EQ(written["PluginRepos"][0]["Name"], "CF-Community");
  EXPECT_TRUE(errors_.empty());
}

// A complete file shared by several tests, which copy it before changing a member. It carries
// members the repository does not model, such as UAAOAuthClient, CFOnK8s and future_quota_member,
// so that a write can be checked for keeping them.
const ordered_json kCloudFoundryFile = ordered_json::parse(R"({
  "ConfigVersion": 3,
  "Target": "https://api.eu.skyloft.localhost",
  "APIVersion": "2.100.0",
  "LoggregatorEndPoint": "wss://loggregator.loggregator.localhost:443",
  "UaaEndpoint": "https://uaa.localhost",
  "AccessToken": "bearer a.b.c",
  "RefreshToken": "refresh",
  "OrganizationFields": {"GUID": "org-1", "Name": "org", "QuotaDefinition": {"name": "q", "memory_limit": 1024,
                         "total_reserved_route_ports": "5", "future_quota_member": 1}},
  "SpaceFields": {"GUID": "space-1", "Name": "dev", "AllowSSH": true},
  "SSLDisabled": true,
  "UAAOAuthClient": "cf",
  "CFOnK8s": {"Enabled": false}
})");

TEST_F(RepositoryTest, CloudFoundryQueriesFollowTheFile) {
  WriteCF(kCloudFoundryFile);
  auto config = Repository();
  EXPECT_EQ(config->APIEndpoint(), "https://api.eu.skyloft.localhost");
  EXPECT_TRUE(config->HasAPIEndpoint());
  EXPECT_TRUE(config->HasOrganization());
  EXPECT_TRUE(config->HasSpace());
  EXPECT_TRUE(config->IsLoggedIn());
  EXPECT_TRUE(config->IsSSLDisabled());
  EXPECT_EQ(config->OrganizationFields().quotaDefinition.memoryLimitInMB, 1024);
  EXPECT_EQ(config->SpaceFields(), (SpaceFields{"space-1", "dev", true}));
  // The address is derived from the loggregator one: the first label is exchanged for doppler, and
  // the second loggregator, the scheme and the port stay.
  EXPECT_EQ(config->DopplerEndpoint(), "wss://doppler.loggregator.localhost:443");
  // The first label, api, is dropped from the endpoint's host.
  EXPECT_EQ(config->Domain(), "eu.skyloft.localhost");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RepositoryTest, OtherConfigVersionReadsAsEmpty) {
  ordered_json version2 = kCloudFoundryFile;
  // Apart from the version the document is complete, so the empty answers come from the version
  // alone. It is not reported as a failure either.
  version2["ConfigVersion"] = 2;
  WriteCF(version2);
  auto config = Repository();
  EXPECT_FALSE(config->HasAPIEndpoint());
  EXPECT_FALSE(config->IsLoggedIn());
  EXPECT_EQ(config->APIEndpoint(), "");
  EXPECT_EQ(config->SpaceFields(), SpaceFields{});
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RepositoryTest, CorruptCloudFoundryFileIsReportedAndNeverOverwritten) {
  // The text breaks off in the middle of a member, as after an interrupted write.
  const std::string corrupt = "{\"Target\": \"https://api.localhost\", \"AccessToken\": ";
  WriteAll(CFFile(), corrupt);
  auto config = Repository();

  EXPECT_FALSE(config->IsLoggedIn());
  config->SetAccessToken("bearer new");

  EXPECT_EQ(ReadAll(CFFile()), corrupt);
  // The query reports the failed load, naming the file, and the setter reports that it did not
  // write.
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_THAT(errors_[0], ::testing::HasSubstr(CFFile().string()));
  EXPECT_THAT(errors_[1], ::testing::HasSubstr("left unchanged"));
}

// A host file that cannot be read is reported once, by the query that loaded it, reads as empty,
// and is never rewritten: a setter would otherwise replace the user's file with defaults.
TEST_F(RepositoryTest, UnreadableHostFileIsReportedOnceAndNeverOverwritten) {
  // A hundred thousand nested arrays could exhaust the stack of code that recurses once per level.
  // The brackets are balanced, so the depth and the wrong kind of value are the only things amiss.
  const std::string deep = "{\"Locale\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  for (const std::string& content : {std::string("{\"Locale\": \"de"), std::string(""), std::string("[]"),
                                     std::string(R"({"HTTPTimeout": "soon"})"), deep}) {
    WriteAll(HostFile(), content);
    errors_.clear();
    // A new repository is needed for each content, because one that has tried to load the file
    // does not try again.
    auto config = Repository();
    EXPECT_EQ(config->Locale(), "") << content.substr(0, 20);
    EXPECT_EQ(config->HTTPTimeout(), 0) << content.substr(0, 20);
    config->SetLocale("fr_FR");

    EXPECT_EQ(ReadAll(HostFile()), content);
    // Two queries and a setter ran, yet there are two errors: one for the load and one for the
    // refused write.
    ASSERT_EQ(errors_.size(), 2u) << content.substr(0, 20);
    EXPECT_THAT(errors_[0], ::testing::HasSubstr(HostFile().string()));
    EXPECT_THAT(errors_[1], ::testing::HasSubstr("left unchanged"));
  }
}

// The callback may throw (a command run aborts on the first failure): the exception reaches the
// caller, and the repository stays usable for the queries that follow.
TEST_F(RepositoryTest, ThrowingCallbackReachesTheCallerOfTheLoad) {
  WriteAll(HostFile(), "not json");
  WriteAll(CFFile(), "not json either");
  // The callback throws on every report, so a query that returns normally proves that nothing was
  // reported.
  auto config = NewCoreConfig([](const Error& error) { throw std::runtime_error(error.message); });
  EXPECT_THROW(config->Locale(), std::runtime_error);
  // The failed load counts as done although the callback threw. Were it repeated, this query would
  // throw like the one before.
  EXPECT_EQ(config->Trace(), "");
  // The Cloud Foundry file is loaded separately and so has its own first report.
  EXPECT_THROW(config->IsLoggedIn(), std::runtime_error);
  EXPECT_FALSE(config->IsLoggedIn());
  EXPECT_EQ(ReadAll(HostFile()), "not json");
  EXPECT_EQ(ReadAll(CFFile()), "not json either");
}

TEST_F(RepositoryTest, WrongKindOfMemberCountsAsUnreadableToo) {
  const std::string odd = R"({"ConfigVersion": 3, "Target": 42})";
  WriteAll(CFFile(), odd);
  auto config = Repository();
  // The setter is the first call here, so it reports both the failed load and the refused write.
  // The version is right; the number in Target is what makes the file unreadable.
  config->SetRefreshToken("r");
  EXPECT_EQ(ReadAll(CFFile()), odd);
  EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(RepositoryTest, CloudFoundryWriteKeepsMembersItDoesNotModelAndTheFilesMode) {
  WriteCF(kCloudFoundryFile);
  // A mode other than the 0600 of a new file, to show that a rewrite keeps what it finds.
  fs::permissions(CFFile(), fs::perms(0640));
  auto config = Repository();
  config->SetAccessToken("bearer fresh");
  config->SetSpaceFields({"space-2", "prod", false});

  ordered_json written = ordered_json::parse(ReadAll(CFFile()));
  EXPECT_EQ(written["AccessToken"], "bearer fresh");
  EXPECT_EQ(written["RefreshToken"], "refresh");
  EXPECT_EQ(written["SpaceFields"]["Name"], "prod");
  EXPECT_EQ(written["UAAOAuthClient"], "cf");
  EXPECT_EQ(written["CFOnK8s"], ordered_json::parse(R"({"Enabled": false})"));
  // Neither setter touched the organization, so its nested members must survive, known or not. The
  // guid the quota lacked is not added as an empty one either.
  EXPECT_EQ(written["OrganizationFields"]["QuotaDefinition"]["future_quota_member"], 1);
  EXPECT_EQ(written["OrganizationFields"]["QuotaDefinition"]["total_reserved_route_ports"], "5");
  EXPECT_FALSE(written["OrganizationFields"]["QuotaDefinition"].contains("guid"));
  EXPECT_EQ(written.begin().key(), "ConfigVersion");
  ExpectMode(CFFile(), 0640);

  // The new organization brings an empty quota, which replaces the old one, so the reserved ports
  // must disappear rather than linger from the earlier file.
  config->SetOrganizationFields({"org-2", "other", {}});
  written = ordered_json::parse(ReadAll(CFFile()));
  EXPECT_FALSE(written["OrganizationFields"]["QuotaDefinition"].contains("total_reserved_route_ports"));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(RepositoryTest, ReloadSeesChangesMadeByAnotherProcess) {
  WriteCF(kCloudFoundryFile);
  auto config = Repository();
  EXPECT_EQ(config->RefreshToken(), "refresh");
  ordered_json changed = kCloudFoundryFile;
  changed["RefreshToken"] = "rotated";
  WriteCF(changed);
  // The file has changed already, but the loaded data answers until a reload is asked for.
  EXPECT_EQ(config->RefreshToken(), "refresh");
  config->ReloadCFConfig();
  EXPECT_EQ(config->RefreshToken(), "rotated");
}

TEST_F(RepositoryTest, MissingCFHomeIsReportedAndTheRepositoryGoesOn) {
  // The folder is not created, so the Cloud Foundry file cannot even be located. Queries on it
  // read as empty, and the host file, which does not depend on CF_HOME, still works.
  home_.env.Set("CF_HOME", (home_.Path() / "absent").string());
  auto config = Repository();
  EXPECT_FALSE(config->IsLoggedIn());
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_[0], "Error locating CF_HOME folder '" + (home_.Path() / "absent").string() + "'");
  EXPECT_EQ(config->Locale(), "");
}

TEST_F(RepositoryTest, UserFactsComeFromTheTokenPayloadInEitherBase64Alphabet) {
  // The same payload in two spellings: this one uses plus, slash and padding at the end, the other
  // hyphen and underscore without padding.
  const std::string standard =
      "eyJ1c2VyX25hbWUiOiJhbm4/Pz8+Pj4iLCJlbWFpbCI6ImFubkBleGFtcGxlLmxvY2FsaG9zdCIsInVzZXJfaWQiOiJ1LTF+fn4ifQ==";
  const std::string urlSafe =
      "eyJ1c2VyX25hbWUiOiJhbm4_Pz8-Pj4iLCJlbWFpbCI6ImFubkBleGFtcGxlLmxvY2FsaG9zdCIsInVzZXJfaWQiOiJ1LTF-fn4ifQ";
  // A token needs a type word, a space and three pieces separated by dots, of which the middle one
  // is decoded. If a step fails, the three facts are empty. The question marks are escaped so that
  // two of them and a following sign cannot be taken for a trigraph.
  struct Case {
    std::string token, user, email, guid;
  } cases[] = {
      {"bearer h." + standard + ".s", "ann\?\?\?>>>", "ann@example.localhost", "u-1~~~"},
      {"bearer h." + urlSafe + ".s", "ann\?\?\?>>>", "ann@example.localhost", "u-1~~~"},
      {"h." + urlSafe + ".s", "", "", ""},     // no type word
      {"bearer h." + urlSafe, "", "", ""},     // two pieces
      {"bearer h.!!!.s", "", "", ""},          // not Base64
      {"bearer h.bm90IGpzb24.s", "", "", ""},  // "not json"
      {"", "", "", ""},
  };
  auto config = Repository();
  for (const Case& c : cases) {
    // The facts follow the current token, so values from the previous case must not remain.
    config->SetAccessToken(c.token);
    EXPECT_EQ(config->Username(), c.user) << c.token;
    EXPECT_EQ(config->UserEmail(), c.email) << c.token;
    EXPECT_EQ(config->UserGUID(), c.guid) << c.token;
  }
}

TEST_F(RepositoryTest, DomainDropsTheFirstLabelOfTheEndpointsHost) {
  // User name and path are removed while the port stays. A host with a single label is kept whole,
  // and so is "host.", because nothing follows its dot. An address without a scheme, or one that
  // does not parse, gives an empty domain.
  struct Case {
    std::string endpoint, domain;
  } cases[] = {
      {"https://api.eu.skyloft.localhost:443/v2", "eu.skyloft.localhost:443"},
      {"https://user@api.skyloft.localhost", "skyloft.localhost"},
      {"https://localhost", "localhost"},
      {"https://host./", "host."},
      {"", ""},
      {"api.skyloft.localhost", ""},  // no scheme: no host part
      {"https://bad\x01host.localhost", ""},
  };
  auto config = Repository();
  for (const Case& c : cases) {
    config->SetAPIEndpoint(c.endpoint);
    EXPECT_EQ(config->Domain(), c.domain) << c.endpoint;
  }
}

using RepositoryConcurrency = RepositoryTest;

// The alias gives these tests a suite name of their own, by which they can be selected, while the
// fixture stays the same.
TEST_F(RepositoryConcurrency, QueriesAndSettersOnBothFilesFromSeveralThreads) {
  WriteCF(kCloudFoundryFile);
  auto config = Repository();
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    // The number is captured by value because the loop goes on changing it; the repository may be
    // captured by reference since the threads are joined before it goes out of scope.
    workers.emplace_back([&config, i] {
      for (int n = 0; n < 25; ++n) {
        config->SetLocale("xx_" + std::to_string(i));
        (void)config->Locale();
        config->SetRefreshToken("r" + std::to_string(i));
        (void)config->IsLoggedIn();
        // True for n of 0, 10 and 20, so each thread reloads three times while others may be
        // writing.
        if (n % 10 == 0) config->ReloadCFConfig();
      }
    });
  }
  // The list of errors and the files are examined after the join, when no thread is working on
  // them.
  for (auto& worker : workers) worker.join();
  EXPECT_THAT(errors_, ::testing::IsEmpty());
  // Overlapping writes would show up as a file that no longer parses.
  EXPECT_NO_THROW(json::parse(ReadAll(HostFile())));
  // This member is not modelled, so finding it shows that it came through the many rewrites and
  // reloads.
  EXPECT_EQ(json::parse(ReadAll(CFFile()))["UAAOAuthClient"], "cf");
}

}  // namespace
}  // namespace zt

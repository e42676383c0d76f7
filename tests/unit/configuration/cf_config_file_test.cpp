/*
 * Checks the reader of the Cloud Foundry tool's configuration file, which takes the file as it
 * finds it and reports trouble through a callback instead of failing. The fixture places the file
 * in a temporary home, and Read collects the reported texts in warnings_. Tests write a file, read
 * it, then compare the record, the warnings and often the file itself, which must not have
 * changed.
 */
#include "sdk/configuration/core_config/cf_config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_home.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::ScopedHome;
using test::WriteAll;

// What the Cloud Foundry tool writes: its own letter case, an older version and members the record
// does not model.
const char* const kWrittenByTheTool = R"({
  "ConfigVersion": 2,
  "Target": "https://api.sky.localhost",
  "apiVersion": "2.150.0",
  "AccessToken": "bearer access-1",
  "UAAOAuthClient": "cf",
  "RefreshToken": "refresh-1",
  "OrganizationFields": {
    "Guid": "org-guid",
    "QuotaDefinition": {"name": "default", "memory_limit": 10240, "instance_memory_limit": -1}
  },
  "SpaceFields": {"GUID": "space-guid", "Name": "dev", "AllowSSH": true},
  "AsyncTimeout": 7,
  "PluginRepos": [{"Name": "CF-Community", "Url": "https://plugins.localhost"}],
  "MinCLIVersion": "6.23.0"
})";

class CFConfigFileTest : public ::testing::Test {
 protected:
  fs::path File() const { return home_.Path() / ".cf" / "config.json"; }
  // Clears the warnings first, so that warnings_ describes the latest read and one test can read
  // several times.
  CFConfigData Read() {
    warnings_.clear();
    return ReadCFConfigFile([this](const Error& failure) { warnings_.push_back(failure.Text()); });
  }

  ScopedHome home_;
  std::vector<std::string> warnings_;
};

// Any version is read, every spelling of a key is found, and the file is left byte for byte.
TEST_F(CFConfigFileTest, ReadsTheFileAsItStandsAndNeverWritesIt) {
  WriteAll(File(), kWrittenByTheTool);
  const CFConfigData c = Read();
  EXPECT_TRUE(warnings_.empty());
  // The version is handed on as a plain value: a 2 does not make the reader discard the rest.
  EXPECT_EQ(c.configVersion, 2);
  EXPECT_EQ(c.target, "https://api.sky.localhost");
  EXPECT_EQ(c.apiVersion, "2.150.0");
  EXPECT_EQ(c.refreshToken, "refresh-1");
  EXPECT_EQ(c.organizationFields.guid, "org-guid");
  EXPECT_EQ(c.organizationFields.quotaDefinition.memoryLimit, 10240);
  EXPECT_EQ(c.organizationFields.quotaDefinition.instanceMemoryLimit, -1);
  EXPECT_EQ(c.spaceFields.name, "dev");
  EXPECT_TRUE(c.spaceFields.allowSSH);
  EXPECT_EQ(c.asyncTimeout, 7u);
  ASSERT_EQ(c.pluginRepos.size(), 1u);
  EXPECT_EQ(c.pluginRepos[0].url, "https://plugins.localhost");
  EXPECT_EQ(c.minCLIVersion, "6.23.0");
  // Comparing the raw text would also reveal a rewrite that merely changed the layout or letter
  // case.
  EXPECT_EQ(ReadAll(File()), kWrittenByTheTool);
}

TEST_F(CFConfigFileTest, MissingFileOrFolderIsAWarningAndStaysMissing) {
  // A missing file gives an empty record, so callers can go on without a special case.
  EXPECT_EQ(Read().refreshToken, "");
  EXPECT_EQ(warnings_, std::vector<std::string>{"open " + File().string() + ": No such file or directory"});
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_FALSE(fs::exists(File().parent_path()));

  // CF_HOME names the folder that contains .cf, not .cf itself.
  WriteAll(home_.Path() / "other" / ".cf" / "config.json", R"({"RefreshToken": "from-cf-home"})");
  home_.env.Set("CF_HOME", (home_.Path() / "other").string());
  EXPECT_EQ(Read().refreshToken, "from-cf-home");
  EXPECT_TRUE(warnings_.empty());

  // A CF_HOME that does not exist is an error of its own; the reader does not fall back to the
  // home folder.
  home_.env.Set("CF_HOME", (home_.Path() / "nowhere").string());
  EXPECT_EQ(Read().refreshToken, "");
  EXPECT_EQ(warnings_,
            std::vector<std::string>{"Error locating CF_HOME folder '" + (home_.Path() / "nowhere").string() + "'"});
}

// A damaged file is reported and what was read before the damage is kept; nothing is rewritten.
TEST_F(CFConfigFileTest, DamageIsReportedAndStopsTheReadingThere) {
  struct Case {
    const char* name;
    const char* content;
    const char* refreshToken;
    const char* locale;
    const char* warning;  // empty: none; "*": any text
  };
  // Members are taken in file order, so a token ahead of the damage survives and one behind it is
  // lost. Broken JSON is different: the text has to parse as a whole first, so even a leading
  // token is dropped. A list member of the wrong kind is skipped and reading goes on, which is why
  // Locale is still "fr" there, while a wrong item inside a list ends it. A null item passes
  // without a warning, as does a file that is just null.
  const Case cases[] = {
      {"not json", R"({"RefreshToken": "r", )", "", "", "*"},
      {"only null", "null", "", "", ""},
      {"not an object", "[1]", "", "", "json: cannot read array value into field Config of type object"},
      {"scalar before the token", R"({"Target": 1, "RefreshToken": "r"})", "", "",
       "json: cannot read number value into field Target of type string"},
      {"nested after the token", R"({"RefreshToken": "r", "SpaceFields": {"AllowSSH": "yes"}, "Locale": "fr"})", "r",
       "", "json: cannot read string value into field AllowSSH of type bool"},
      {"object of the wrong kind", R"({"RefreshToken": "r", "OrganizationFields": [], "Locale": "fr"})", "r", "",
       "json: cannot read array value into field OrganizationFields of type object"},
      {"list of the wrong kind", R"({"RefreshToken": "r", "PluginRepos": {}, "Locale": "fr"})", "r", "fr",
       "json: cannot read object value into field PluginRepos of type list"},
      {"list item of the wrong kind", R"({"RefreshToken": "r", "PluginRepos": [null, 3], "MinCLIVersion": "1"})", "r",
       "", "json: cannot read number value into field PluginRepos of type list of objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(File(), c.content);
    const CFConfigData read = Read();
    EXPECT_EQ(read.refreshToken, c.refreshToken);
    EXPECT_EQ(read.locale, c.locale);
    // The wording for malformed JSON is left open; one warning with some text is enough.
    if (std::string(c.warning) == "*") {
      ASSERT_EQ(warnings_.size(), 1u);
      EXPECT_NE(warnings_[0], "");
    } else if (std::string(c.warning).empty()) {
      EXPECT_TRUE(warnings_.empty());
    } else {
      EXPECT_EQ(warnings_, std::vector<std::string>{c.warning});
    }
    EXPECT_EQ(ReadAll(File()), c.content);
  }
}

}  // namespace
}  // namespace zt

#include "containers-plugin/cli/help.h"

#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "containers-plugin/cli/command_table.h"
#include "sdk/plugin/metadata_json.h"
#include "support/english_catalogue.h"

namespace zt {
namespace {

class Catalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::UseEnglishCatalogue();
    ASSERT_EQ(CurrentTranslator().Locale(), "en_US");
    InitHelpContent();
  }
};

TEST_F(Catalogue, HoldsSixtyUniqueEntriesOfTheZtNamespace) {
  const PluginMetadata m = BuildPluginMetadata();
  EXPECT_EQ(m.name, "Zanthe-Containers");
  EXPECT_EQ(m.version.String(), "1.0.0");
  EXPECT_EQ(m.minCliVersion.String(), "0.4.1");
  ASSERT_EQ(m.namespaces.size(), 1u);
  EXPECT_EQ(m.namespaces[0].name, "zt");
  EXPECT_EQ(m.namespaces[0].description, "Manage containers on Skyloft");
  ASSERT_EQ(m.commands.size(), 60u);
  std::set<std::string> names;
  for (const Command& c : m.commands) {
    EXPECT_EQ(c.namespaceName, "zt");
    EXPECT_EQ(c.alias, "");
    EXPECT_FALSE(c.flags.has_value());
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    if (c.name != "*") {
      EXPECT_FALSE(c.description.empty()) << c.name;
      EXPECT_EQ(c.usage.rfind("skyloft zt " + c.name, 0), 0u) << c.name;
    }
  }
  EXPECT_EQ(m.commands.front().name, "attach");
  EXPECT_EQ(m.commands[57].name, "wait-status");
  EXPECT_EQ(m.commands[58].name, "help");
  EXPECT_EQ(m.commands.back().name, "*");
}

TEST_F(Catalogue, LookupsAreExactAndTranslated) {
  struct Case {
    const char* name;
    const char* description;
    const char* usage;
  };
  const Case cases[] = {
      {"group-create", "Create a new container group", nullptr},
      {"logs", "Fetch the logs of a container", "skyloft zt logs [OPTIONS] CONTAINER"},
      {"unprovision", "Delete a space from the Zanthe Containers", "skyloft zt unprovision [--force, -f]"},
      {"cp", nullptr,
       "skyloft zt cp [OPTIONS] CONTAINER:SRC_PATH DEST_PATH|-\n   skyloft zt cp [OPTIONS] SRC_PATH|- CONTAINER:DEST_PATH"},
      {"start", "Start a stopped container (docker is required)", "skyloft zt start [COMMAND OPTIONS] [ARGUMENTS...]"},
      {"help", "Show help of Zanthe Containers plug-in", "skyloft zt help COMMAND"},
      {"*", "", ""},
      {"Groups", "", ""},
      {"group", "", ""},
      {"devinit", "", ""},  // routed, but not offered
      {"", "", ""},
  };
  for (const Case& c : cases) {
    if (c.description) {
      EXPECT_EQ(GetDescriptionForCommand(c.name), c.description) << c.name;
    }
    if (c.usage) {
      EXPECT_EQ(GetUsageForCommand(c.name), c.usage) << c.name;
    }
  }
  EXPECT_NE(
      GetUsageForCommand("group-create").find("[--bind SERVICE_INSTANCE_NAME] IMAGE_NAME [COMMAND [COMMAND ...]]"),
      std::string::npos);
}

TEST_F(Catalogue, MetadataDocumentEndsWithTheCatchAllEntry) {
  const std::string json = EncodeMetadata(BuildPluginMetadata());
  EXPECT_EQ(json.rfind(R"({"Name":"Zanthe-Containers","Version":{"Major":1,"Minor":0,"Build":0},)", 0), 0u);
  const std::string tail = R"({"Namespace":"zt","Name":"*","Alias":"","Description":"","Usage":"","Flags":null}]})";
  ASSERT_GE(json.size(), tail.size());
  EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
}

TEST_F(Catalogue, OverviewLinesAlignDescriptionsAtColumnTwentyFour) {
  const std::string& help = HelpContent();
  EXPECT_EQ(help.rfind("skyloft zt COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n\nZanthe Containers commands:\n\n"
                       "    attach(Docker)      Attach to a running container\n",
                       0),
            0u);
  for (const char* line : {"\n    volume-space-remove Remove a space from a volume\n",
                           "\n    wait-status         Wait for a single container or container group",
                           "\n    logs(Docker)        Fetch the logs of a container\n"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  const std::string end =
      "non-transient state\n    help\n\n"
      "You can run \"docker COMMAND --help\" for more information on commands that are followed by (Docker).\n"
      "Use \"export SKYLOFT_TRACE=true\" or \"skyloft zt COMMAND -v|--verbose [COMMAND OPTIONS] [ARGUMENTS...]\" "
      "to enable debug mode.\n\n"
      "For a full list of CLI commands, see the Zanthe Containers documentation at: "
      "https://docs.skyloft.example/containers\n\n";
  ASSERT_GE(help.size(), end.size());
  EXPECT_EQ(help.substr(help.size() - end.size()), end);
}

}  // namespace
}  // namespace zt

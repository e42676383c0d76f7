// A command run before the user has chosen an endpoint, logged in or targeted a space says which
// host command fixes it (on standard error when JSON is asked for), ends with status 1 and sends
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

class LoginGuardTest : public PluginTest {};

TEST_F(LoginGuardTest, NoEndpointOrNoTokenSaysWhichHostCommandFixesIt) {
  struct Case {
    nlohmann::json changes;
    std::string out;
  } cases[] = {
      {{{"Target", ""}}, "No API endpoint set. Use 'skyloft api' to set an endpoint.\n\n"},
      {{{"Target", ""}, {"AccessToken", ""}}, "No API endpoint set. Use 'skyloft api' to set an endpoint.\n\n"},
      {{{"AccessToken", ""}}, "Not logged in. Use 'skyloft login' to log in.\n\n"},
      {{{"SpaceFields", {{"GUID", ""}, {"Name", ""}, {"AllowSSH", false}}}},
       "No space targeted. Use 'skyloft target -s SPACE' to target a space.\n\n"},
  };
  for (const Case& c : cases) {
    Home().WriteCfConfig(Service().HttpsUrl(), identity_, c.changes);
    ProcessResult r = RunPlugin({"groups"}, {.env = {{"SKYLOFT_COLOR", "false"}}});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, c.out) << c.changes.dump();
    EXPECT_EQ(r.err, "");
    // With JSON asked for, standard output carries JSON alone: the hint goes to standard error.
    for (const char* format : {"--format=json", "-format"}) {
      std::vector<std::string> args = {"groups", format};
      if (std::string_view(format) == "-format") args.emplace_back("json");
      ProcessResult json = RunPlugin(args, {.env = {{"SKYLOFT_COLOR", "true"}}});
      EXPECT_EQ(json.status, 1) << Describe(json);
      EXPECT_EQ(json.out, "") << format;
      EXPECT_EQ(json.err, c.out) << format;
    }
  }
  EXPECT_TRUE(Service().Requests().empty());
}

// Without a space every command that talks to the service stops before it sends anything, init
// (which would otherwise go round between the service's refusal and a new login) among them; the
// hint speaks the configured language.
TEST_F(LoginGuardTest, NoSpaceTargetedStopsEveryCommandBeforeItSendsAnything) {
  const nlohmann::json noSpace = {{"GUID", ""}, {"Name", ""}, {"AllowSSH", false}};
  struct Case {
    std::string locale;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"", {"init"}, "No space targeted. Use 'skyloft target -s SPACE' to target a space.\n\n"},
      {"",
       {"group-create", "--name", "web", "nginx"},
       "No space targeted. Use 'skyloft target -s SPACE' to target a space.\n\n"},
      {"de_DE",
       {"init"},
       "Kein Bereich als Ziel festgelegt. Verwenden Sie 'skyloft target -s SPACE', um einen Bereich als Ziel "
       "festzulegen.\n\n"},
      {"ja_JA",
       {"images"},
       "スペースがターゲットに設定されていません。'skyloft target -s SPACE' "
       "を使用してスペースをターゲットに設定してください。\n\n"},
  };
  for (const Case& c : cases) {
    Home().WriteCfConfig(Service().HttpsUrl(), identity_, {{"SpaceFields", noSpace}});
    Home().Write(".skyloft/config.json", nlohmann::json{{"Locale", c.locale}}.dump());
    ProcessResult r = RunPlugin(c.args, {.env = {{"SKYLOFT_COLOR", "false"}}});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
  EXPECT_TRUE(Service().Requests().empty());
}

}  // namespace
}  // namespace zt::test

// A command run before the user has chosen an endpoint or logged in says which host command fixes
// it (on standard error when JSON is asked for), ends with status 1 and sends nothing.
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
  };
  for (const Case& c : cases) {
    Home().WriteCfConfig(Service().HttpsUrl(), identity, c.changes);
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

}  // namespace
}  // namespace zt::test

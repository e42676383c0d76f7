// A command run before the user has chosen an endpoint or logged in says which host command fixes
// it, ends with status 1 and sends nothing.
#include <gtest/gtest.h>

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
  }
  EXPECT_TRUE(Service().Requests().empty());
}

}  // namespace
}  // namespace zt::test

// Words the plug-in does not run: a mistyped command or a docker command the service cannot serve
// gets its message, nothing is sent anywhere, and the status tells a script that nothing was done.
#include <gtest/gtest.h>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

class UnknownCommandTest : public PluginTest {};

TEST_F(UnknownCommandTest, MistypedAndDockerOnlyWordsSayWhyAndEndWithStatusOne) {
  const auto unknown = [](const std::string& word, const std::string& meant) {
    return "skyloft: '" + word + "' is not a registered command. See 'skyloft zt help'.\n\n" +
           (meant.empty() ? "" : "Did you mean '" + meant + "'?\n");
  };
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"gruops"}, unknown("gruops", "groups")},
      {{"group-craete", "--name", "w", "nginx"}, unknown("group-craete", "group-create")},
      {{"volume"}, unknown("volume", "volumes")},
      {{"frobnicate"}, unknown("frobnicate", "")},
      {{"pull", "x"},
       "skyloft: 'pull' is not a registered command. \nUse 'docker pull' instead, see 'docker pull --help'\n\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunPlugin(c.args, {.env = {{"SKYLOFT_COLOR", "false"}}});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(Service().Requests().empty());
  EXPECT_TRUE(Docker().Calls().empty());
}

}  // namespace
}  // namespace zt::test

// How a typed command line finds its command: a compound word is split at its first dash, the
// main word and the sub-word pick the command, and the word as typed is what messages and usage
// lookups see. Run as the real program, so every step from the host's arguments on is covered.
#include <gtest/gtest.h>

#include "e2e/harness/plugin_test.h"
#include "support/usage_failure.h"

namespace zt::test {
namespace {

using Strings = std::vector<std::string>;

class Routing : public PluginTest {
 protected:
  ProcessResult Run(const Strings& args) { return RunPlugin(args, {.env = {{"SKYLOFT_COLOR", "false"}}}); }
};

TEST_F(Routing, TooFewArgumentsShowTheUsageOfTheWordAsTyped) {
  // The two-word form looks up "group", which names no command: only the fixed lines remain.
  ProcessResult twoWords = Run({"group", "create", "--name", "web"});
  EXPECT_EQ(twoWords.status, 1) << Describe(twoWords);
  EXPECT_EQ(twoWords.out, UsageFailureText(""));

  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(Routing, HelpWithADashIsNotHelpAndNeedsALogin) {
  ProcessResult loggedIn = Run({"help-me"});
  EXPECT_EQ(loggedIn.status, 1) << Describe(loggedIn);
  EXPECT_EQ(loggedIn.out, "skyloft: 'help-me' is not a registered command. See 'skyloft zt help'.\n\n");

  Home().WriteCfConfig(Service().Address(), identity_, {{"AccessToken", ""}});
  ProcessResult loggedOut = Run({"help-me"});
  EXPECT_EQ(loggedOut.status, 1) << Describe(loggedOut);
  EXPECT_EQ(loggedOut.out, "Not logged in. Use 'skyloft login' to log in.\n\n");
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(Routing, WaitStatusOnlyWhenTypedAsOneWord) {
  ProcessResult twoWords = Run({"wait", "status", "web-1"});
  EXPECT_EQ(twoWords.status, 0) << Describe(twoWords);
  ASSERT_EQ(Docker().Calls().size(), 1u);
  const Strings passed = Docker().Calls()[0].args;
  EXPECT_EQ(Strings(passed.end() - 3, passed.end()), (Strings{"wait", "status", "web-1"}));
  EXPECT_TRUE(Service().RequestsTo("GET", "/v3/containers/web-1/status").empty());
}

TEST_F(Routing, AnyDashedWordOfACommandWithoutSubWordsRunsThatCommand) {
  // groups-x is groups with the extra operand x; info-x is info.
  ProcessResult groups = Run({"groups-x"});
  EXPECT_EQ(groups.status, 0) << Describe(groups);
  EXPECT_EQ(Service().RequestsTo("GET", "/v3/containers/groups").size(), 1u);

  ProcessResult info = Run({"info-x"});
  EXPECT_EQ(info.status, 0) << Describe(info);
  EXPECT_NE(info.out.find("CCS API Version"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace zt::test

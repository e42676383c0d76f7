// group-update, group-remove and service-bind / service-unbind against the emulated service.
#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"
#include "support/usage_failure.h"

namespace zt::test {
namespace {

using nlohmann::json;

// Runs the plugin's group commands through RunPlugin and compares the exit status, the printed
// text and the requests the emulated service recorded. Where a run needs groups or a fixed answer,
// the test sets them up with SeedGroups or Override first, then runs the plugin, then reads the
// traffic back through RequestsTo or Targets. Recorded requests pile up until ClearRequests, so
// tests that count them over several runs clear them before the next run. Failures that must come
// before sending are proved by an empty request list.
class GroupChangeTest : public PluginTest {
 protected:
  // The Id is derived from the name, so "web" is seeded as "id-web". An empty list of names seeds
  // an empty array, not null.
  void SeedGroups(const std::vector<std::string>& names) {
    json groups = json::array();
    for (const auto& name : names) groups.push_back({{"Id", "id-" + name}, {"Name", name}, {"Routes", json::array()}});
    Service().Seed({{"groups", groups}});
  }
  // Keeps the query string, so "?force=true" shows in the result, and keeps duplicates, so the
  // size is the number of requests. Sorting removes the arrival order, which concurrent deletions
  // leave open; expected lists must therefore be written in sorted order.
  std::vector<std::string> Targets(const std::string& method) {
    std::vector<std::string> targets;
    for (const auto& request : Service().Requests()) {
      if (request.method == method) targets.push_back(request.target);
    }
    std::sort(targets.begin(), targets.end());
    return targets;
  }
};

// The removals run concurrently: their suite name puts them under ThreadSanitizer in CI too.
class GroupRemoveConcurrencyTest : public GroupChangeTest {};

TEST_F(GroupChangeTest, UpdateSendsOnlyWhatWasGiven) {
  SeedGroups({"web"});
  // The service replaces the group's whole environment with the entries sent: the report says so
  // after its own lines.
  const std::string replaced =
      "The group's environment variables were replaced by the 2 given with -e: any other variable it had is gone.\n";
  struct Case {
    std::string locale;
    std::vector<std::string> args;
    std::string body;
    std::string out;
  };
  // Bodies are compared as exact text, so key order and nulls count too. The quotes around '4' and
  // the leading zero of 03 are dropped, and counts travel as JSON strings. Without -e, Environment
  // is null; without counts, NumberInstances is an empty object. A limit that was not given is
  // left out, not filled with a default.
  const std::vector<Case> cases = {
      {"",
       {"--max", "'4'", "web"},
       R"({"Environment":null,"NumberInstances":{"Max":"4"}})",
       "OK\nGroup update was requested.\n"},
      {"",
       {"-e", "A=1", "-e", "B=2", "web"},
       R"({"Environment":["A=1","B=2"],"NumberInstances":{}})",
       "OK\nGroup update was requested.\n" + replaced},
      {"",
       {"--min", "1", "--desired", "03", "web"},
       R"({"Environment":null,"NumberInstances":{"Desired":"3","Min":"1"}})",
       "OK\nGroup update was requested.\n"},
      {"de_DE",
       {"-e", "A=1", "--max", "2", "-e", "B=2", "web"},
       R"({"Environment":["A=1","B=2"],"NumberInstances":{"Max":"2"}})",
       "OK\nDie Aktualisierung der Gruppe wurde angefordert.\nDie Umgebungsvariablen der Gruppe wurden durch die 2 mit -e "
       "angegebenen ersetzt: Alle anderen Variablen der Gruppe sind entfernt.\n"},
  };
  for (const Case& c : cases) {
    // Without this, the second round would find two PATCH requests and fail the size check below.
    Service().ClearRequests();
    // Written in every round, the empty locale included, so that the language of one case cannot
    // carry over into the next.
    Home().Write(".skyloft/config.json", nlohmann::json{{"Locale", c.locale}}.dump());
    std::vector<std::string> args = {"group-update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunPlugin(args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, c.out);
    auto sent = Service().RequestsTo("PATCH", "/v3/containers/groups/web");
    // Ends the test when nothing was sent, because sent[0] would then read past the end.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, c.body);
    EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
  }
}

TEST_F(GroupChangeTest, UpdateWithoutCountsOrValuesIsAUsageFailure) {
  // Options after the group name are operands, so nothing is parsed.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"group-update", "web", "--max", "3"},
                                               std::vector<std::string>{"group-update", "--max", "", "web"}}) {
    ProcessResult r = RunPlugin(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    // An empty --max value counts as not given, so both runs end here. Searching backwards from
    // position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(r.out.rfind(kUsageFailureHead, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("   skyloft zt group-update"), std::string::npos) << r.out;
  }
  ProcessResult r = RunPlugin({"group-update", "--max", "many", "web"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  // A value that is present but not a number gets its own message, without the usage text.
  EXPECT_EQ(r.out, "FAILED\nmax, min, desired value has to be a number\n\n");
  // Nothing clears the requests in this test, so one check covers all three runs.
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(GroupRemoveConcurrencyTest, ReportsInNameOrderWhateverTheArrivalOrder) {
  SeedGroups({"a", "b", "c"});
  // "a" answers last and "b" second, although they were sent first.
  Service().Override({{"method", "DELETE"}, {"path", "/v3/containers/groups/a"}, {"status", 204}, {"delayMs", 600}});
  // "c" has no delay, so with the three sent together the answers come back as c, b, a, while the
  // report must still read a, b, c.
  Service().Override({{"method", "DELETE"}, {"path", "/v3/containers/groups/b"}, {"status", 204}, {"delayMs", 300}});
  ProcessResult r = RunPlugin({"group-remove", "a", "b", "c"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out,
            "OK\nGroup removal for 'a' was requested.\n"
            "OK\nGroup removal for 'b' was requested.\n"
            "OK\nGroup removal for 'c' was requested.\n");
  // Targets sorts, so this proves which deletions were sent, not their order.
  EXPECT_EQ(Targets("DELETE"), (std::vector<std::string>{"/v3/containers/groups/a", "/v3/containers/groups/b",
                                                         "/v3/containers/groups/c"}));
  for (const auto& request : Service().Requests()) EXPECT_TRUE(request.clientCertificateVerified);
}

// One failure changes the whole report: status 1, a single FAILED line and no OK lines, with the
// successes still listed. "missing" is reported between "a" and "c", so the order is that of the
// arguments, not of the alphabet.
TEST_F(GroupRemoveConcurrencyTest, WithAFailureListsEveryGroupUnderOneFailedBanner) {
  SeedGroups({"a", "c"});
  ProcessResult r = RunPlugin({"group-remove", "a", "missing", "c"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out,
            "FAILED\n"
            "Group removal for 'a' was requested.\n"
            "{\"message\":\"Group 'missing' was not found.\"}\n"
            "Group removal for 'c' was requested.\n\n");
  // The failed deletion does not hold back the others: all three are sent.
  EXPECT_EQ(Targets("DELETE").size(), 3u);
}

TEST_F(GroupRemoveConcurrencyTest, ForceAppliesToEveryDeletionAndNamesAreOneSegment) {
  SeedGroups({"a/b?c", "d"});
  ProcessResult r = RunPlugin({"group-remove", "--force", "a/b?c", "d"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  // "/" becomes %2F and "?" becomes %3F. Unescaped, the first would split the path and the second
  // would start a query, so another group would be addressed.
  EXPECT_EQ(Targets("DELETE"), (std::vector<std::string>{"/v3/containers/groups/a%2Fb%3Fc?force=true",
                                                         "/v3/containers/groups/d?force=true"}));
  r = RunPlugin({"group-remove", "-f"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_NE(r.out.find("Incorrect Usage."), std::string::npos) << r.out;
}

// The usage line writes the force after the names, and there it is taken as the force: before,
// `group-remove web1 web2 --force` removed both without force and sent a deletion of "--force".
// A name that begins with "-" is reached after "--".
TEST_F(GroupRemoveConcurrencyTest, ForceWrittenAfterTheNamesAsTheUsageShowsIt) {
  for (const char* force : {"--force", "-f"}) {
    SeedGroups({"web1", "web2"});
    // Otherwise the round with -f would also list the two deletions of the --force round.
    Service().ClearRequests();
    ProcessResult r = RunPlugin({"group-remove", "web1", "web2", force});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(Targets("DELETE"), (std::vector<std::string>{"/v3/containers/groups/web1?force=true",
                                                           "/v3/containers/groups/web2?force=true"}));
  }
  // One group is really named "-f". After "--" it must be taken as a name, which the missing
  // "?force=true" on both targets proves. It sorts before "web1", although it was given second.
  SeedGroups({"web1", "-f"});
  Service().ClearRequests();
  ProcessResult r = RunPlugin({"group-remove", "web1", "--", "-f"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(Targets("DELETE"), (std::vector<std::string>{"/v3/containers/groups/-f", "/v3/containers/groups/web1"}));
}

// Four names give one message, not four: the missing key pair ends the command before any deletion
// starts.
TEST_F(GroupRemoveConcurrencyTest, WithoutKeyPairFailsOnceBeforeSending) {
  RemoveClientCertificates();
  ProcessResult r = RunPlugin({"group-remove", "a", "b", "c", "d"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\nError on loading client key pair. Enter \"skyloft zt init\" to initialize it.\n\n");
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(GroupRemoveConcurrencyTest, InDeveloperModeUsesTheTokenHeaders) {
  UseDeveloperMode();
  SeedGroups({"a", "b"});
  ProcessResult r = RunPlugin({"group-remove", "a", "b"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // Looks at the second name, so the token headers are shown to reach more than the first
  // deletion.
  auto sent = Service().RequestsTo("DELETE", "/v3/containers/groups/b");
  ASSERT_EQ(sent.size(), 1u);
  ExpectTokenHeaders(sent[0]);
}

TEST_F(GroupChangeTest, ServiceBindAndUnbind) {
  // The fixed answer replaces the group lookup, so no group has to be seeded.
  Service().Override({{"method", "PATCH"}, {"path", "/v3/containers/groups/web"}, {"status", 200}, {"body", "{}"}});
  // The action is at once the command's suffix, a word of the report and a value in the body:
  // "bind" runs service-bind and sends "Action":"bind". It has to be a std::string, since two C
  // strings cannot be joined with +.
  for (const std::string action : {"bind", "unbind"}) {
    Service().ClearRequests();
    ProcessResult r = RunPlugin({"service-" + action, "web", "db"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "OK\nService " + action + " successfully requested.\n");
    auto sent = Service().RequestsTo("PATCH", "/v3/containers/groups/web");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"SkyloftServices":{"Action":")" + action + R"(","Services":["db"]}})");
  }
  // With the service name left out, the command ends in the usage text.
  ProcessResult r = RunPlugin({"service-bind", "web"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_NE(r.out.find("Incorrect Usage."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zt::test

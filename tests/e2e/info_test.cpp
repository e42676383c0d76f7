// info against the emulator: the summary table, the four concurrent queries and the messages.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <regex>

#include <fmt/format.h>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs info against the emulator and takes its table apart by column. Row and the layout test
// share kValueColumn, so a label wider than the present widest one means changing that constant
// and the padding of 25 in the expected lines.
class InfoCommand : public PluginTest {
 protected:
  // Colour is off because escape sequences would shift the columns that Row cuts at.
  ProcessResult Run() { return RunPlugin({"info"}, {.env = {{"SKYLOFT_COLOR", "false"}}}); }

  // Every cell is followed by a gap of three blanks; labels are padded to the widest one,
  // "Floating IPs allocated", so values start in column 25.
  static constexpr std::size_t kValueColumn = 22 + 3;

  // The value of the row whose label is `label`.
  static std::string Row(const ProcessResult& r, const std::string& label) {
    for (const std::string& line : Lines(r.out)) {
      // The blank after the label keeps a label from matching a longer word that begins with it.
      // The length test makes room for the gap behind the value: a line of 28 characters holds an
      // empty value.
      if (line.starts_with(label + " ") && line.size() >= kValueColumn + 3) {
        // Cuts the label column in front and the three blanks behind: for the value "10" the line
        // has 30 characters, and 30 - 25 - 3 = 2 are kept.
        return line.substr(kValueColumn, line.size() - kValueColumn - 3);
      }
    }
    // A missing row gives a text of its own, so it cannot pass for a row whose value is empty.
    return "<no row " + label + ">";
  }
};

TEST_F(InfoCommand, ShowsEveryRowInOrderWithTheServicesValues) {
  // The numbers are chosen to tell the sources apart. Three addresses are listed but usage says 2,
  // so "allocated" must come from usage. Two of the three have a container, so "bound" must be
  // counted from the list, with an empty ContainerId counting as unbound. A limit of -1 has to
  // appear as "Unlimited".
  Service().Seed(
      {{"namespace", "acme_images"},
       {"environment", "eu-gb"},
       {"limits", {{"containers", 10}, {"floating_ips", -1}, {"memory_MB", 4096}, {"vcpu", 64}}},
       {"usage", {{"containers", 3}, {"floating_ips", 2}, {"memory_MB", 768}, {"running", 1}, {"vcpu", 3}}},
       {"version", {{"Version", "3.1.0"}, {"BuildId", "b42"}, {"BuildTime", "2026-05-01"}}},
       {"ips", nlohmann::json::array({{{"IpAddress", "192.0.2.10"}, {"Bindings", {{"ContainerId", "c1"}}}},
                                      {{"IpAddress", "192.0.2.11"}, {"Bindings", {{"ContainerId", ""}}}},
                                      {{"IpAddress", "192.0.2.12"}, {"Bindings", {{"ContainerId", "c2"}}}}})}});
  ProcessResult r = Run();
  ASSERT_EQ(r.status, 0) << Describe(r);

  const std::vector<std::string> lines = Lines(r.out);
  // One header line and 21 labelled rows.
  ASSERT_EQ(lines.size(), 22u) << r.out;
  EXPECT_EQ(lines[0].find_first_not_of(' '), std::string::npos) << "the header line holds only blanks";
  const char* labels[] = {
      "Date/Time",         "Debug mode",       "CCS host/url",     "Registry host",      "Skyloft api host/url",
      "Skyloft Org",       "Skyloft Space",    "CCS CLI Version",  "CCS API Version",    "Namespace",
      "Environment name",  "Containers limit", "Containers usage", "Containers running", "CPU limit (cores)",
      "CPU usage (cores)", "Memory limit(MB)", "Memory usage(MB)", "Floating IPs limit", "Floating IPs allocated",
      "Public IPs bound"};
  // The header takes index 0, so label i stands in line i + 1.
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    const std::string& line = lines[i + 1];
    EXPECT_EQ(line.substr(0, kValueColumn), fmt::format("{:<25}", labels[i])) << line;
    // Together with the padded label this pins the column from both sides: a value moved to the
    // right would leave a blank here.
    EXPECT_NE(line.at(kValueColumn), ' ') << "the value starts in the column: " << line;
  }

  // The fraction is optional, has at most nine digits and does not end in zero: ".5" passes, ".50"
  // does not.
  EXPECT_TRUE(std::regex_match(Row(r, "Date/Time"),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d{0,8}[1-9])? \+0000 UTC)")))
      << Row(r, "Date/Time");
  EXPECT_EQ(Row(r, "CCS host/url"), Service().HttpsUrl());
  EXPECT_EQ(Row(r, "Skyloft api host/url"), Service().HttpsUrl());
  EXPECT_EQ(Row(r, "Skyloft Org"), identity_.orgName + "(" + identity_.orgGuid + ")");
  EXPECT_EQ(Row(r, "Skyloft Space"), identity_.spaceName + "(" + identity_.spaceGuid + ")");
  // Checked by shape alone, so the test need not change with the plug-in's version.
  EXPECT_TRUE(std::regex_match(Row(r, "CCS CLI Version"), std::regex(R"(\d+\.\d+\.\d+)")));
  EXPECT_EQ(Row(r, "CCS API Version"), "3.1.0 b42 2026-05-01");
  EXPECT_EQ(Row(r, "Namespace"), "acme_images");
  EXPECT_EQ(Row(r, "Environment name"), "eu-gb");
  EXPECT_EQ(Row(r, "Containers limit"), "10");
  EXPECT_EQ(Row(r, "Containers usage"), "3");
  EXPECT_EQ(Row(r, "Containers running"), "1");
  EXPECT_EQ(Row(r, "CPU limit (cores)"), "64");
  EXPECT_EQ(Row(r, "CPU usage (cores)"), "3");
  EXPECT_EQ(Row(r, "Memory limit(MB)"), "4096");
  EXPECT_EQ(Row(r, "Memory usage(MB)"), "768");
  EXPECT_EQ(Row(r, "Floating IPs limit"), "Unlimited");
  EXPECT_EQ(Row(r, "Floating IPs allocated"), "2");
  EXPECT_EQ(Row(r, "Public IPs bound"), "2");

  EXPECT_EQ(Service().RequestsTo("GET", "/v3/containers/floating-ips")[0].target,
            "/v3/containers/floating-ips?all=true");
  for (const char* path : {"/v3/containers/version", "/v3/registry/namespaces", "/v3/containers/usage",
                           "/v3/containers/floating-ips", "/v3/containers/messages"}) {
    // The lookup goes by path without the query, while target above includes it. Exactly one
    // request for each path shows that nothing is asked twice.
    auto sent = Service().RequestsTo("GET", path);
    ASSERT_EQ(sent.size(), 1u) << path;
    EXPECT_TRUE(sent[0].clientCertificateVerified) << path;
  }
}

TEST_F(InfoCommand, WithoutATargetedOrgAndSpaceTheirRowsAreLeftOut) {
  // The GUIDs stay set and the names are emptied, so a GUID by itself must not bring the rows
  // back.
  Home().WriteCfConfig(Service().HttpsUrl(), identity_,
                       {{"OrganizationFields", {{"GUID", identity_.orgGuid}, {"Name", ""}}},
                        {"SpaceFields", {{"GUID", identity_.spaceGuid}, {"Name", ""}}}});
  ProcessResult r = Run();
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_THAT(r.out, Not(HasSubstr("Skyloft Org")));
  EXPECT_THAT(r.out, Not(HasSubstr("Skyloft Space")));
  const std::vector<std::string> lines = Lines(r.out);
  // Two rows fewer than the 22 lines of the full table. The checks below make sure that the
  // neighbours closed up without a blank line between them.
  ASSERT_EQ(lines.size(), 20u) << r.out;
  EXPECT_TRUE(lines[5].starts_with("Skyloft api host/url ")) << lines[5];
  EXPECT_TRUE(lines[6].starts_with("CCS CLI Version ")) << lines[6];
}

TEST_F(InfoCommand, AnswersThatDoNotDecodeLeaveTheirValuesEmpty) {
  // Two kinds of broken answer: one is not JSON at all, the other is JSON with a text where a
  // number belongs. Both have status 200 in effect, so the command has to succeed and show the
  // table.
  Service().Override({{"method", "GET"}, {"path", "/v3/containers/version"}, {"body", "<html>down</html>"}});
  Service().Override({{"method", "GET"}, {"path", "/v3/containers/usage"}, {"body", R"({"Limits":{"vcpu":"many"}})"}});
  ProcessResult r = Run();
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(Lines(r.out).at(9), fmt::format("{:<25}{}   ", "CCS API Version", "  "));
  // A number that could not be read shows as 0, a text as nothing.
  EXPECT_EQ(Row(r, "CPU limit (cores)"), "0");
  EXPECT_EQ(Row(r, "Environment name"), "");
}

TEST_F(InfoCommand, SystemMessagesFollowTheTableInAFrameSizedByTheHeading) {
  // Eighteen is the length of "* SYSTEM MESSAGE *", which the frame has to match.
  const std::string stars(18, '*');
  ProcessResult none = Run();  // the emulator answers "[]"
  ASSERT_EQ(none.status, 0) << Describe(none);
  EXPECT_TRUE(Lines(none.out).back().starts_with("Public IPs bound ")) << none.out;

  // The percent sign in the second message must come out as it is and not be taken for a format.
  Service().Seed(
      {{"messages", nlohmann::json::array({{{"message", "Maintenance on Sunday"}, {"created_date", "2026-12-01"}},
                                           {{"message", "100% uptime"}, {"created_date", "2026-12-02"}}})}});
  ProcessResult two = Run();
  ASSERT_EQ(two.status, 0) << Describe(two);
  const std::vector<std::string> lines = Lines(two.out);
  ASSERT_GE(lines.size(), 5u);
  // Three lines of frame and two messages, taken from the end because the table comes first.
  const std::vector<std::string> block(lines.end() - 5, lines.end());
  EXPECT_EQ(block, (std::vector<std::string>{stars, "* SYSTEM MESSAGE *", stars,
                                             "Maintenance on Sunday || Creation Time: 2026-12-01",
                                             "100% uptime || Creation Time: 2026-12-02"}));
}

TEST_F(InfoCommand, AFailedQueryEndsTheCommandWithoutTheTable) {
  for (const char* path :
       {"/v3/containers/usage", "/v3/containers/version", "/v3/registry/namespaces", "/v3/containers/floating-ips"}) {
    // The override is good for one answer, so each round has a single failing query and the
    // earlier paths answer normally again.
    Service().Override({{"method", "GET"}, {"path", path}, {"status", 500}, {"body", "boom"}, {"times", 1}});
    ProcessResult r = Run();
    EXPECT_EQ(r.status, 1) << path << Describe(r);
    EXPECT_EQ(r.out, "FAILED\n\nboom\nThe service answered 500 Internal Server Error.\n\n\n") << path;
  }
}

// The messages query goes out with the others, but its failure still shows after the table and
// ends the command; a failed summary query ends it first, without the table.
TEST_F(InfoCommand, AFailedMessagesQueryEndsTheCommandAfterTheTable) {
  // No "times" here: this failure stays in force for the second run below, where it meets a
  // failing summary query.
  Service().Override({{"method", "GET"}, {"path", "/v3/containers/messages"}, {"status", 500}, {"body", "boom"}});
  ProcessResult r = Run();
  EXPECT_EQ(r.status, 1) << Describe(r);
  const std::size_t table = r.out.find("Public IPs bound ");
  ASSERT_NE(table, std::string::npos) << r.out;
  // Everything after the line of the last table row, so nothing may stand between the table and
  // the failure.
  EXPECT_EQ(r.out.substr(r.out.find('\n', table) + 1),
            "FAILED\n\nboom\nThe service answered 500 Internal Server Error.\n\n\n");

  Service().Override({{"method", "GET"}, {"path", "/v3/containers/version"}, {"status", 500}, {"body", "down"}});
  ProcessResult both = Run();
  EXPECT_EQ(both.status, 1) << Describe(both);
  EXPECT_EQ(both.out, "FAILED\n\ndown\nThe service answered 500 Internal Server Error.\n\n\n");
}

TEST_F(InfoCommand, WhenSeveralQueriesFailTheFirstInWaitingOrderIsShownOnce) {
  // Both queries fail, but the message has to be that of usage, so usage is waited for before
  // version, whichever answer arrives first.
  Service().Override(
      {{"method", "GET"}, {"path", "/v3/containers/version"}, {"status", 500}, {"body", "version down"}});
  Service().Override({{"method", "GET"}, {"path", "/v3/containers/usage"}, {"status", 401}, {"body", "expired"}});
  ProcessResult r = Run();
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_THAT(r.out, HasSubstr("A problem occurred with your login state."));
  EXPECT_THAT(r.out, Not(HasSubstr("version down")));
  // The first and the last occurrence coincide when the word does not appear twice.
  EXPECT_EQ(r.out.find("FAILED"), r.out.rfind("FAILED"));
}

TEST_F(InfoCommand, WithoutClientCertificatesItFailsOnceWithTheKeyPairMessage) {
  RemoveClientCertificates();
  ProcessResult r = Run();
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_THAT(r.out, HasSubstr("Error on loading client key pair."));
  EXPECT_EQ(r.out.find("FAILED"), r.out.rfind("FAILED"));
  // The key pair is checked before any query goes out: the emulator has seen no request at all.
  EXPECT_TRUE(Service().Requests().empty());
}

// The queries run side by side: 300 ms added to every answer makes info (the four summary
// queries and the messages query in one wave) about 300 ms slower, where five sequential answers
// would make it 1500 ms slower. Compared with a run without the added latency, so that what a slow machine or a
// sanitizer build adds to every run (starting the process, loading the HTTP library) does not count.
TEST_F(InfoCommand, TheFourQueriesRunConcurrently) {
  const auto timedRun = [&] {
    // steady_clock does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = Run();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // EXPECT and not ASSERT: the lambda returns a value, and ASSERT needs a function returning
    // void.
    EXPECT_EQ(r.status, 0) << Describe(r);
    return elapsed;
  };
  const auto withoutLatency = timedRun();
  Service().SetLatency(300);
  const auto withLatency = timedRun();
  // Side by side the difference is about 300 ms, which leaves 750 ms for noise. Four answers one
  // after the other would take 1200 ms and fail.
  EXPECT_LT(withLatency - withoutLatency, std::chrono::milliseconds(1050));
}

}  // namespace
}  // namespace zt::test

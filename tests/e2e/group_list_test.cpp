// groups, group-inspect and group-instances against the emulated service.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;

// Runs the plugin as a process against the emulated service and checks what a user of the group
// listings sees. A test first shapes the answer, with Seed for records the emulator serves itself
// or Override for a fixed body and status, then runs the command and compares exit status and
// exact output. Several tests then read the emulator's request log to check which requests were
// made and how operands were escaped. The log and the overrides outlive a single run, so the order
// of steps inside a test matters.
class GroupListTest : public PluginTest {
 protected:
  // A zone with a summer offset, so that a conversion that ignores the zone shows.
  ProcessResult RunInBerlin(const std::vector<std::string>& args) {
    return RunPlugin(args, {.env = {{"TZ", "Europe/Berlin"}}});
  }
};

// Berlin is two hours ahead of UTC in October and one in December, so 14:03Z becomes 16:03 +0200
// and midnight becomes 01:00 +0100. The first Updated_time has month 13, which makes it
// unreadable, so it must come back unchanged.
TEST_F(GroupListTest, TableShowsTimesInTheLocalZoneAndJoinsRoutes) {
  Service().Seed({{"groups", json::array({
                                 {{"Id", "g1"},
                                  {"Name", "web"},
                                  {"Status", "CREATE_COMPLETE"},
                                  {"Creation_time", "2016-10-12T14:03:00Z"},
                                  {"Updated_time", "2016-13-12T14:03:00Z"},
                                  {"Port", 8080},
                                  {"Routes", {"web.example.localhost", "www.example.localhost"}}},
                                 // A port of the wrong kind shows as 0; an unreadable time is shown as received.
                                 {{"id", "g2"},
                                  {"Name", "日本"},
                                  {"Status", "x"},
                                  {"Creation_time", "bad"},
                                  {"Updated_time", "2016-12-01T00:00:00Z"},
                                  {"Port", "80"},
                                  {"Routes", json::array()}},
                             })}});
  ProcessResult r = RunInBerlin({"groups"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // A cell is padded to the widest text of its column plus three spaces: CREATE_COMPLETE has 15
  // letters, so Status takes 18. Width means terminal columns, not bytes or characters: 日本 counts
  // as 4 and gets three spaces, web counts as 3 and gets four. The last column is not padded to
  // its widest cell; it just ends in three spaces.
  EXPECT_EQ(
      r.out,
      "Group Id   Name   Status            Created                          Updated                         Port   Routes   \n"
      "g1         web    CREATE_COMPLETE   2016-10-12 16:03:00 +0200 CEST   2016-13-12T14:03:00Z            8080   web.example.localhost, www.example.localhost   \n"
      "g2         日本   x                 bad                              2016-12-01 01:00:00 +0100 CET   0         \n");
  // Read before the second run, which would add another request to the log and break the count of
  // one.
  auto sent = Service().RequestsTo("GET", "/v3/containers/groups");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].clientCertificateVerified);

  // The quiet listing prints bare ids without a header. The second record spells its key "id", so
  // this also shows that the key is found in either spelling.
  r = RunPlugin({"groups", "-q"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "g1\ng2\n");
}

TEST_F(GroupListTest, NoGroupsGiveTheHeaderOnlyOrNothingAtAll) {
  ProcessResult r = RunPlugin({"groups"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // With no rows the header names alone set the widths, so three spaces follow each name.
  EXPECT_EQ(r.out, "Group Id   Name   Status   Created   Updated   Port   Routes   \n");

  r = RunPlugin({"groups", "-q"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "");

  // A body that is not a list is no groups either.
  Service().Override({{"method", "GET"}, {"path", "/v3/containers/groups"}, {"status", 200}, {"body", "{\"oops\":1}"}});
  // The body is valid JSON but an object, so this succeeds with no output, unlike a body that
  // cannot be parsed, which must fail.
  r = RunPlugin({"groups", "-q"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "");
}

TEST_F(GroupListTest, AnAnswerThatIsNotJsonIsAFailureNotAnEmptyListing) {
  // Well-formed JSON, 200,000 arrays inside one another. A parser that recurses once per level can
  // run out of stack on it, so it has to be refused with the same message as broken text.
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  // The second case is cut off after a complete first record; the expected output holds no g1, so
  // nothing may be printed before the whole body has been parsed.
  const struct {
    std::vector<std::string> args;
    std::string path;
    std::string body;
  } cases[] = {
      {{"groups"}, "/v3/containers/groups", "<html><body>Down for maintenance</body></html>"},
      {{"groups", "-q"}, "/v3/containers/groups", R"([{"Id":"g1","Name":"web"},{"Id":"g2")"},
      {{"groups"}, "/v3/containers/groups", deep},  // once a crash of the whole process
      {{"group-instances", "web"}, "/v3/containers/json", "<html>Bad gateway</html>"},
      {{"group-instances", "web"}, "/v3/containers/json", deep},
  };
  for (const auto& c : cases) {
    // Several cases use the same path, so the override of the previous case has to go before the
    // next one is set.
    Service().ClearOverrides();
    Service().Override({{"method", "GET"}, {"path", c.path}, {"status", 200}, {"body", c.body}});
    ProcessResult r = RunPlugin(c.args);
    // EXPECT rather than ASSERT, so that one failing case does not keep the later ones from
    // running.
    EXPECT_EQ(r.status, 1) << c.args[0] << ": " << Describe(r);
    EXPECT_EQ(r.out, "FAILED\nThe answer of the service could not be read. Try again later.\n\n") << c.args[0];
  }
}

TEST_F(GroupListTest, TextsFromTheServiceCannotDriveTheTerminal) {
  // The name holds escape sequences that set a window title and clear the screen. The status
  // begins with U+009B, the single-character form of ESC [, encoded in two bytes. Its literal is
  // split because a hex escape takes in all hex digits that follow, and "\x9b31" would be read as
  // one number.
  Service().Seed({{"groups", json::array({{{"Id", "g1"},
                                           {"Name", "web\x1b]0;owned\x07\x1b[2J"},
                                           {"Status",
                                            "\xc2\x9b"
                                            "31m"}}})}});
  ProcessResult r = RunPlugin({"groups"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  // Each control character turns into one question mark and the printable rest stays: BEL followed
  // by ESC gives the two in a row.
  EXPECT_NE(r.out.find("web?]0;owned??[2J"), std::string::npos) << r.out;
  // The space in front proves that the two bytes of U+009B became one question mark, not two.
  EXPECT_NE(r.out.find(" ?31m "), std::string::npos) << r.out;

  // A refused request shows the body the same way.
  Service().Override(
      {{"method", "GET"}, {"path", "/v3/containers/groups"}, {"status", 500}, {"body", "\x1b[2Jboom\r\n"}});
  r = RunPlugin({"groups"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  // ESC is replaced here too, but the line end of the body is kept. As the body already ends in a
  // newline, no further one comes before the next sentence; the body "boom" in
  // RefusedListingPrintsNoTable does get one.
  EXPECT_EQ(r.out, "FAILED\n\n?[2Jboom\r\nThe service answered 500 Internal Server Error.\n\n\n");
}

TEST_F(GroupListTest, UnknownOptionEndsWithStatusTwoBeforeAnyRequest) {
  ProcessResult r = RunPlugin({"groups", "--bogus"});
  EXPECT_EQ(r.status, 2) << Describe(r);
  EXPECT_NE(r.err.find("bogus"), std::string::npos) << Describe(r);
  EXPECT_NE(r.err.find("Short ID"), std::string::npos) << Describe(r);
  // The emulator logs what it receives, so an empty log shows that the options are checked before
  // the service is contacted.
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(GroupListTest, RefusedListingPrintsNoTable) {
  Service().Override({{"method", "GET"}, {"path", "/v3/containers/groups"}, {"status", 500}, {"body", "boom"}});
  ProcessResult r = RunPlugin({"groups"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  // Comparing the whole output also rules out a header printed before the request failed.
  EXPECT_EQ(r.out, "FAILED\n\nboom\nThe service answered 500 Internal Server Error.\n\n\n");
}

TEST_F(GroupListTest, InspectPrintsTheRecordAsReceived) {
  const std::string record = R"({"Id": "g1", "Name": "a/b?c", "Note": "100% {{.Name}}"})";
  // The override names the path in its escaped form. Unescaped, the slash in a/b?c would add a
  // path segment and the question mark would start a query.
  Service().Override(
      {{"method", "GET"}, {"path", "/v3/containers/groups/a%2Fb%3Fc"}, {"status", 200}, {"body", record}});
  ProcessResult r = RunPlugin({"group-inspect", "a/b?c"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, record + "\n");
  // ASSERT, because the next line indexes the first request and must not run on an empty list.
  ASSERT_EQ(Service().Requests().size(), 1u);
  EXPECT_EQ(Service().Requests()[0].target, "/v3/containers/groups/a%2Fb%3Fc");
}

TEST_F(GroupListTest, InstancesTableOfOneGroup) {
  // Created and Started are seconds since 1970: 1476280980 is 2016-10-12 14:03:00 UTC, shown as
  // 16:03 in Berlin. Started fills the column headed Updated. The second container belongs to
  // another group and must not appear.
  Service().Seed({{"containers", json::array({
                                     {{"Id", "c1"},
                                      {"Name", "web-1"},
                                      {"Group", {{"Id", "g1"}, {"Name", "web&x"}}},
                                      {"Image", "reg/ns/web"},
                                      {"Created", 1476280980},
                                      {"Started", 1480550400},
                                      {"ContainerState", "Running"},
                                      {"NetworkSettings", {{"IpAddress", "172.31.0.2"}, {"PublicIpAddress", ""}}},
                                      {"Ports", {80, 443}}},
                                     {{"Id", "c2"}, {"Name", "other-1"}, {"Group", {{"Id", "g2"}, {"Name", "other"}}}},
                                 })}});
  // The extra operand must have no effect: one request is made, for the first name.
  ProcessResult r = RunInBerlin({"group-instances", "web&x", "ignored"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(
      r.out,
      "Container ID   Name    Group   Image        Created                          Updated                         "
      "State     Private IP   Port   \n"
      "c1             web-1   web&x   reg/ns/web   2016-10-12 16:03:00 +0200 CEST   2016-12-01 01:00:00 +0100 CET   "
      "Running   172.31.0.2   80,443   \n");
  ASSERT_EQ(Service().Requests().size(), 1u);
  // The ampersand has to travel as %26; left bare it would end the group value at "web" and begin
  // a new parameter.
  EXPECT_EQ(Service().Requests()[0].target, "/v3/containers/json?group=web%26x");
}

}  // namespace
}  // namespace zt::test

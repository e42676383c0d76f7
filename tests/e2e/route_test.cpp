// route-map and route-unmap against the emulated service.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;

// Maps and unmaps routes of a container group and checks both what the user reads and what the
// service receives. Each test starts from one seeded group, web, which already has a route, so
// that there is something to unmap. The commands change the emulator's state, and the first test
// relies on this by running its cases in order and comparing the routes left at the end.
class RouteTest : public PluginTest {
 protected:
  void SetUp() override {
    // The base set-up goes first, so that the seed lands in an emulator that is ready for the
    // test.
    PluginTest::SetUp();
    Service().Seed({{"groups", json::array({{{"Id", "g1"}, {"Name", "web"}, {"Routes", {"old.example.localhost"}}}})}});
  }
};

TEST_F(RouteTest, MapAndUnmapSendTheRouteAndConfirm) {
  struct Case {
    std::vector<std::string> args;
    std::string path;
    std::string body;
    std::string confirmation;
    bool canned = false;  // the emulator wants a host name; the real service decides for itself
  };
  // The body has domain before host even when -n is typed first. Without a host name, host is sent
  // as an empty string and the confirmation shows the bare domain, with no leading dot.
  const std::vector<Case> cases = {
      {{"route-map", "-n", "www", "-d", "example.localhost", "web"},
       "/v3/containers/groups/web/maproute",
       R"({"domain":"example.localhost","host":"www"})",
       "Map route request was submitted for mapping 'web' to 'www.example.localhost'."},
      {{"route-map", "--domain", "example.localhost", "web"},
       "/v3/containers/groups/web/maproute",
       R"({"domain":"example.localhost","host":""})",
       "Map route request was submitted for mapping 'web' to 'example.localhost'.",
       true},
      {{"route-unmap", "--hostname", "old", "--domain", "example.localhost", "web"},
       "/v3/containers/groups/web/unmaproute",
       R"({"domain":"example.localhost","host":"old"})",
       "Unmap route request was submitted for 'web'."},
  };
  for (const Case& c : cases) {
    // This clears the recorded requests but not the groups, whose routes carry over to the next
    // case.
    Service().ClearRequests();
    if (c.canned)
      Service().Override({{"method", "POST"}, {"path", c.path}, {"status", 200}, {"body", "{}"}, {"times", 1}});
    ProcessResult r = RunPlugin(c.args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "OK\n" + c.confirmation + "\n");
    auto sent = Service().RequestsTo("POST", c.path);
    ASSERT_EQ(sent.size(), 1u) << c.path;
    EXPECT_EQ(sent[0].body, c.body);
    EXPECT_EQ(sent[0].Header("Accept"), "application/json");
    EXPECT_TRUE(sent[0].clientCertificateVerified);
  }
  // The group began with old.example.localhost. The first case added www, the second got a canned
  // answer and added nothing, and the third removed old, which leaves www alone.
  EXPECT_EQ(Service().State()["groups"][0]["Routes"], json({"www.example.localhost"}));
}

TEST_F(RouteTest, AnythingButOneGroupNameIsAUsageFailure) {
  struct Case {
    std::vector<std::string> args;
    std::string usage;
  };
  const std::vector<Case> cases = {
      {{"route-map", "web", "api"}, "   skyloft zt route-map "},
      {{"route-map", "web", "-n", "www"}, "   skyloft zt route-map "},  // options after the name are operands
      {{"route-unmap", "-d", "example.localhost"}, "   skyloft zt route-unmap "},
      {{"route-unmap", "a", "b"}, "   skyloft zt route-unmap "},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunPlugin(c.args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    // A search backwards from position 0 can match at the very start alone, so this tests how the
    // output begins.
    EXPECT_EQ(r.out.rfind("Incorrect Usage.\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
  }
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(RouteTest, GroupNameIsOnePathSegmentAndRefusalsEndTheCommand) {
  ProcessResult r = RunPlugin({"route-map", "-n", "www", "-d", "example.localhost", "../ips?x=1"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  ASSERT_EQ(Service().Requests().size(), 1u);
  // The slash and the question mark of the name are escaped, so it neither climbs to another path
  // nor starts a query, and /maproute still ends the path.
  EXPECT_EQ(Service().Requests()[0].target, "/v3/containers/groups/..%2Fips%3Fx=1/maproute");
  EXPECT_EQ(r.out.rfind("FAILED\n", 0), 0u) << r.out;
}

}  // namespace
}  // namespace zt::test

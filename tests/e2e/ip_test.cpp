// ips, ip-request, ip-release, ip-bind and ip-unbind against the emulated service.
#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;

// Shared base for the address tests. Each test prepares the emulated service, runs the plugin
// through RunPlugin, then checks the exit status, the exact output and, where it matters, the
// requests the service recorded or the state it was left in.
class IPTest : public PluginTest {
 protected:
  // Keeps duplicates, so comparing the result with a full list also proves that no extra request
  // with this method was sent.
  std::vector<std::string> Targets(const std::string& method) {
    std::vector<std::string> targets;
    for (const auto& request : Service().Requests()) {
      if (request.method == method) targets.push_back(request.target);
    }
    std::sort(targets.begin(), targets.end());
    return targets;
  }
  // Reads the binding from the service's own state, not from the plugin's output. The matching
  // entry must have Bindings with a ContainerId, because indexing a const json object with a
  // missing key is undefined behaviour.
  std::string BoundContainer(const std::string& address) {
    const json state = Service().State();
    for (const auto& ip : state["ips"]) {
      if (ip["IpAddress"] == address) return ip["Bindings"]["ContainerId"];
    }
    // Differs from the empty string, which is how an existing but unbound address reads.
    return "<no such address>";
  }
};

// The releases run concurrently: their suite name puts them under ThreadSanitizer in CI too.
class IPReleaseConcurrencyTest : public IPTest {};

TEST_F(IPTest, ListWithoutAddressesShowsTheCountBeforeAnEmptyTable) {
  ProcessResult r = RunPlugin({"ips"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out,
            "Listing IP addresses in 'acme'...\n"
            "Number of allocated public IP addresses: 0\n"
            "\n"
            "IP Address   Container ID   \n"
            "\n");
  auto sent = Service().RequestsTo("GET", "/v3/containers/floating-ips");
  // Stops the test here if the count is wrong, since the lines below index sent[0].
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/v3/containers/floating-ips?all=true");
  EXPECT_TRUE(sent[0].clientCertificateVerified);

  // With -q the heading, the count and the table all disappear, so an empty list prints nothing at
  // all, not even a newline.
  r = RunPlugin({"ips", "-q"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "");
}

TEST_F(IPTest, ListShowsBoundAndUnboundAddresses) {
  // Covers three shapes of entry: a container id, an empty id and no Bindings at all. The last two
  // must print alike: the address, three spaces, an empty id and three more spaces.
  Service().Seed({{"ips", json::array({{{"IpAddress", "192.0.2.10"}, {"Bindings", {{"ContainerId", "c-123"}}}},
                                       {{"IpAddress", "192.0.2.11"}, {"Bindings", {{"ContainerId", ""}}}},
                                       {{"IpAddress", "192.0.2.12"}}})}});
  ProcessResult r = RunPlugin({"ips"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out,
            "Listing IP addresses in 'acme'...\n"
            "Number of allocated public IP addresses: 3\n"
            "\n"
            "IP Address   Container ID   \n"
            "192.0.2.10   c-123   \n"
            "192.0.2.11      \n"
            "192.0.2.12      \n"
            "\n");

  r = RunPlugin({"ips", "-q"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "192.0.2.10\n192.0.2.11\n192.0.2.12\n");
}

TEST_F(IPTest, ListOfAnAnswerThatIsNotJsonIsAFailure) {
  // The status is 200, so only the unreadable body can cause the failure. No "times" is given
  // because both runs below need this answer.
  Service().Override({{"method", "GET"},
                      {"path", "/v3/containers/floating-ips"},
                      {"status", 200},
                      {"body", "<html>Service unavailable</html>"}});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ips"}, std::vector<std::string>{"ips", "-q"}}) {
    ProcessResult r = RunPlugin(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, "FAILED\nThe answer of the service could not be read. Try again later.\n\n");
  }
}

TEST_F(IPTest, RequestShowsTheAddressWithItsQuotesOrBareWithQ) {
  ProcessResult r = RunPlugin({"ip-request"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nIP address \"192.0.2.10\" was obtained.\n");
  auto sent = Service().RequestsTo("POST", "/v3/containers/floating-ips/request");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, "null");

  // The service keeps its state between runs, so the second request yields the next address,
  // 192.0.2.11.
  r = RunPlugin({"ip-request", "-q"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "192.0.2.11\n");

  // A body too short to carry quotes is shown as it came rather than cut.
  for (const std::string body : {"7", ""}) {
    Service().Override({{"method", "POST"},
                        {"path", "/v3/containers/floating-ips/request"},
                        {"status", 201},
                        {"body", body},
                        {"times", 1}});
    r = RunPlugin({"ip-request", "-q"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    // The body "7" prints as "7" and a newline, the empty body as a newline alone.
    EXPECT_EQ(r.out, body + "\n");
  }
}

TEST_F(IPTest, RequestBeyondTheQuotaFails) {
  // A quota of zero makes the very first request fail. The run uses -q to show that the failure
  // text is still printed in full.
  Service().Seed({{"limits", {{"floating_ips", 0}}}});
  ProcessResult r = RunPlugin({"ip-request", "-q"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\n\n{\"message\":\"The public IP address quota of the space is used up.\"}\n\n\n");
}

TEST_F(IPReleaseConcurrencyTest, SecondFailureIsReportedAfterTheFirstRelease) {
  Service().Seed({{"ips", json::array({{{"IpAddress", "192.0.2.10"}}})}});
  // The failure answers first, the success last: the report still follows the operands.
  Service().Override({{"method", "POST"},
                      {"path", "/v3/containers/floating-ips/192.0.2.10/release"},
                      {"status", 204},
                      {"delayMs", 400}});
  ProcessResult r = RunPlugin({"ip-release", "192.0.2.10", "192.0.2.99"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  // One failure puts a single FAILED at the top, and the successful release is listed below it
  // without an OK of its own.
  EXPECT_EQ(r.out,
            "FAILED\n"
            "IP address 192.0.2.10 was released.\n"
            "{\"message\":\"IP address 192.0.2.99 was not found.\"}\n"
            "\n\n");
  // Both requests were sent, so the failure of one release does not hold back the other.
  EXPECT_EQ(Targets("POST"), (std::vector<std::string>{"/v3/containers/floating-ips/192.0.2.10/release",
                                                       "/v3/containers/floating-ips/192.0.2.99/release"}));
}

TEST_F(IPReleaseConcurrencyTest, AllReleasedInOperandOrderAndNoOperandIsAnOption) {
  // The odd addresses "-q" and "a/b" are seeded so that their releases can succeed as ordinary
  // operands.
  Service().Seed(
      {{"ips", json::array({{{"IpAddress", "192.0.2.10"}}, {{"IpAddress", "-q"}}, {{"IpAddress", "a/b"}}})}});
  // Delaying the first operand makes its answer arrive last, so output printed in order of
  // completion would fail the comparison below.
  Service().Override({{"method", "POST"},
                      {"path", "/v3/containers/floating-ips/192.0.2.10/release"},
                      {"status", 204},
                      {"delayMs", 400}});
  ProcessResult r = RunPlugin({"ip-release", "192.0.2.10", "-q", "a/b"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out,
            "OK\nIP address 192.0.2.10 was released.\n"
            "OK\nIP address -q was released.\n"
            "OK\nIP address a/b was released.\n");
  // The slash in "a/b" must travel as %2F, otherwise it would split the address into two path
  // segments.
  EXPECT_EQ(Targets("POST"), (std::vector<std::string>{"/v3/containers/floating-ips/-q/release",
                                                       "/v3/containers/floating-ips/192.0.2.10/release",
                                                       "/v3/containers/floating-ips/a%2Fb/release"}));
  for (const auto& request : Service().Requests()) {
    EXPECT_TRUE(request.clientCertificateVerified);
    EXPECT_EQ(request.body, "null");
  }
  // The delayed answer stood in for the service, so only the other two left its list.
  EXPECT_EQ(Service().State()["ips"], json::array({{{"IpAddress", "192.0.2.10"}}}));
}

TEST_F(IPReleaseConcurrencyTest, InDeveloperModeUsesTheTokenHeaders) {
  UseDeveloperMode();
  Service().Seed({{"ips", json::array({{{"IpAddress", "192.0.2.10"}}, {{"IpAddress", "192.0.2.11"}}})}});
  ProcessResult r = RunPlugin({"ip-release", "192.0.2.10", "192.0.2.11"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // Looks at the second operand's request, so the headers are checked beyond the first release.
  auto sent = Service().RequestsTo("POST", "/v3/containers/floating-ips/192.0.2.11/release");
  ASSERT_EQ(sent.size(), 1u);
  ExpectTokenHeaders(sent[0]);
}

TEST_F(IPTest, BindAndUnbindAnAddressToAContainer) {
  // Both containers exist, so the later refusal for c-2 comes from the existing binding and not
  // from an unknown container.
  Service().Seed({{"containers", json::array({{{"Id", "c-1"}}, {{"Id", "c-2"}}})},
                  {"ips", json::array({{{"IpAddress", "192.0.2.10"}, {"Bindings", {{"ContainerId", ""}}}}})}});
  ProcessResult r = RunPlugin({"ip-bind", "192.0.2.10", "c-1"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nThe IP address was bound successfully.\n");
  EXPECT_EQ(Targets("POST"), std::vector<std::string>{"/v3/containers/c-1/floating-ips/192.0.2.10/bind"});
  EXPECT_EQ(BoundContainer("192.0.2.10"), "c-1");

  // A refused binding ends the command with the service's answer.
  r = RunPlugin({"ip-bind", "192.0.2.10", "c-2"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\n\n{\"message\":\"IP address 192.0.2.10 is bound to another container.\"}\n\n\n");

  // Drops the two recorded bind requests, which Targets would otherwise return along with the
  // unbind. The binding to c-1 must survive for the next step.
  Service().ClearRequests();
  r = RunPlugin({"ip-unbind", "192.0.2.10", "c-1"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\nThe IP address was unbound successfully.\n");
  EXPECT_EQ(Targets("POST"), std::vector<std::string>{"/v3/containers/c-1/floating-ips/192.0.2.10/unbind"});
  EXPECT_EQ(BoundContainer("192.0.2.10"), "");
}

// The operands contain characters with a meaning in URLs: unescaped, "?" would start a query and
// "../" would change the path. The address is the first operand but the container comes first in
// the path.
TEST_F(IPTest, BindOperandsAreOneSegmentEach) {
  // Neither the container nor the address is seeded, so the success has to come from this
  // override, which is keyed by the escaped path.
  Service().Override({{"method", "POST"}, {"path", "/v3/containers/..%2Fx/floating-ips/a%3Fb/bind"}, {"status", 204}});
  ProcessResult r = RunPlugin({"ip-bind", "a?b", "../x"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(Targets("POST"), std::vector<std::string>{"/v3/containers/..%2Fx/floating-ips/a%3Fb/bind"});
}

}  // namespace
}  // namespace zt::test

// wait-status against the emulator: polling until the container is no longer transient.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

class WaitStatusCommand : public PluginTest {
 protected:
  ProcessResult Run(const std::vector<std::string>& args) {
    return RunPlugin(args, {.env = {{"SKYLOFT_COLOR", "false"}}, .timeout = std::chrono::seconds(20)});
  }
  void Answer(const std::string& path, const std::string& body) {
    Service().Override({{"method", "GET"}, {"path", path}, {"status", 200}, {"body", body}, {"times", 1}});
  }
};

TEST_F(WaitStatusCommand, PollsUntilTheContainerIsNoLongerTransientAndPrintsOnlyOk) {
  const std::string path = "/v3/containers/web-1/status";
  Answer(path, R"({"NameOrId":"web-1","Transient":true,"Status":"Building"})");
  Answer(path, R"({"NameOrId":"web-1","Transient":true,"Status":"Starting"})");
  Answer(path, R"({"NameOrId":"web-1","Transient":false,"Status":"Running"})");
  ProcessResult r = Run({"wait-status", "web-1"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\n");
  auto sent = Service().RequestsTo("GET", path);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(sent[2].clientCertificateVerified);
}

TEST_F(WaitStatusCommand, AnAnswerWithoutATruthValueEndsTheWaitAtOnce) {
  const std::string path = "/v3/containers/web-1/status";
  for (const char* body : {"{}", R"({"Transient":"true"})", "[]"}) {
    Service().ClearRequests();
    Answer(path, body);
    ProcessResult r = Run({"wait-status", "web-1"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "OK\n") << body;
    EXPECT_EQ(Service().RequestsTo("GET", path).size(), 1u) << body;
  }
}

TEST_F(WaitStatusCommand, AnAnswerThatIsNotJsonIsAFailureNotOk) {
  const std::string path = "/v3/containers/web-1/status";
  for (const char* body : {"<html><body>Bad gateway</body></html>", R"({"Transient":fa)"}) {
    Service().ClearRequests();
    Answer(path, body);
    ProcessResult r = Run({"wait-status", "web-1"});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, "FAILED\nThe answer of the service could not be read. Try again later.\n\n") << body;
  }
}

TEST_F(WaitStatusCommand, PollsOfAContainerThatStaysTransientArePaced) {
  const std::string path = "/v3/containers/web-1/status";
  Service().Override({{"method", "GET"}, {"path", path}, {"status", 200}, {"body", R"({"Transient":true})"}});
  ProcessResult r = RunPlugin({"wait-status", "web-1"}, {.timeout = std::chrono::milliseconds(1500)});
  EXPECT_TRUE(r.timedOut) << Describe(r);
  // Pauses of 250 ms and 500 ms fit into the time, the next of 1 s does not: three polls, two at
  // the least on a slow machine. Without pauses it was hundreds.
  const std::size_t polls = Service().RequestsTo("GET", path).size();
  EXPECT_GE(polls, 2u);
  EXPECT_LE(polls, 4u);
}

TEST_F(WaitStatusCommand, TheNameIsOnePathSegment) {
  Answer("/v3/containers/a%2F..%2Fgroups%3Fx=1/status", "{}");
  ProcessResult r = Run({"wait-status", "a/../groups?x=1"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  ASSERT_EQ(Service().Requests().size(), 1u);
  EXPECT_EQ(Service().Requests()[0].target, "/v3/containers/a%2F..%2Fgroups%3Fx=1/status");
}

TEST_F(WaitStatusCommand, AFailedPollEndsTheCommand) {
  ProcessResult r = Run({"wait-status", "missing"});  // the emulator knows no such container
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\n\n{\"message\":\"Container 'missing' was not found.\"}\n\n\n");
}

// The service knows containers by that path, not groups: a group's name is refused as an unknown
// container. The refusal stays as it is; a line after it says what the name is and what to run.
TEST_F(WaitStatusCommand, AGroupsNameIsPointedToItsInstances) {
  Service().Seed({{"groups", nlohmann::json::array({{{"Id", "g-1"}, {"Name", "web"}, {"Port", 80}}})}});
  const std::string refusal = "FAILED\n\n{\"message\":\"Container 'web' was not found.\"}\n";
  const struct {
    const char* lang;
    std::string line;
  } cases[] = {
      {"en_US.UTF-8",
       "web is a container group, not a container. To wait for one of its containers, list them with "
       "'skyloft zt group-instances web'."},
      {"fr_FR.UTF-8",
       "web est un groupe de conteneurs, pas un conteneur. Pour attendre l'un de ses conteneurs, listez-les avec "
       "'skyloft zt group-instances web'."},
  };
  for (const auto& c : cases) {
    Service().ClearRequests();
    ProcessResult r = RunPlugin({"wait-status", "web"}, {.env = {{"SKYLOFT_COLOR", "false"}, {"LANG", c.lang}}});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, refusal + c.line + "\n\n\n") << c.lang;
    EXPECT_EQ(Service().RequestsTo("GET", "/v3/containers/web/status").size(), 1u) << "no second poll";
  }
}

TEST_F(WaitStatusCommand, WithoutANameItIsAUsageFailure) {
  ProcessResult r = Run({"wait-status"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_TRUE(r.out.starts_with("Incorrect Usage.")) << r.out;
  EXPECT_TRUE(Service().Requests().empty());
}

}  // namespace
}  // namespace zt::test

// reprovision and unprovision against the emulator: the typed confirmation, the target location,
// the token-header requests, the init rerun and the location check.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Drives the two commands that delete everything a user has in the service, from the question on
// the terminal to the last request. Run feeds the typed answer through standard input and switches
// colours off, so that outputs compare exactly. A confirmed or forced unprovision ends with one
// DELETE, while reprovision sends a PUT that names the target, then reruns init and then checks
// the location. The tests follow that order and show that a refusal, by the user or by the
// service, stops the later steps.
class ServiceInstanceCommands : public PluginTest {
 protected:
  // The default answer is empty, which counts as a refusal. A test that has to get past the
  // question passes yes or a force option.
  ProcessResult Run(const std::vector<std::string>& args, const std::string& answer = "") {
    return RunPlugin(args, {.stdinData = answer, .env = {{"SKYLOFT_COLOR", "false"}}});
  }
};

// The prompt has no line end of its own and the typed answer is not echoed, so in the captured
// output the next text follows straight after the last blank.
constexpr char kReprovisionPrompt[] =
    "\nReprovisioning will cause all groups and containers to be deleted.Type 'yes' to continue> ";
constexpr char kUnprovisionPrompt[] =
    "\nUnprovisioning will cause all groups and containers to be deleted.Type 'yes' to continue> ";

TEST_F(ServiceInstanceCommands, OnlyATypedYesConfirms) {
  // Upper and lower case and the blanks around the word do not matter, so "  YeS " confirms. A
  // lone y is not enough, and input that ends without an answer is a refusal.
  const struct {
    const char* answer;
    bool confirms;
  } cases[] = {{"yes\n", true}, {"  YeS \n", true}, {"y\n", false}, {"no\n", false}, {"", false}};
  for (const auto& c : cases) {
    // The emulator keeps its record from run to run, so without this the DELETE of an earlier
    // confirmed case would be found in a refused one.
    Service().ClearRequests();
    ProcessResult r = Run({"unprovision"}, c.answer);
    EXPECT_THAT(r.out, StartsWith(kUnprovisionPrompt)) << c.answer;
    if (c.confirms) {
      EXPECT_EQ(r.status, 0) << Describe(r);
      EXPECT_EQ(r.out, std::string(kUnprovisionPrompt) +
                           "Proceeding to unprovision the service...\n"
                           "Removing Zanthe Containers. This may take a few moments...\nOK\n");
      EXPECT_EQ(Service().RequestsTo("DELETE", "/v3/service/instance").size(), 1u);
    } else {
      EXPECT_EQ(r.status, 1) << Describe(r);
      // The answer a script cannot give is named: -f skips the question.
      EXPECT_EQ(r.out, std::string(kUnprovisionPrompt) +
                           "FAILED\nCanceling unprovision operation\nUse -f to skip this question.\n\n")
          << c.answer;
      EXPECT_TRUE(Service().Requests().empty()) << "nothing is sent after a refusal";
    }
  }
  // The same rule holds for reprovision, which has its own prompt and its own cancellation text.
  ProcessResult refused = Run({"reprovision"}, "y\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, std::string(kReprovisionPrompt) +
                             "FAILED\nCanceling reprovision operation\nUse -f to skip this question.\n\n");
  // Run cannot set LANG, so RunPlugin is called directly. No answer is supplied, which ends in a
  // refusal, and just the end of the output is compared: the German prompt before it is not
  // checked.
  ProcessResult german = RunPlugin({"reprovision"}, {.env = {{"SKYLOFT_COLOR", "false"}, {"LANG", "de_DE.UTF-8"}}});
  EXPECT_EQ(german.status, 1);
  EXPECT_TRUE(
      german.out.ends_with("FAILED\nErneute Bereitstellung wird abgebrochen\nMit -f wird diese Frage "
                           "übersprungen.\n\n"))
      << german.out;
}

TEST_F(ServiceInstanceCommands, UnprovisionSendsDeleteWithTheTokenHeadersAndNoCertificate) {
  // The force is the force after the operand too, as the usage line writes it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"unprovision", "-f", "ignored-operand"},
                                               {"unprovision", "--force", "ignored-operand"},
                                               {"unprovision", "ignored-operand", "--force"}}) {
    Service().ClearRequests();
    ProcessResult r = Run(args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    // With force the output starts at the removal message: neither the prompt nor the "Proceeding"
    // line is printed.
    EXPECT_EQ(r.out, "Removing Zanthe Containers. This may take a few moments...\nOK\n");
    auto sent = Service().RequestsTo("DELETE", "/v3/service/instance");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].scheme, "https");
    ExpectTokenHeaders(sent[0]);
    EXPECT_EQ(sent[0].body, "null");
  }
}

TEST_F(ServiceInstanceCommands, TheSecondOperandNamesTheTargetAsOnePathSegment) {
  // The first operand is ignored and the second names the target. With "-f eu-de" the location is
  // therefore the first operand, and the target stays default; with "--force ignored eu-de" it is
  // the second and is used. The slash in "../instance" becomes %2F, so the request stays below
  // reprovision instead of reaching /v3/service/instance.
  const struct {
    std::vector<std::string> args;
    const char* target;
  } cases[] = {
      {{"reprovision", "-f"}, "/v3/service/reprovision/default"},
      {{"reprovision", "-f", "eu-de"}, "/v3/service/reprovision/default"},
      {{"reprovision", "--force", "ignored", "eu-de"}, "/v3/service/reprovision/eu-de"},
      {{"reprovision", "-f", "x", "../instance"}, "/v3/service/reprovision/..%2Finstance"},
      // Written after the operands, as the usage line shows it, the force is the force: before,
      // `reprovision someid -f` asked for confirmation and took "-f" as the target.
      {{"reprovision", "someid", "-f"}, "/v3/service/reprovision/default"},
      {{"reprovision", "ignored", "eu-de", "--force"}, "/v3/service/reprovision/eu-de"},
  };
  for (const auto& c : cases) {
    Service().ClearRequests();
    ProcessResult r = Run(c.args);
    std::vector<std::string> targets;
    // A successful run sends more than the one PUT, because the init rerun refreshes the
    // certificates with a PUT to /v3/tlskey/refresh. The prefix leaves that one out, yet still
    // catches a reprovision request that went to a wrong address under /v3/service/.
    for (const auto& request : Service().Requests()) {
      if (request.method == "PUT" && request.Path().starts_with("/v3/service/")) targets.push_back(request.target);
    }
    ASSERT_EQ(targets.size(), 1u) << Describe(r);
    EXPECT_EQ(targets[0], c.target);
  }
}

TEST_F(ServiceInstanceCommands, ReprovisionShowsTheAnswerRerunsInitAndReportsTheNewLocation) {
  // The answer has its keys out of order, zeta before alpha and b before a. The expected output
  // below has them sorted and indented by four blanks, so it shows that the body is parsed and
  // written anew, not copied.
  Service().Override({{"method", "PUT"},
                      {"path", "/v3/service/reprovision/eu-de"},
                      {"status", 200},
                      {"body", R"({"zeta":1,"alpha":{"b":[1,2],"a":"x"}})"},
                      {"times", 1}});
  // The canned answer names no location, so the environment is seeded for the location check at
  // the end to report.
  Service().Seed({{"environment", "eu-de"}});
  ProcessResult r = Run({"reprovision", "now", "eu-de"}, "yes\n");
  ASSERT_EQ(r.status, 0) << Describe(r);

  // What init prints between this start and the closing lines is left open, so a change in its
  // messages does not break this test.
  const std::string expectedStart =
      std::string(kReprovisionPrompt) +
      "Proceeding to reprovision the service...\n"
      "Removing Zanthe containers and relocating service location. This may take a few moments...\n"
      "{\n"
      "    \"alpha\": {\n"
      "        \"a\": \"x\",\n"
      "        \"b\": [\n"
      "            1,\n"
      "            2\n"
      "        ]\n"
      "    },\n"
      "    \"zeta\": 1\n"
      "}\n"
      "\n"
      "OK\n"
      "Updating login tokens for new service location...\n";
  EXPECT_THAT(r.out, StartsWith(expectedStart));
  EXPECT_TRUE(r.out.ends_with("OK\nValidating service location...\nService location is set to: eu-de\nOK\n")) << r.out;

  // The init rerun fetched new certificates with the token headers, and ran docker.
  auto refresh = Service().RequestsTo("PUT", "/v3/tlskey/refresh");
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_EQ(refresh[0].Header("X-Auth-Token"), identity_.AccessToken());
  EXPECT_FALSE(Docker().Calls().empty());
  // The location check runs after the init rerun, with the new certificate.
  auto usage = Service().RequestsTo("GET", "/v3/containers/usage");
  ASSERT_EQ(usage.size(), 1u);
  EXPECT_TRUE(usage[0].clientCertificateVerified);
}

TEST_F(ServiceInstanceCommands, AnAnswerThatIsNotJsonPrintsNull) {
  Service().Override({{"method", "PUT"},
                      {"path", "/v3/service/reprovision/default"},
                      {"status", 202},
                      {"body", "accepted"},
                      {"times", 1}});
  ProcessResult r = Run({"reprovision", "-f"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  // The dots end the progress message. The word null then stands where the formatted answer would,
  // and the command goes on to OK, since 202 counts as success.
  EXPECT_THAT(r.out, HasSubstr("...\nnull\n\nOK\n"));
}

TEST_F(ServiceInstanceCommands, ARefusedReprovisionSkipsInitAndTheLocationCheck) {
  Service().Override({{"method", "PUT"},
                      {"path", "/v3/service/reprovision/default"},
                      {"status", 409},
                      {"body", "busy"},
                      {"times", 1}});
  ProcessResult r = Run({"reprovision", "--force"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_THAT(r.out, HasSubstr("FAILED\n\nbusy\n"));
  // Three signs that the command stopped at the 409: the rerun is not announced, no certificate
  // refresh is sent and the location is not asked for.
  EXPECT_THAT(r.out, Not(HasSubstr("Updating login tokens")));
  EXPECT_TRUE(Service().RequestsTo("PUT", "/v3/tlskey/refresh").empty());
  EXPECT_TRUE(Service().RequestsTo("GET", "/v3/containers/usage").empty());
}

}  // namespace
}  // namespace zt::test

// namespace-get and namespace-set against the emulator.
#include <gtest/gtest.h>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

// Runs the program once for each command line and compares its exit status, its standard output
// and the requests the emulator recorded. Run switches colours off through the environment, so
// whole outputs can be compared as plain text. A test first prepares the service, with Seed for
// its state or Override for a canned answer, then runs the command and reads the recorded requests
// last.
class NamespaceCommands : public PluginTest {
 protected:
  ProcessResult Run(const std::vector<std::string>& args) {
    return RunPlugin(args, {.env = {{"SKYLOFT_COLOR", "false"}}});
  }
};

TEST_F(NamespaceCommands, GetPrintsTheNamespaceAndNothingElse) {
  Service().Seed({{"namespace", "acme_images"}});
  ProcessResult r = Run({"namespace-get"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "acme_images\n");
  ProcessResult twoWords = Run({"namespace", "get"});
  EXPECT_EQ(twoWords.out, "acme_images\n") << Describe(twoWords);
}

TEST_F(NamespaceCommands, AnAnswerWithoutANamespaceTextPrintsAnEmptyLine) {
  // Three ways to have no text: the key is absent, its value is a number, or the body is not JSON.
  for (const char* body : {"{}", R"({"namespace":7,"other":"x"})", "not json"}) {
    Service().Override(
        {{"method", "GET"}, {"path", "/v3/registry/namespaces"}, {"status", 200}, {"body", body}, {"times", 1}});
    ProcessResult r = Run({"namespace-get"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "\n") << body;
  }
}

TEST_F(NamespaceCommands, SetSendsPutWithTheTokenHeadersAndNoCertificateEvenInNormalMode) {
  Service().Seed({{"namespace", ""}});
  ProcessResult r = Run({"namespace-set", "acme_images"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "acme_images\n");
  auto sent = Service().RequestsTo("PUT", "/v3/registry/namespaces/acme_images");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].scheme, "https");
  ExpectTokenHeaders(sent[0]);
  // A PUT that has nothing to say still carries a body, the JSON text null.
  EXPECT_EQ(sent[0].body, "null");
}

TEST_F(NamespaceCommands, SetWorksWithoutAnyClientCertificate) {
  RemoveClientCertificates();
  Service().Seed({{"namespace", ""}});
  ProcessResult r = Run({"namespace", "set", "acme_images"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "acme_images\n");
}

TEST_F(NamespaceCommands, ANameIsOnePathSegmentAndCannotAddressAnotherResource) {
  // Slash becomes %2F, question mark %3F, hash %23 and blank %20, while the equals sign stays. The
  // name of two dots alone has its dots escaped too, since such a segment means the parent
  // directory; in the first name the escaped slashes already leave one harmless segment.
  const struct {
    const char* name;
    const char* target;
  } cases[] = {
      {"../../containers/groups", "/v3/registry/namespaces/..%2F..%2Fcontainers%2Fgroups"},
      {"..", "/v3/registry/namespaces/%2E%2E"},
      {"a?force=true#x", "/v3/registry/namespaces/a%3Fforce=true%23x"},
      {"with blank", "/v3/registry/namespaces/with%20blank"},
  };
  for (const auto& c : cases) {
    Service().ClearRequests();
    ProcessResult r = Run({"namespace-set", c.name});
    EXPECT_EQ(r.status, 1) << Describe(r);  // the service refuses such names
    auto sent = Service().Requests();
    // Requests to all paths are counted, so one that strayed to another resource would show here.
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].target, c.target);
  }
}

TEST_F(NamespaceCommands, AConflictEndsWithTheAnswerBetweenTwoLineEnds) {
  Service().Override({{"method", "PUT"},
                      {"path", "/v3/registry/namespaces/taken"},
                      {"status", 409},
                      {"body", R"({"message":"already set"})"},
                      {"times", 1}});
  ProcessResult r = Run({"namespace-set", "taken"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\n\n{\"message\":\"already set\"}\n\n\n");
}

}  // namespace
}  // namespace zt::test

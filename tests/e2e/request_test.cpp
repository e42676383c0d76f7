// The request client as the built program uses it against the emulator: where requests go, how
// they authenticate, how answers end a command, the request trace, and that libcurl is loaded
// only by commands that send a request. namespace-get is the vehicle: it is the plain standard
// containers API call.
#include <chrono>
#include <filesystem>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Followed by a line naming the cause, and the banner's blank lines.
constexpr const char* kNetworkMessage = "FAILED\n\nError getting response, check your network connection.\n";
constexpr const char* kNamespacesPath = "/v3/registry/namespaces";

class RequestClientE2E : public PluginTest {
 protected:
  // A run without colours, so that the texts compare as they read.
  ProcessResult Run(const std::vector<std::string>& args, PluginRunOptions options = {}) {
    options.env.emplace("SKYLOFT_COLOR", "false");
    return RunPlugin(args, options);
  }
};

TEST_F(RequestClientE2E, NormalModeUsesPort8443AndTheClientCertificateWithoutTokenHeaders) {
  // A port or a path of the API endpoint is the endpoint's own: the service is reached on 8443.
  for (const std::string& target : {Service().HttpsUrl(), Service().HttpsUrl() + ":9", Service().HttpsUrl() + ":9/"}) {
    Home().WriteCfConfig(target, identity_);
    Service().ClearRequests();
    ProcessResult r = Run({"namespace-get"});
    ASSERT_EQ(r.status, 0) << target << "\n" << Describe(r);
    EXPECT_EQ(r.out, "demo\n");
    auto sent = Service().RequestsTo("GET", kNamespacesPath);
    ASSERT_EQ(sent.size(), 1u) << target;
    EXPECT_EQ(sent[0].scheme, "https");  // the emulator serves HTTPS on 8443 only
    EXPECT_EQ(sent[0].Header("Host"), Service().Address() + ":8443") << target;
    EXPECT_TRUE(sent[0].clientCertificateVerified);
    EXPECT_FALSE(sent[0].HasHeader("X-Auth-Token"));
    EXPECT_FALSE(sent[0].HasHeader("X-Auth-Project-Id"));
  }
}

TEST_F(RequestClientE2E, DeveloperModeUsesThePlainPortAndTheTokenHeadersWithoutCertificate) {
  UseDeveloperMode();
  ProcessResult r = Run({"namespace-get"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "demo\n");
  auto sent = Service().RequestsTo("GET", kNamespacesPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].scheme, "http");
  EXPECT_EQ(sent[0].Header("Host"), Service().Address() + ":8080");
  ExpectTokenHeaders(sent[0]);
}

TEST_F(RequestClientE2E, AnswersEndTheCommandAsTheirStatusSays) {
  const struct {
    int status;
    const char* body;
    int exitStatus;
    const char* out;
  } cases[] = {
      {204, "", 0, "\n"},
      // A body that is not JSON (a proxy's page, plain text) is followed by the status it came with.
      {404, "no such namespace 100%s", 1,
       "FAILED\n\nno such namespace 100%s\nThe service answered 404 Not Found.\n\n\n"},
      {500, "<html>broken</html>", 1,
       "FAILED\n\n<html>broken</html>\nThe service answered 500 Internal Server Error.\n\n\n"},
      {503, "<html>\n<body>busy</body>\n</html>\n", 1,
       "FAILED\n\n<html>\n<body>busy</body>\n</html>\nThe service answered 503 Service Unavailable.\n\n\n"},
      // The service's own JSON message stands alone.
      {409, R"({"message":"taken"})", 1, "FAILED\n\n{\"message\":\"taken\"}\n\n\n"},
  };
  for (const auto& c : cases) {
    Service().Override(
        {{"method", "GET"}, {"path", kNamespacesPath}, {"status", c.status}, {"body", c.body}, {"times", 1}});
    ProcessResult r = Run({"namespace-get"});
    EXPECT_EQ(r.status, c.exitStatus) << Describe(r);
    EXPECT_EQ(r.out, c.out) << c.status;
  }
}

TEST_F(RequestClientE2E, TheStatusOfAPageThatIsNotJsonIsNamedInTheUsersLanguage) {
  Service().Override(
      {{"method", "GET"}, {"path", kNamespacesPath}, {"status", 503}, {"body", "<h1>busy</h1>"}, {"times", 1}});
  ProcessResult r = Run({"namespace-get"}, {.env = {{"LANG", "de_DE.UTF-8"}}});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\n\n<h1>busy</h1>\nDer Dienst hat mit 503 Service Unavailable geantwortet.\n\n\n");
}

TEST_F(RequestClientE2E, UnauthorisedWritesTheAuthErrorLineAndTheLoginMessage) {
  Service().Override(
      {{"method", "GET"}, {"path", kNamespacesPath}, {"status", 401}, {"body", "expired"}, {"times", 1}});
  ProcessResult r = Run({"namespace-get"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex("INFO: [0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Auth Error: expired \n"
                        "FAILED\nA problem occurred with your login state\\. Your session might have expired, or there "
                        "might be a different problem\\. Use \"skyloft login\" to log in again\\.\n\n")))
      << r.out;
}

TEST_F(RequestClientE2E, NoAnswerGivesTheNetworkMessageAndItsCause) {
  Service().Override({{"method", "GET"}, {"path", kNamespacesPath}, {"status", 200}, {"body", "{}"}, {"drop", true}});
  ProcessResult r = Run({"namespace-get"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, std::string(kNetworkMessage) + "The connection to " + Service().Address() +
                       ":8443 was broken off before the answer was complete.\n\n\n");
}

// The host configuration's HTTPTimeout limits each exchange: a slow service ends the command
// with a message naming the host, instead of holding it.
TEST_F(RequestClientE2E, TheHostsHttpTimeoutEndsAnExchangeThatTakesLonger) {
  Home().Write(".skyloft/config.json", R"({"HTTPTimeout": 1})");
  Service().Override(
      {{"method", "GET"}, {"path", kNamespacesPath}, {"status", 200}, {"body", "{}"}, {"delayMs", 5000}, {"times", 1}});
  const auto started = std::chrono::steady_clock::now();
  ProcessResult r = Run({"namespace-get"});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\n\nThe request to " + Service().Address() +
                       ":8443 timed out: no complete answer within 1 seconds (HTTPTimeout).\n\n\n");
}

TEST_F(RequestClientE2E, TheStoredCaVerifiesTheServiceAndAForeignOneIsRefused) {
  // The platform's roots (without SSL_CERT_FILE) do not know the emulator: ca.pem beside the key
  // pair is what lets the request through.
  ProcessResult trusted = Run({"namespace-get"}, {.env = {{"SSL_CERT_FILE", std::nullopt}}});
  EXPECT_EQ(trusted.status, 0) << Describe(trusted);
  EXPECT_EQ(trusted.out, "demo\n");

  const std::string systemRoots = "/etc/ssl/certs/ca-certificates.crt";
  std::filesystem::copy_file(systemRoots, CertDir() + "/ca.pem", std::filesystem::copy_options::overwrite_existing);
  ProcessResult refused = Run({"namespace-get"}, {.env = {{"SSL_CERT_FILE", systemRoots}}});
  EXPECT_EQ(refused.status, 1) << Describe(refused);
  EXPECT_EQ(refused.out, std::string(kNetworkMessage) + "The certificate of " + Service().Address() +
                             ":8443 is not trusted.\nRun 'skyloft zt init' to fetch the service's certificates again, "
                             "or set SSL_CERT_FILE.\n\n\n");
  EXPECT_EQ(Service().RequestsTo("GET", kNamespacesPath).size(), 1u) << "the refused request never reached the service";
}

TEST_F(RequestClientE2E, AMissingKeyEndsTheCommandNamingInit) {
  std::filesystem::remove(CertDir() + "/key.pem");
  ProcessResult r = Run({"namespace-get"});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out, "FAILED\nError on loading client key pair. Enter \"skyloft zt init\" to initialize it.\n\n");
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(RequestClientE2E, TraceWritesFiveLinesInOrderAndNoTokenValueAnywhere) {
  UseDeveloperMode();
  ProcessResult r = Run({"namespace-get"}, {.env = {{"SKYLOFT_TRACE", "true"}}});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const std::string stamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";
  const std::string url = "http://" + Service().Address() + ":8080/v3/registry/namespaces";
  const std::vector<std::string> expected = {
      "\\[http-req\\]" + stamp + "HTTP Request Url: " + std::regex_replace(url, std::regex("\\."), "\\."),
      "\\[http-req\\]" + stamp + "HTTP Request body: null",
      "\\[http-req\\]" + stamp + "HTTP Request Header: map\\[X-Auth-Project-Id:\\[" + identity_.spaceGuid +
          "\\] X-Auth-Token:\\[\\[PRIVATE DATA HIDDEN\\]\\]\\]",
      "\\[http-resp\\]" + stamp + "HTTP Response Status: 200 OK",
      "\\[http-resp\\]" + stamp + "HTTP Response Header: map\\[.*Content-Type:\\[application/json\\].*\\]",
      "demo",
  };
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), expected.size()) << r.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
  }
  for (const std::string& secret : {identity_.AccessToken(), identity_.refreshToken}) {
    EXPECT_THAT(r.out, Not(HasSubstr(secret)));
    EXPECT_THAT(r.err, Not(HasSubstr(secret)));
  }
}

// LD_DEBUG makes the dynamic loader report every library it looks up on standard error.
TEST_F(RequestClientE2E, OnlyCommandsThatSendARequestLoadLibcurl) {
  const struct {
    std::vector<std::string> args;
    bool sends;
  } cases[] = {
      {{"SendMetadata"}, false},    {{"help"}, false},
      {{"pull", "busybox"}, false}, {{"namespace-set"}, false},  // usage failure before any request
      {{"namespace-get"}, true},
  };
  for (const auto& c : cases) {
    ProcessResult r = Run(c.args, {.env = {{"LD_DEBUG", "libs"}}});
    EXPECT_EQ(r.err.find("libcurl.so") != std::string::npos, c.sends) << c.args[0] << "\n" << Describe(r);
  }
  std::filesystem::remove(CertDir() + "/key.pem");  // ends in the request client, before sending
  ProcessResult r = Run({"namespace-get"}, {.env = {{"LD_DEBUG", "libs"}}});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, Not(HasSubstr("libcurl.so")));
}

}  // namespace
}  // namespace zt::test

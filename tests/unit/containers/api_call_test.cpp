// The one containers API call, as commands make it from the run context.
#include "containers-plugin/service/api_call.h"

#include <gtest/gtest.h>

#include "sdk/common/ending.h"
#include "support/english_catalogue.h"
#include "unit/request/fixtures.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;
using test::HeaderValue;

// Gives each test a certificate folder and a run context with token headers, a host without a port
// and a time-out of 4 seconds. Tests change run_ directly to switch mode or host. A test creates
// its FakeTransport before it makes a call, then reads the requests from Sent().
class ContainersApiCallTest : public ::testing::Test {
 protected:
  ContainersApiCallTest() {
    test::UseEnglishCatalogue();  // a rejection's status line is a template
    certs_.Write("cert.pem", test::kCertPem);
    certs_.Write("key.pem", test::kKeyPem);
    certs_.Write("ca.pem", test::kCertPem);
    run_.ccsHost = "https://127.0.0.3";
    run_.spaceId = "space-1";
    run_.headers = {{"X-Auth-Token", "tok"}, {"X-Auth-Project-Id", "space-1"}};
    run_.httpTimeout = 4;
  }
  test::TempFolder certs_;
  CapturedUI captured_;
  // Built from captured_.ui, so captured_ has to stay declared above it. Members are initialized
  // in the order of their declaration.
  RunContext run_{captured_.ui};
};

TEST_F(ContainersApiCallTest, NormalModePresentsTheCertificateAndNoTokenHeaders) {
  FakeTransport transport(Answer("200 OK", R"({"namespace":"ns"})"));
  EXPECT_EQ(ContainersApiCall(run_, {.method = "GET", .path = "/registry/namespaces", .certFolder = certs_.path()}),
            R"({"namespace":"ns"})");
  ASSERT_EQ(transport.Sent().size(), 1u);
  const net::HttpRequest sent = transport.Sent()[0];
  EXPECT_EQ(sent.method, "GET");
  // The host was given without a port. Outside developer mode the call adds :8443, and then the
  // /v3 prefix before the path.
  EXPECT_EQ(sent.url, "https://127.0.0.3:8443/v3/registry/namespaces");
  // No body was given, and the request carries the JSON text null instead of an empty string.
  EXPECT_EQ(sent.body, "null");
  EXPECT_TRUE(sent.headers.empty());
  EXPECT_EQ(sent.clientCertFile, certs_.path() + "/cert.pem");
  EXPECT_EQ(sent.extraCaFile, certs_.path() + "/ca.pem");
  EXPECT_FALSE(sent.useEnvironmentProxy);
  // httpTimeout is a plain number in the run context and counts as seconds for the whole exchange.
  EXPECT_EQ(sent.limits.exchange, std::chrono::seconds(4));
}

// Developer mode, and token authentication in any mode, send the run's token headers and never a
// certificate (there need not be one).
TEST_F(ContainersApiCallTest, TokenAuthenticationSendsTheTokenHeadersAndNoCertificate) {
  FakeTransport transport(Answer("204 No Content"));
  const std::string missing = certs_.path() + "/none";
  // The folder does not exist, so this call can succeed only if token authentication never needs
  // the key pair. Developer mode is still off here, which leaves .auth as the one reason for
  // sending tokens.
  ContainersApiCall(run_,
                    {.method = "DELETE", .path = "/service/instance", .auth = Auth::kToken, .certFolder = missing});
  // The second call leaves .auth at its default, so here developer mode alone has to select the
  // tokens. The host now brings its own port, and the expected URL keeps 8080 and gains just the
  // /v3 prefix.
  run_.devMode = true;
  run_.ccsHost = "http://127.0.0.3:8080";
  ContainersApiCall(run_, {.method = "DELETE", .path = "/service/instance", .certFolder = missing});
  ASSERT_EQ(transport.Sent().size(), 2u);
  EXPECT_EQ(transport.Sent()[0].url, "https://127.0.0.3:8443/v3/service/instance");
  EXPECT_EQ(transport.Sent()[1].url, "http://127.0.0.3:8080/v3/service/instance");
  for (const net::HttpRequest& sent : transport.Sent()) {
    EXPECT_EQ(HeaderValue(sent, "X-Auth-Token"), "tok");
    EXPECT_EQ(HeaderValue(sent, "X-Auth-Project-Id"), "space-1");
    EXPECT_EQ(sent.clientCertFile, "");
    EXPECT_TRUE(sent.useEnvironmentProxy);
  }
}

TEST_F(ContainersApiCallTest, ABodyGoesWithTheJsonHeadersOfThatRequestOnlyAndExtraHeadersComeLast) {
  // Each request copies the run's headers, so the JSON headers of one request never go with a
  // later request that sends no body.
  FakeTransport transport(Answer("201 Created", "{}"));
  run_.devMode = true;
  run_.ccsHost = "http://127.0.0.3:8080";
  // The positional values are method, path, body and extra headers. The extra "accept" is in lower
  // case to show that it replaces the Accept header set for the JSON body, whatever the letter
  // case.
  ContainersApiCall(run_, {"POST", "/containers/groups", nlohmann::ordered_json{{"Name", "g"}},
                           HeaderMap{{"X-API-Key", "k"}, {"accept", "text/plain"}}});
  // A GET that is handed a body on purpose: the body must be dropped, and with it the JSON
  // headers. It follows a POST on the same run context, so headers leaking from that request would
  // show up here.
  ContainersApiCall(run_, {"GET", "/containers/groups", nlohmann::ordered_json{{"ignored", 1}}}, captured_.ui);
  run_.devMode = false;
  run_.ccsHost = "https://127.0.0.3";
  ContainersApiCall(run_, {.method = "PATCH",
                           .path = "/containers/groups/g",
                           .body = nlohmann::ordered_json{{"Memory", 64}},
                           .certFolder = certs_.path()});
  ASSERT_EQ(transport.Sent().size(), 3u);
  EXPECT_EQ(transport.Sent()[0].body, R"({"Name":"g"})");
  EXPECT_EQ(HeaderValue(transport.Sent()[0], "Content-Type"), "application/json");
  EXPECT_EQ(HeaderValue(transport.Sent()[0], "Accept"), "text/plain") << "the extra headers are set last";
  // The header was given as X-API-Key and is found under a different letter case.
  EXPECT_EQ(HeaderValue(transport.Sent()[0], "X-Api-Key"), "k");
  EXPECT_EQ(transport.Sent()[1].body, "null") << "only POST and PATCH carry a body";
  EXPECT_EQ(HeaderValue(transport.Sent()[1], "Content-Type"), "<absent>");
  EXPECT_EQ(HeaderValue(transport.Sent()[1], "Accept"), "<absent>");
  EXPECT_EQ(HeaderValue(transport.Sent()[1], "X-Auth-Token"), "tok");
  // Still the two token headers from the fixture: none of the three calls wrote into the run
  // context.
  EXPECT_EQ(run_.headers.size(), 2u);
  EXPECT_EQ(HeaderValue(transport.Sent()[2], "Accept"), "application/json");
  EXPECT_EQ(HeaderValue(transport.Sent()[2], "X-Auth-Token"), "<absent>") << "the certificate replaces the tokens";
}

TEST_F(ContainersApiCallTest, TheRunsTraceSwitchTracesAndARejectedAnswerEndsTheCommand) {
  FakeTransport transport(Answer("404 Not Found", "no such group"));
  run_.debug = true;
  // The rejected answer is reported on the terminal before QuietEnd is thrown, so the assertions
  // below read the text from captured_ and not from the exception.
  EXPECT_THROW(ContainersApiCall(run_, {.method = "GET", .path = "/containers/groups/x", .certFolder = certs_.path()}),
               QuietEnd);
  const std::string text = captured_.Text();
  EXPECT_NE(text.find("HTTP Request Url: https://127.0.0.3:8443/v3/containers/groups/x\n"), std::string::npos) << text;
  // The trace comes first and its full text is not fixed here, so the report is matched at the end
  // of the output: the answer's body, then the status line from the message catalogue.
  EXPECT_TRUE(text.ends_with("FAILED\n\nno such group\nThe service answered 404 Not Found.\n\n\n")) << text;

  // Unjudged, the same answer is the caller's to read.
  const RequestClient sent = SendApiRequest(
      run_, {.method = "GET", .path = "/containers/groups/x", .certFolder = certs_.path()}, captured_.ui);
  // SendApiRequest hands back the client even for a 404, with the response still in it.
  // ContainersApiCall turns the same answer into QuietEnd.
  ASSERT_TRUE(sent.Response().has_value());
  EXPECT_EQ(sent.Response()->statusCode, 404);
}

}  // namespace
}  // namespace zt

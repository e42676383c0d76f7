// The one containers API call, as commands make it from the run context.
#include "containers-plugin/api_call.h"

#include <gtest/gtest.h>

#include "sdk/common/abort.h"
#include "unit/request/fixtures.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;
using test::HeaderValue;

class ContainersApiCallTest : public ::testing::Test {
 protected:
  ContainersApiCallTest() {
    certs.Write("cert.pem", test::kCertPem);
    certs.Write("key.pem", test::kKeyPem);
    certs.Write("ca.pem", test::kCertPem);
    run.ccsHost = "https://127.0.0.3";
    run.spaceId = "space-1";
    run.headers = {{"X-Auth-Token", "tok"}, {"X-Auth-Project-Id", "space-1"}};
    run.httpTimeout = 4;
  }
  test::TempFolder certs;
  CapturedUI captured;
  RunContext run{captured.ui};
};

TEST_F(ContainersApiCallTest, NormalModePresentsTheCertificateAndNoTokenHeaders) {
  FakeTransport transport(Answer("200 OK", R"({"namespace":"ns"})"));
  EXPECT_EQ(ContainersApiCall(run, {.method = "GET", .path = "/registry/namespaces", .certFolder = certs.path()}),
            R"({"namespace":"ns"})");
  ASSERT_EQ(transport.sent().size(), 1u);
  const net::HttpRequest sent = transport.sent()[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.url, "https://127.0.0.3:8443/v3/registry/namespaces");
  EXPECT_EQ(sent.body, "null");
  EXPECT_TRUE(sent.headers.empty());
  EXPECT_EQ(sent.client_cert_file, certs.path() + "/cert.pem");
  EXPECT_EQ(sent.extra_ca_file, certs.path() + "/ca.pem");
  EXPECT_FALSE(sent.use_environment_proxy);
  EXPECT_EQ(sent.limits.exchange, std::chrono::seconds(4));
}

// Developer mode, and token authentication in any mode, send the run's token headers and never a
// certificate (there need not be one).
TEST_F(ContainersApiCallTest, TokenAuthenticationSendsTheTokenHeadersAndNoCertificate) {
  FakeTransport transport(Answer("204 No Content"));
  const std::string missing = certs.path() + "/none";
  ContainersApiCall(run,
                    {.method = "DELETE", .path = "/service/instance", .auth = Auth::kToken, .certFolder = missing});
  run.devMode = true;
  run.ccsHost = "http://127.0.0.3:8080";
  ContainersApiCall(run, {.method = "DELETE", .path = "/service/instance", .certFolder = missing});
  ASSERT_EQ(transport.sent().size(), 2u);
  EXPECT_EQ(transport.sent()[0].url, "https://127.0.0.3:8443/v3/service/instance");
  EXPECT_EQ(transport.sent()[1].url, "http://127.0.0.3:8080/v3/service/instance");
  for (const net::HttpRequest& sent : transport.sent()) {
    EXPECT_EQ(HeaderValue(sent, "X-Auth-Token"), "tok");
    EXPECT_EQ(HeaderValue(sent, "X-Auth-Project-Id"), "space-1");
    EXPECT_EQ(sent.client_cert_file, "");
    EXPECT_TRUE(sent.use_environment_proxy);
  }
}

TEST_F(ContainersApiCallTest, ABodyGoesWithTheJsonHeadersOfThatRequestOnlyAndExtraHeadersComeLast) {
  // Each request copies the run's headers, so the JSON headers of one request never go with a
  // later request that sends no body.
  FakeTransport transport(Answer("201 Created", "{}"));
  run.devMode = true;
  run.ccsHost = "http://127.0.0.3:8080";
  ContainersApiCall(run, {"POST", "/containers/groups", nlohmann::ordered_json{{"Name", "g"}},
                          HeaderMap{{"X-API-Key", "k"}, {"accept", "text/plain"}}});
  ContainersApiCall(run, {"GET", "/containers/groups", nlohmann::ordered_json{{"ignored", 1}}}, captured.ui);
  run.devMode = false;
  run.ccsHost = "https://127.0.0.3";
  ContainersApiCall(run, {.method = "PATCH",
                          .path = "/containers/groups/g",
                          .body = nlohmann::ordered_json{{"Memory", 64}},
                          .certFolder = certs.path()});
  ASSERT_EQ(transport.sent().size(), 3u);
  EXPECT_EQ(transport.sent()[0].body, R"({"Name":"g"})");
  EXPECT_EQ(HeaderValue(transport.sent()[0], "Content-Type"), "application/json");
  EXPECT_EQ(HeaderValue(transport.sent()[0], "Accept"), "text/plain") << "the extra headers are set last";
  EXPECT_EQ(HeaderValue(transport.sent()[0], "X-Api-Key"), "k");
  EXPECT_EQ(transport.sent()[1].body, "null") << "only POST and PATCH carry a body";
  EXPECT_EQ(HeaderValue(transport.sent()[1], "Content-Type"), "<absent>");
  EXPECT_EQ(HeaderValue(transport.sent()[1], "Accept"), "<absent>");
  EXPECT_EQ(HeaderValue(transport.sent()[1], "X-Auth-Token"), "tok");
  EXPECT_EQ(run.headers.size(), 2u);
  EXPECT_EQ(HeaderValue(transport.sent()[2], "Accept"), "application/json");
  EXPECT_EQ(HeaderValue(transport.sent()[2], "X-Auth-Token"), "<absent>") << "the certificate replaces the tokens";
}

TEST_F(ContainersApiCallTest, TheRunsTraceSwitchTracesAndARejectedAnswerEndsTheCommand) {
  FakeTransport transport(Answer("404 Not Found", "no such group"));
  run.debug = true;
  EXPECT_THROW(ContainersApiCall(run, {.method = "GET", .path = "/containers/groups/x", .certFolder = certs.path()}),
               Abort);
  const std::string text = captured.Text();
  EXPECT_NE(text.find("HTTP Request Url: https://127.0.0.3:8443/v3/containers/groups/x\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("FAILED\n\nno such group\n\n\n")) << text;

  // Unjudged, the same answer is the caller's to read.
  const RequestClient sent =
      SendApiRequest(run, {.method = "GET", .path = "/containers/groups/x", .certFolder = certs.path()}, captured.ui);
  ASSERT_TRUE(sent.Response().has_value());
  EXPECT_EQ(sent.Response()->status_code, 404);
}

}  // namespace
}  // namespace zt

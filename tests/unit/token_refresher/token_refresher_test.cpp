/*
 * Drives the token exchange against a local HTTP server and checks both directions: what the
 * client sent and what it made of the answer. A test sets status_ and answer_, then calls Refresh;
 * the server's handler copies the request's headers and body into the fixture's fields, which the
 * test reads once Refresh has returned. Failures come back in the return value as a message and a
 * kind, so the failing cases compare both. The Basic header is also checked alone, without a
 * server.
 */
#include "sdk/token_refresher/token_refresher.h"

#include <gtest/gtest.h>

#include "net/transport_failure.h"
#include "sdk/token_refresher/basic_auth.h"
#include "support/env_guard.h"
#include "support/test_server.h"

namespace zt {
namespace {

TEST(BasicAuthorizationTest, EncodesUserAndPasswordInStandardBase64) {
  EXPECT_EQ(BasicAuthorization("cf", ""), "Basic Y2Y6");
  EXPECT_EQ(BasicAuthorization("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  // The five bytes of "ab:c\xff" need one '='. The last group yields '/', which tells the standard
  // alphabet from the URL-safe one, where '_' would stand.
  EXPECT_EQ(BasicAuthorization("ab", "c\xff"), "Basic YWI6Y/8=");
}

// A local UAA that checks the exchange and answers with the status and body set by the test.
class TokenRefresherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A proxy named in the environment could draw the requests away from the local server.
    env_.Unset("http_proxy");
    env_.Unset("HTTP_PROXY");
    uaa_ = test::LocalServer::Plain([this](httplib::Server& s) {
      s.Post("/uaa/oauth/token", [this](const httplib::Request& req, httplib::Response& res) {
        authorization_ = req.get_header_value("Authorization");
        accept_ = req.get_header_value("Accept");
        contentType_ = req.get_header_value("Content-Type");
        body_ = req.body;
        res.status = status_;
        res.body = answer_;
      });
    });
  }
  std::string Endpoint() { return uaa_->Url("http", "/uaa"); }

  test::EnvGuard env_;
  std::unique_ptr<test::LocalServer> uaa_;
  int status_ = 200;
  std::string answer_;
  // These hold the latest request only; a further exchange overwrites them.
  std::string authorization_, accept_, contentType_, body_;
};

TEST_F(TokenRefresherTest, ExchangesTheRefreshTokenWithTheConfiguredClient) {
  status_ = 200;
  answer_ = R"({"access_token":"new-access","token_type":"bearer","refresh_token":"new-refresh","expires_in":599})";
  auto tokens = NewTokenRefresher(Endpoint())->Refresh("old refresh&token");
  ASSERT_TRUE(tokens) << tokens.error().message;
  // The access token is stored with its type in front, joined from token_type and access_token.
  EXPECT_EQ(tokens->accessToken, "bearer new-access");
  EXPECT_EQ(tokens->refreshToken, "new-refresh");
  EXPECT_EQ(authorization_, "Basic Y2Y6");
  EXPECT_EQ(accept_, "application/json");
  EXPECT_EQ(contentType_, "application/x-www-form-urlencoded");
  // Form encoding turns the space into '+' and '&' into %26; a bare '&' would end the value and
  // start another field.
  EXPECT_EQ(body_, "grant_type=refresh_token&refresh_token=old+refresh%26token&scope=");

  // The server still gives the same successful answer, so only the client's credentials differ
  // from the first exchange.
  UAATokenRefresher otherClient(Endpoint(), {}, {"zt-cli", "s3cret"});
  ASSERT_TRUE(otherClient.Refresh("x"));
  EXPECT_EQ(authorization_, BasicAuthorization("zt-cli", "s3cret"));
}

TEST_F(TokenRefresherTest, ReportsEveryUnsuccessfulExchangeAsAnError) {
  struct Case {
    const char* name;
    int status;
    std::string answer;
    std::string message;
    ErrorKind kind;
  };
  // With an error code in the JSON, the message carries error_description; otherwise it carries
  // the raw body. Status 200 alone is not success, as the last row shows.
  const std::vector<Case> cases = {
      {"refused token", 401, R"({"error":"invalid-token","error_description":"token expired"})",
       "Invalid auth token: token expired", ErrorKind::kInvalidToken},
      {"other error code", 400, R"({"error":"invalid_grant","error_description":"bad grant"})",
       "Error response from server. StatusCode: 400; description: bad grant", ErrorKind::kNone},
      {"HTML page", 500, "<html>down</html>",
       "Error response from server. Status code: 500; message: <html>down</html>", ErrorKind::kErrorResponse},
      // Taking this for success would overwrite the stored tokens with blank ones.
      {"error answer without error code", 503, R"({"message":"maintenance"})",
       "Error response from server. Status code: 503; message: {\"message\":\"maintenance\"}",
       ErrorKind::kErrorResponse},
      {"empty success", 200, "", "empty response body", ErrorKind::kEmptyResponseBody},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status_ = c.status;
    answer_ = c.answer;
    auto tokens = NewTokenRefresher(Endpoint())->Refresh("old");
    ASSERT_FALSE(tokens);
    EXPECT_EQ(tokens.error().message, c.message);
    EXPECT_EQ(tokens.error().kind, c.kind);
  }
}

TEST_F(TokenRefresherTest, UnreachableUaaIsAnError) {
  // The fixture's own server runs but is not addressed here.
  auto tokens = NewTokenRefresher("http://127.0.0.1:1")->Refresh("old");
  ASSERT_FALSE(tokens);
  EXPECT_EQ(tokens.error().kind, ErrorKind::kConnectionRefused);  // nothing listens on port 1
}

}  // namespace
}  // namespace zt

/*
 * Drives a RedirectPolicy by hand, with no server: a request goes in, Current() gives the hop to
 * send, and Next() is told the status and location an answer would have brought. Next() moves the
 * current hop on only when it returns kFollow; on kAnswer and kTooMany the hop stays, so the tests
 * read Current() after each step. The policy needs the loaded curl library, which the fixture
 * makes sure of before a test body asks for it.
 */
#include "net/redirect_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/curl_api.h"

namespace zt::net {
namespace {

// Its port is left out and so is 443, the default of https, which the redirect cases below rely
// on.
constexpr const char* kOrigin = "https://api.example.com/v1/items";

// Loads once per process and keeps the result. The pointer stays null when loading failed, so call
// this only in a test whose SetUp did not skip.
const CurlApi& Curl() {
  static const CurlApi* api = [] {
    auto loaded = LoadCurl();
    return loaded ? *loaded : nullptr;
  }();
  return *api;
}

class RedirectPolicyTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so Curl() is not dereferenced without a
  // library.
  void SetUp() override {
    if (auto loaded = LoadCurl(); !loaded) GTEST_SKIP() << loaded.error().message;
  }
};

// The first hop is the request itself, with the method and body the request implies.
TEST_F(RedirectPolicyTest, FirstHopIsTheRequestWithItsImpliedMethodAndBody) {
  // The optional tells no body from an empty one: a POST without a body is sent with "", a DELETE
  // without one stays nullopt.
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::string sentMethod;
    std::optional<std::string> sentBody;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, "GET", std::nullopt}, {"GET", std::nullopt, "GET", std::nullopt},
      {"POST", std::nullopt, "POST", ""},      {"PUT", std::nullopt, "PUT", ""},
      {"PATCH", std::nullopt, "PATCH", ""},    {"DELETE", std::nullopt, "DELETE", std::nullopt},
      {"DELETE", "{}", "DELETE", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const HttpRequest request{.method = c.method, .url = kOrigin, .body = c.body};
    const RedirectPolicy hops(Curl(), request);
    EXPECT_EQ(hops.Current().method, c.sentMethod);
    EXPECT_EQ(hops.Current().url, kOrigin);
    EXPECT_EQ(hops.Current().body, c.sentBody);
  }
}

// A redirect is followed only to the request's own origin, so its headers (the token among them)
// reach no other server; the status decides the next hop's method and body.
TEST_F(RedirectPolicyTest, FollowsOnlyWithinTheOriginWithTheMethodTheStatusImplies) {
  // nextMethod and nextBody are compared for kFollow only; the kAnswer rows leave them empty.
  struct Case {
    const char* what;
    std::string method;
    int status;
    const char* location;
    RedirectStep step;
    std::string nextMethod;  // of the hop followed
    std::optional<std::string> nextBody;
  };
  // Given to each request, the GET and HEAD ones too, so a nullopt in nextBody shows that the body
  // was dropped and not that there was none.
  const std::string body = "{\"a\":1}";
  const std::vector<Case> cases = {
      {"302 turns a POST into a GET", "POST", 302, "https://api.example.com/v1/other", RedirectStep::kFollow, "GET",
       std::nullopt},
      {"301 keeps a HEAD", "HEAD", 301, "https://api.example.com/v1/other", RedirectStep::kFollow, "HEAD",
       std::nullopt},
      {"303 drops a PUT's body", "PUT", 303, "https://api.example.com/v1/other", RedirectStep::kFollow, "GET",
       std::nullopt},
      {"307 repeats method and body", "POST", 307, "https://api.example.com/v1/other", RedirectStep::kFollow, "POST",
       body},
      {"308 repeats method and body", "PATCH", 308, "https://api.example.com/v1/other", RedirectStep::kFollow, "PATCH",
       body},
      {"the default port written out", "GET", 302, "https://api.example.com:443/x", RedirectStep::kFollow, "GET",
       std::nullopt},
      {"the host in other case", "GET", 302, "https://API.Example.COM/x", RedirectStep::kFollow, "GET", std::nullopt},
      {"300 is not followed", "GET", 300, "https://api.example.com/x", RedirectStep::kAnswer, "", std::nullopt},
      {"304 is not followed", "GET", 304, "https://api.example.com/x", RedirectStep::kAnswer, "", std::nullopt},
      {"a 200 naming a location", "GET", 200, "https://api.example.com/x", RedirectStep::kAnswer, "", std::nullopt},
      {"no location", "GET", 302, nullptr, RedirectStep::kAnswer, "", std::nullopt},
      {"not a URL", "GET", 302, "no url", RedirectStep::kAnswer, "", std::nullopt},
      {"another host", "POST", 307, "https://elsewhere.example.com/v1/items", RedirectStep::kAnswer, "", std::nullopt},
      {"a sub-domain", "POST", 307, "https://eu.api.example.com/v1/items", RedirectStep::kAnswer, "", std::nullopt},
      {"another port", "POST", 307, "https://api.example.com:8443/v1/items", RedirectStep::kAnswer, "", std::nullopt},
      {"down to plain http", "POST", 307, "http://api.example.com/v1/items", RedirectStep::kAnswer, "", std::nullopt},
      {"plain http on the https port", "POST", 307, "http://api.example.com:443/v1/items", RedirectStep::kAnswer, "",
       std::nullopt},
      {"the origin as user name", "POST", 307, "https://api.example.com@elsewhere.example.com/", RedirectStep::kAnswer,
       "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpRequest request{.method = c.method, .url = kOrigin, .headers = {{"X-Auth-Token", "t"}}, .body = body};
    RedirectPolicy hops(Curl(), request);
    // A copy, taken before Next() can move the current hop on.
    const Hop first = hops.Current();
    ASSERT_EQ(hops.Next(c.status, c.location), c.step);
    if (c.step != RedirectStep::kFollow) {
      EXPECT_EQ(hops.Current().url, first.url) << "an answer changes no hop";
      continue;
    }
    EXPECT_EQ(hops.Current().method, c.nextMethod);
    // The location is taken over as spelled: ":443" and "API.Example.COM" match the origin but are
    // not rewritten in the URL.
    EXPECT_EQ(hops.Current().url, c.location);
    EXPECT_EQ(hops.Current().body, c.nextBody);
  }
}

TEST_F(RedirectPolicyTest, FollowsNoRedirectWhenTheRequestSaysSo) {
  // The same 302 within the origin is followed when the flag is left at its default.
  const HttpRequest request{.method = "GET", .url = kOrigin, .followRedirects = false};
  RedirectPolicy hops(Curl(), request);
  EXPECT_EQ(hops.Next(302, "https://api.example.com/v1/other"), RedirectStep::kAnswer);
  EXPECT_EQ(hops.Current().url, kOrigin);
}

// Each redirect counts, wherever it leads: the one past the limit ends the exchange, and the hop
// that asked for it stays the current one, for the failure to name.
TEST_F(RedirectPolicyTest, StopsAtTheRedirectPastTheLimit) {
  const HttpRequest request{.method = "GET", .url = kOrigin};
  RedirectPolicy hops(Curl(), request);
  // Odd redirects are 307 and even ones 302, so both sorts use up the same count. Redirect 3 leads
  // to kOrigin + "/3" by a 307.
  for (int i = 1; i <= kMaxRedirects; ++i) {
    const std::string next = std::string(kOrigin) + "/" + std::to_string(i);
    ASSERT_EQ(hops.Next(i % 2 == 0 ? 302 : 307, next.c_str()), RedirectStep::kFollow) << i;
    ASSERT_EQ(hops.Current().url, next);
  }
  // The location lies within the origin, so nothing but the count can stop this one.
  EXPECT_EQ(hops.Next(302, kOrigin), RedirectStep::kTooMany);
  EXPECT_EQ(hops.Current().url, std::string(kOrigin) + "/" + std::to_string(kMaxRedirects));
}

}  // namespace
}  // namespace zt::net

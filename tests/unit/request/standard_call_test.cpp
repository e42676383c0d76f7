/*
 * Checks how SendStandardCall builds its request in two modes: normal mode presents a client
 * certificate from a folder, developer mode sends the token headers instead. The call takes no
 * transport argument, so each fixture test creates its FakeTransport first, and afterwards
 * compares the returned body and the requests recorded in sent(). The fixture gives each test a
 * fresh folder of PEM files and its own header map.
 */
#include "containers-plugin/request/standard_call.h"

#include <gtest/gtest.h>

#include "unit/request/fixtures.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;
using test::HeaderValue;

TEST(ApiBaseAddress, AddsThePortOutsideDeveloperMode) {
  // The port argument counts only when the flag is false: ":8443" then goes between host and
  // "/v3". With true, the address keeps its own 8080 and 8443 is ignored.
  EXPECT_EQ(ApiBaseAddress("https://containers-api.sky.localhost", false, "v3", "8443"),
            "https://containers-api.sky.localhost:8443/v3");
  EXPECT_EQ(ApiBaseAddress("http://127.0.0.7:8080", true, "v3", "8443"), "http://127.0.0.7:8080/v3");
}

class StandardCall : public ::testing::Test {
 protected:
  StandardCall() {
    certs.Write("cert.pem", test::kCertPem);
    certs.Write("key.pem", test::kKeyPem);
    certs.Write("ca.pem", test::kCertPem);
  }
  test::TempFolder certs;
  CapturedUI captured;
  HeaderMap header{{"X-Auth-Token", "tok"}, {"X-Auth-Project-Id", "space-1"}};
};

TEST_F(StandardCall, NormalModePresentsTheCertificateAndNoTokenHeaders) {
  FakeTransport transport(Answer("200 OK", R"({"namespace":"ns"})"));
  const std::string body =
      SendStandardCall({.devMode = false, .debug = false, .certFolder = certs.path(), .headers = header}, "GET",
                       "https://127.0.0.3:8443/v3/registry/namespaces", std::nullopt, captured.ui);
  EXPECT_EQ(body, R"({"namespace":"ns"})");
  ASSERT_EQ(transport.sent().size(), 1u);
  const net::HttpRequest sent = transport.sent()[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.url, "https://127.0.0.3:8443/v3/registry/namespaces");
  // A call without a body (std::nullopt) still sends the text "null", but no JSON headers go with
  // it, so the header map checked next is empty.
  EXPECT_EQ(sent.body, "null");
  EXPECT_TRUE(sent.headers.empty());
  EXPECT_EQ(sent.clientCertFile, certs.path() + "/cert.pem");
  EXPECT_EQ(sent.extraCaFile, certs.path() + "/ca.pem");
  EXPECT_FALSE(sent.useEnvironmentProxy);
}

TEST_F(StandardCall, DeveloperModeSendsTheTokenHeadersAndNoCertificate) {
  FakeTransport transport(Answer("204 No Content"));
  const std::string body =
      SendStandardCall({.devMode = true, .debug = false, .certFolder = "/nonexistent", .headers = header}, "DELETE",
                       "http://127.0.0.3:8080/v3/service/instance", std::nullopt, captured.ui);
  EXPECT_EQ(body, "");
  ASSERT_EQ(transport.sent().size(), 1u);
  const net::HttpRequest sent = transport.sent()[0];
  EXPECT_EQ(HeaderValue(sent, "X-Auth-Token"), "tok");
  EXPECT_EQ(HeaderValue(sent, "X-Auth-Project-Id"), "space-1");
  EXPECT_EQ(sent.clientCertFile, "");
  EXPECT_TRUE(sent.useEnvironmentProxy);
}

TEST_F(StandardCall, ABodyGoesWithTheJsonHeadersOfThatRequestOnly) {
  // Each request copies the run's headers, so the JSON headers of one request never go with a
  // later request that sends no body.
  FakeTransport transport(Answer("201 Created", "{}"));
  const StandardCallSettings devMode{.devMode = true, .debug = false, .certFolder = "", .headers = header};
  SendStandardCall(devMode, "POST", "http://127.0.0.3:8080/v3/containers/groups", nlohmann::ordered_json{{"Name", "g"}},
                   captured.ui);
  SendStandardCall(devMode, "GET", "http://127.0.0.3:8080/v3/containers/groups", std::nullopt, captured.ui);
  ASSERT_EQ(transport.sent().size(), 2u);
  EXPECT_EQ(transport.sent()[0].body, R"({"Name":"g"})");
  EXPECT_EQ(HeaderValue(transport.sent()[0], "Content-Type"), "application/json");
  EXPECT_EQ(HeaderValue(transport.sent()[1], "Content-Type"), "<absent>");
  EXPECT_EQ(HeaderValue(transport.sent()[1], "Accept"), "<absent>");
  EXPECT_EQ(HeaderValue(transport.sent()[1], "X-Auth-Token"), "tok");
  // The caller's map still has its two token entries after the POST, which shows that the JSON
  // headers went into a copy.
  EXPECT_EQ(header.size(), 2u);

  SendStandardCall({.devMode = false, .debug = false, .certFolder = certs.path(), .headers = header}, "PATCH",
                   "https://127.0.0.3:8443/v3/containers/groups/g", nlohmann::ordered_json{{"Memory", 64}},
                   captured.ui);
  // Index 2 is the third request on the same transport. In normal mode a body still brings the
  // JSON headers, while the tokens from the header map are left out.
  EXPECT_EQ(HeaderValue(transport.sent()[2], "Accept"), "application/json");
  EXPECT_EQ(HeaderValue(transport.sent()[2], "X-Auth-Token"), "<absent>") << "the certificate replaces the tokens";
}

}  // namespace
}  // namespace zt

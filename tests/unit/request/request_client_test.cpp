#include "containers-plugin/request/request_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/transport_failure.h"
#include "base/ending.h"
#include "support/request_fixtures.h"
#include "unit/request/log_stamp.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

using test::kStamp;

// Runs Parse and expects it to end the command quietly, as Failed does.
void ExpectParseEndsCommand(RequestClient& client) {
  try {
    client.Parse();
    ADD_FAILURE() << "Parse returned";
  } catch (const QuietEnd&) {
    SUCCEED();
  }
}

TEST(RequestClient, EncodesTheBodyOnlyFromDataAndNullOtherwise) {
  FakeTransport transport(Answer("200 OK"));
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  nlohmann::ordered_json ordered = {{"Name", "g1"}, {"Memory", 256}, {"Env", {"A=1"}}};
  nlohmann::json sorted = {{"z", 1}, {"a", "x"}};
  const struct {
    std::function<void()> prepare;
    const char* method;
    const char* body;
  } cases[] = {
      {[&] { client.Get("https://h.localhost/v3/a"); }, "GET", "null"},
      {[&] { client.Put("https://h.localhost/v3/a"); }, "PUT", "null"},
      {[&] { client.Delete("https://h.localhost/v3/a"); }, "DELETE", "null"},
      {[&] { client.Post("https://h.localhost/v3/a", std::nullopt); }, "POST", "null"},
      {[&] { client.Post("https://h.localhost/v3/a", ordered); }, "POST",
       R"({"Name":"g1","Memory":256,"Env":["A=1"]})"},
      {[&] { client.Patch("https://h.localhost/v3/a", sorted); }, "PATCH", R"({"a":"x","z":1})"},
  };
  for (const auto& c : cases) {
    c.prepare();
    auto request = client.MakeRequest();
    ASSERT_TRUE(request) << c.method;
    EXPECT_EQ(request->method, c.method);
    EXPECT_EQ(request->body, c.body) << c.method;
  }
}

TEST(RequestClient, WithoutMethodNothingIsSentAndParseReportsTheNetwork) {
  FakeTransport transport(Answer("200 OK"));
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  client.Open("", "https://h.localhost/v3/a").Do();
  ASSERT_EQ(client.Errors().size(), 1u);
  EXPECT_EQ(client.Errors()[0].Text(), "No method specified");
  EXPECT_TRUE(transport.Sent().empty());
  ExpectParseEndsCommand(client);
  EXPECT_EQ(captured.Text(),
            "FAILED\n\nError getting response, check your network connection.\nNo method specified\n\n\n");
}

TEST(RequestClient, SendsOneValuePerCanonicalName) {
  FakeTransport transport(Answer("200 OK"));
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  client.Get("https://h.localhost/v3/a").AddHeaders({{"accept", "text/plain"}, {"x-auth-token", "t"}});
  client.SetJson();  // "Accept" sorts before "accept": the later entry wins, as when set in turn
  client.Do();
  ASSERT_EQ(transport.Sent().size(), 1u);
  EXPECT_EQ(transport.Sent()[0].headers,
            (net::HeaderList{{"Accept", "text/plain"}, {"Content-Type", "application/json"}, {"X-Auth-Token", "t"}}));
}

TEST(RequestClient, OpenStartsAFreshRequestAndKeepsTheLogger) {
  FakeTransport transport(Answer("200 OK"));
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  client.Post("https://h.localhost/v3/a", nlohmann::ordered_json{{"a", 1}}).SetDebug(true).AddHeaders({{"A", "b"}});
  client.Open("", "https://h.localhost/v3/a").Do();  // no method: one error
  client.Logger().SetPrefix("[http-resp]");
  captured.out.Clear();
  client.Get("https://h.localhost/v3/b").Do();
  EXPECT_TRUE(client.Errors().empty());
  ASSERT_EQ(transport.Sent().size(), 1u);
  EXPECT_TRUE(transport.Sent()[0].headers.empty());
  EXPECT_EQ(transport.Sent()[0].body, "null");
  EXPECT_TRUE(transport.Sent()[0].useEnvironmentProxy);
  EXPECT_EQ(captured.Text(), "") << "no trace";
  EXPECT_EQ(client.Logger().Prefix(), "[http-resp]");
}

TEST(RequestClient, ParseAcceptsOnlySuccessStatusesAndEndsTheCommandOtherwise) {
  const struct {
    const char* status;
    const char* body;
    bool accepted;
    const char* shown;  // what the user sees when the command ends
  } cases[] = {
      {"200 OK", R"({"namespace":"n"})", true, ""},
      {"201 Created", "made", true, ""},
      {"202 Accepted", "", true, ""},
      {"204 No Content", "", true, ""},
      // A body that is not JSON is followed by the status it came with; a JSON body stands alone.
      {"404 Not Found", "no such group 100%s", false,
       "FAILED\n\nno such group 100%s\nThe service answered 404 Not Found.\n\n\n"},
      {"409 Conflict", "{\"msg\":\"taken\"}", false, "FAILED\n\n{\"msg\":\"taken\"}\n\n\n"},
      // Without a message the status is all there is to say.
      {"500 Internal Server Error", "", false,
       "FAILED\n\nThe service answered 500 Internal Server Error without a message.\n\n\n"},
      {"502 Bad Gateway", " \r\n\t", false, "FAILED\n\nThe service answered 502 Bad Gateway without a message.\n\n\n"},
      {"502 Bad\x1b[2J Gate\xe2\x80\xaeway", "", false,
       "FAILED\n\nThe service answered 502 Bad?[2J Gate?way without a message.\n\n\n"},
      // The code decides, never the reason phrase.
      {"503 Service Unavailable, retry in 2000 ms", "busy", false,
       "FAILED\n\nbusy\nThe service answered 503 Service Unavailable, retry in 2000 ms.\n\n\n"},
      {"503 Service Unavailable", "<html>\n<h1>busy</h1>\n</html>\n", false,
       "FAILED\n\n<html>\n<h1>busy</h1>\n</html>\nThe service answered 503 Service Unavailable.\n\n\n"},
      {"502 Bad\x1b[2J Gateway", "<p>down</p>", false,
       "FAILED\n\n<p>down</p>\nThe service answered 502 Bad?[2J Gateway.\n\n\n"},
      {"500 Internal Server Error 2001", "", false,
       "FAILED\n\nThe service answered 500 Internal Server Error 2001 without a message.\n\n\n"},
      {"403 Forbidden after 401", "no", false, "FAILED\n\nno\nThe service answered 403 Forbidden after 401.\n\n\n"},
      {"206 Partial Content", R"("part")", false, "FAILED\n\n\"part\"\n\n\n"},
  };
  for (const auto& c : cases) {
    FakeTransport transport(Answer(c.status, c.body));
    CapturedUI captured;
    RequestClient client(captured.ui, 0);
    client.Get("https://h.localhost/v3/a").Do();
    if (c.accepted) {
      ParseResult result = client.Parse();
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.body, c.body);
      EXPECT_EQ(captured.Text(), "") << c.status;
    } else {
      ExpectParseEndsCommand(client);
      EXPECT_EQ(captured.Text(), c.shown) << c.status;
    }
  }
}

TEST(RequestClient, UnauthorisedWritesTheAuthLineThenTheLoginMessage) {
  const std::pair<std::string, std::string> bodies[] = {
      {"token expired", "token expired"},
      // The body is the service's text on a terminal: no escape sequence, no reversed reading.
      {"token\x1b]0;owned\x07 exp\xe2\x80\xaeired", "token\\?\\]0;owned\\? exp\\?ired"},
  };
  for (const auto& [body, shown] : bodies) {
    FakeTransport transport(Answer("401 Unauthorized", body));
    CapturedUI captured;
    RequestClient client(captured.ui, 0);
    client.Get("https://h.localhost/v3/a").Do();
    ExpectParseEndsCommand(client);

    std::istringstream lines(captured.Text());
    std::string line;
    std::getline(lines, line);
    EXPECT_THAT(line, MatchesRegex(std::string("INFO: ") + kStamp + "Auth Error: " + shown + " "));
    std::string rest((std::istreambuf_iterator<char>(lines)), {});
    EXPECT_EQ(rest,
              "FAILED\nA problem occurred with your login state. Your session might have expired, or there might be a "
              "different problem. Use \"skyloft login\" to log in again.\n\n");
  }
}

TEST(RequestClient, TransportFailureIsCollectedAndReportedAsTheNetworkMessage) {
  FakeTransport transport(
      [](const net::HttpRequest&) -> Result<net::HttpResponse> { return Fail("connection refused"); });
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  client.Get("https://h.localhost/v3/a").Do();
  ASSERT_EQ(client.Errors().size(), 1u);
  EXPECT_EQ(client.Errors()[0].Text(), "connection refused");
  EXPECT_FALSE(client.Response().has_value());
  ExpectParseEndsCommand(client);
  EXPECT_THAT(captured.Text(), HasSubstr("Error getting response, check your network connection."));
}

// A request that stopped at a limit is explained, naming the host, instead of blaming the network;
// any other failure gets a line after the network message that names its cause and the address,
// and what to do where the user can do something.
TEST(RequestClient, AFailureWithoutAnswerIsExplainedNamingTheHost) {
  const std::string network = "Error getting response, check your network connection.\n";
  const std::string initHint = "Run 'skyloft zt init' to fetch the service's certificates again, or set SSL_CERT_FILE.";
  const struct {
    ErrorKind kind;
    std::string shown;
    const char* url = "https://user:secret@h.localhost:8443/v3/a?x=1";
  } cases[] = {
      {ErrorKind::kConnectTimeout, "The connection to h.localhost:8443 timed out: no connection within 30 seconds."},
      {ErrorKind::kHandshakeTimeout,
       "The connection to h.localhost:8443 timed out: no secure connection within 10 seconds."},
      {ErrorKind::kStallTimeout, "The connection to h.localhost:8443 timed out: nothing arrived for 120 seconds."},
      {ErrorKind::kAnswerTooLarge, "The answer from h.localhost:8443 was refused: it is larger than 64 MiB."},
      {ErrorKind::kNone, network + "Get \"...\": technical detail"},
      {ErrorKind::kConnectionRefused, network + "The connection to h.localhost:8443 was refused."},
      {ErrorKind::kConnectionRefused, network + "The connection to h.localhost:443 was refused.",
       "https://h.localhost/v3/a"},
      {ErrorKind::kConnectionRefused, network + "The connection to [::1]:80 was refused.", "http://[::1]/v3/a"},
      {ErrorKind::kHostNotFound, network + "The host name h.localhost could not be found."},
      {ErrorKind::kServerCertificateUntrusted,
       network + "The certificate of h.localhost:8443 is not trusted.\n" + initHint},
      {ErrorKind::kServerCertificateName, network + "The certificate of h.localhost:8443 was issued for another name."},
      {ErrorKind::kServerCertificateExpired, network + "The certificate of h.localhost:8443 has expired."},
      {ErrorKind::kServerCertificateNotYetValid,
       network + "The certificate of h.localhost:8443 is not valid yet: check this computer's clock."},
      {ErrorKind::kClientCertificateRefused, network +
                                                 "The service at h.localhost:8443 refused your client certificate.\n"
                                                 "Run 'skyloft zt init' to fetch your client certificates again."},
      {ErrorKind::kConnectionReset,
       network + "The connection to h.localhost:8443 was broken off before the answer was complete."},
  };
  for (const auto& c : cases) {
    FakeTransport transport([&](const net::HttpRequest&) -> Result<net::HttpResponse> {
      return Fail("Get \"...\": technical detail", c.kind);
    });
    CapturedUI captured;
    RequestClient client(captured.ui, 0);
    client.Get(c.url).Do();
    ExpectParseEndsCommand(client);
    EXPECT_EQ(captured.Text(), "FAILED\n\n" + c.shown + "\n\n\n") << static_cast<int>(c.kind) << " " << c.url;
  }
}

// The host configuration's HTTPTimeout limits each whole exchange; without it, silence does.
TEST(RequestClient, TheRunsHttpTimeoutLimitsEachExchange) {
  FakeTransport transport(
      [](const net::HttpRequest&) -> Result<net::HttpResponse> { return Fail("slow", ErrorKind::kExchangeTimeout); });
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  client.Get("https://h.localhost/v3/a").Do();
  EXPECT_EQ(transport.Sent().back().limits.exchange.count(), 0);
  EXPECT_EQ(transport.Sent().back().limits.stall, std::chrono::seconds(120));

  RequestClient limited(captured.ui, 7);
  test::TempFolder certs;
  certs.Write("cert.pem", test::kCertPem);
  certs.Write("key.pem", test::kKeyPem);
  limited.Get("https://h.localhost/v3/a").PresentCertificate(LoadClientCertificate(certs.path(), captured.ui));
  EXPECT_EQ(limited.Client().timeout, std::chrono::seconds(7)) << "kept by the certificate client";
  limited.Do();
  EXPECT_EQ(transport.Sent().back().limits.exchange, std::chrono::seconds(7));
  EXPECT_EQ(transport.Sent().back().limits.stall.count(), 0);
  captured.out.Clear();
  ExpectParseEndsCommand(limited);
  EXPECT_EQ(captured.Text(),
            "FAILED\n\nThe request to h.localhost timed out: no complete answer within 7 seconds (HTTPTimeout).\n\n\n");
}

// Text that is not UTF-8 would be altered on the way; it is refused before anything is sent.
TEST(RequestClient, ABodyWithTextThatIsNotUtf8IsRefusedBeforeSending) {
  const struct {
    nlohmann::ordered_json data;
    const char* shown;  // the offending text as the message shows it; empty: sent
  } cases[] = {
      {{{"Name",
         "g\xff"
         "1"}},
       "g\\xFF1"},
      {{{"Env", {"A=1", "B=\xc3"}}}, "B=\\xC3"},
      {{{"bad\xe2\x82key", 1}}, "bad\\xE2\\x82key"},
      {{{"Name",
         "gr\xc3\xbc\xc3\x9f"
         "e"},
        {"Memory", 64}},
       ""},
  };
  for (const auto& c : cases) {
    FakeTransport transport(Answer("200 OK"));
    CapturedUI captured;
    RequestClient client(captured.ui, 0);
    client.Post("https://h.localhost/v3/a", c.data).Do();
    if (*c.shown == '\0') {
      ASSERT_EQ(transport.Sent().size(), 1u);
      EXPECT_EQ(transport.Sent()[0].body,
                "{\"Name\":\"gr\xc3\xbc\xc3\x9f"
                "e\",\"Memory\":64}");
      continue;
    }
    EXPECT_TRUE(transport.Sent().empty()) << c.shown;
    ExpectParseEndsCommand(client);
    EXPECT_EQ(captured.Text(),
              std::string("FAILED\n\nThe value \"") + c.shown + "\" cannot be sent: it is not valid UTF-8 text.\n\n\n");
  }
}

TEST(RequestClient, UnsendableRequestsNeverLeaveTheMachine) {
  const struct {
    const char* url;
    HeaderMap headers;
  } cases[] = {
      {"https://h.localhost/v3/registry/namespaces/a b", {}},
      {"https://h.localhost/v3/x%zz", {}},
      {"ftp://h.localhost/v3/a", {}},
      {"https:///v3/a", {}},
      {"https://h.localhost/v3/a", {{"X-Auth-Token", "t\r\nX-Injected: 1"}}},
      {"https://h.localhost/v3/a", {{"Bad Name", "v"}}},
  };
  for (const auto& c : cases) {
    FakeTransport transport(Answer("200 OK"));
    CapturedUI captured;
    RequestClient client(captured.ui, 0);
    client.Get(c.url).AddHeaders(c.headers).Do();
    EXPECT_TRUE(transport.Sent().empty()) << c.url;
    EXPECT_EQ(client.Errors().size(), 1u) << c.url;
    EXPECT_FALSE(client.Response().has_value());
  }
}

TEST(RequestClient, DebugTraceWritesFiveLinesInOrderAndNeverATokenValue) {
  const std::string token = "eyJsecret.token.value";
  FakeTransport transport(
      Answer("200 OK", "{}", {{"Content-Type", "application/json"}, {"x-auth-token", token}, {"X-API-Key", token}}));
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  const HeaderMap header{{"X-Auth-Token", token}, {"X-Auth-Project-Id", "space-1"}, {"x-auth-refreshtoken", token}};
  client.Get("http://h.localhost/v3/registry/namespaces").SetDebug(true).AddHeaders(header).Do();
  client.Parse();

  const std::string text = captured.Text();
  EXPECT_THAT(text, Not(HasSubstr(token)));
  std::istringstream lines(text);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 5u) << text;
  const std::string req = std::string("\\[http-req\\]") + kStamp;
  const std::string resp = std::string("\\[http-resp\\]") + kStamp;
  EXPECT_THAT(got[0], MatchesRegex(req + "HTTP Request Url: http://h.localhost/v3/registry/namespaces"));
  EXPECT_THAT(got[1], MatchesRegex(req + "HTTP Request body: null"));
  EXPECT_THAT(got[2], MatchesRegex(req + "HTTP Request Header: map\\[X-Auth-Project-Id:\\[space-1\\] "
                                         "X-Auth-Refreshtoken:\\[\\[PRIVATE DATA HIDDEN\\]\\] "
                                         "X-Auth-Token:\\[\\[PRIVATE DATA HIDDEN\\]\\]\\]"));
  EXPECT_THAT(got[3], MatchesRegex(resp + "HTTP Response Status: 200 OK"));
  EXPECT_THAT(got[4], MatchesRegex(resp + "HTTP Response Header: map\\[Content-Type:\\[application/json\\] "
                                          "X-Api-Key:\\[\\[PRIVATE DATA HIDDEN\\]\\] "
                                          "X-Auth-Token:\\[\\[PRIVATE DATA HIDDEN\\]\\]\\]"));
  EXPECT_EQ(client.Logger().Prefix(), "[http-resp]");
}

// The status text and the header values of an answer are the server's words: the trace shows them
// with control and invisible format characters replaced.
TEST(RequestClient, DebugTraceShowsTheServersWordsPrintable) {
  FakeTransport transport(Answer("200 O\x1b[2JK", "{}",
                                 {{"X-Note",
                                   "a\x1b]0;t\x07"
                                   "b\xe2\x81\xa6"
                                   "c"}}));
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  client.Get("http://h.localhost/v3/a").SetDebug(true).Do();
  const std::string text = captured.Text();
  EXPECT_THAT(text, HasSubstr("HTTP Response Status: 200 O?[2JK\n"));
  EXPECT_THAT(text, HasSubstr("HTTP Response Header: map[X-Note:[a?]0;t?b?c]]\n"));
  EXPECT_THAT(text, Not(HasSubstr("\x1b")));
}

TEST(RequestClient, DebugTraceOfFailuresNamesTheError) {
  FakeTransport transport(
      [](const net::HttpRequest&) -> Result<net::HttpResponse> { return Fail("TLS handshake failed"); });
  CapturedUI captured;
  RequestClient client(captured.ui, 0);
  client.Get("https://h.localhost/v3/a").SetDebug(true).Do();
  EXPECT_THAT(captured.Text(),
              ContainsRegex(std::string("\\[http-resp\\]") + kStamp + "Error: TLS handshake failed\n$"));

  CapturedUI second;
  RequestClient unnamed(second.ui, 0);
  unnamed.SetDebug(true).Do();
  EXPECT_THAT(second.Text(), MatchesRegex(std::string("\\[http-req\\]") + kStamp + "Error: No method specified\n"));
}

class RequestClientTls : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  CapturedUI captured_;
  RequestClient client_{captured_.ui, 0};
};

TEST_F(RequestClientTls, AValidKeyPairIsPresentedWithItsCaAndNoProxy) {
  folder_.Write("cert.pem", test::kCertPem);
  folder_.Write("key.pem", test::kKeyPem);
  client_.Get("https://h.localhost/v3/a").PresentCertificate(LoadClientCertificate(folder_.path(), captured_.ui));
  EXPECT_EQ(client_.Client().certFile, folder_.path() + "/cert.pem");
  EXPECT_EQ(client_.Client().keyFile, folder_.path() + "/key.pem");
  EXPECT_EQ(client_.Client().extraCaFile, "") << "no ca.pem in the folder: the platform's roots alone";
  EXPECT_FALSE(client_.Client().useEnvironmentProxy);

  folder_.Write("ca.pem", test::kCertPem);
  client_.Get("https://h.localhost/v3/a").PresentCertificate(LoadClientCertificate(folder_.path(), captured_.ui));
  EXPECT_EQ(client_.Client().extraCaFile, folder_.path() + "/ca.pem");

  FakeTransport transport(Answer("200 OK"));
  client_.Do();
  ASSERT_EQ(transport.Sent().size(), 1u);
  const net::HttpRequest sent = transport.Sent()[0];
  EXPECT_EQ(sent.clientCertFile, folder_.path() + "/cert.pem");
  EXPECT_EQ(sent.clientKeyFile, folder_.path() + "/key.pem");
  EXPECT_EQ(sent.extraCaFile, folder_.path() + "/ca.pem");
  EXPECT_FALSE(sent.useEnvironmentProxy);
}

TEST_F(RequestClientTls, AMissingOrForeignKeyEndsTheCommandNamingInit) {
  folder_.Write("cert.pem", test::kCertPem);
  for (const char* key : {"", test::kOtherKeyPem, "not a key"}) {
    if (*key) folder_.Write("key.pem", key);
    CapturedUI ui;

    EXPECT_THROW(LoadClientCertificate(folder_.path(), ui.ui), QuietEnd);
    EXPECT_EQ(ui.Text(), "FAILED\nError on loading client key pair. Enter \"skyloft zt init\" to initialize it.\n\n");
  }
}

}  // namespace
}  // namespace zt

/*
 * Checks an HTTP call from the parts of a request to the decoded answer. The first tests call
 * Build alone and compare the address, headers and body it returns, so they need no network. The
 * fixture's tests run Client, except in one case against a local server: its /status route answers
 * with the status and body spelled out in the path, and its /echo route returns the received
 * headers as JSON. Record is the small type those JSON answers are decoded into.
 */
#include "sdk/common/rest.h"

#include "net/transport_failure.h"
#include "net/url_encoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/env_guard.h"
#include "support/temp_folder.h"
#include "support/test_pki.h"
#include "support/test_server.h"

namespace zt::rest {
namespace {

// Compares names exactly, so callers pass the canonical spelling. A marker text for a missing
// header keeps it apart from one that is present but empty.
std::string HeaderValue(const net::HttpRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return value;
  }
  return "<absent>";
}

TEST(RestRequestTest, MergesQueryParametersIntoTheAddress) {
  struct Case {
    std::string rawUrl;
    std::vector<std::pair<std::string, std::string>> added;
    std::string expected;
  };
  // With parameters to add, the query is taken apart and written back sorted by name: b=1&a=z plus
  // b=2 and c gives a, b, b, c, the old b ahead of the added one. Values are encoded on the way,
  // so "a b&c" becomes a+b%26c. A fragment stays behind the new query.
  const std::vector<Case> cases = {
      {"https://h.localhost/v3/x", {}, "https://h.localhost/v3/x"},
      {"https://h.localhost/x?keep=%7C|", {}, "https://h.localhost/x?keep=%7C|"},  // untouched without parameters
      {"https://h.localhost/x?b=1&a=z", {{"b", "2"}, {"c", "a b&c"}}, "https://h.localhost/x?a=z&b=1&b=2&c=a+b%26c"},
      {"https://h.localhost/x#frag", {{"q", "1"}}, "https://h.localhost/x?q=1#frag"},
      {"", {{"q", "1"}}, ""},
  };
  for (const auto& c : cases) {
    Request request(c.rawUrl);
    for (const auto& [name, value] : c.added) request.Query(name, value);
    auto built = request.Method("GET").Build();
    ASSERT_TRUE(built) << c.rawUrl;
    EXPECT_EQ(built->url, c.expected);
  }
  // The escape ends after 01 because x is no hexadecimal digit, so the address holds the control
  // character and then a plain x.
  auto broken = Request("https://h.localhost/\x01x").Query("q", "1").Build();
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().message.find("invalid control character"), std::string::npos);
}

TEST(RestRequestTest, CanonicalisesHeaderNamesAndKeepsValuesInOrder) {
  // Names are brought to one spelling before they are compared, so Set with ACCEPT replaces the
  // value added under accept. A name with a space is no valid header name and stays as given. The
  // result is ordered by name: Accept leads although it was added third.
  auto built = Request("http://127.0.0.1/")
                   .Add("x-multi-word", "1")
                   .Add("X-MULTI-WORD", "2")
                   .Add("accept", "text/plain")
                   .Set("ACCEPT", "application/json")
                   .Add("bad name", "kept")
                   .Build();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->headers,
            (net::HeaderList{
                {"Accept", "application/json"}, {"X-Multi-Word", "1"}, {"X-Multi-Word", "2"}, {"bad name", "kept"}}));
}

TEST(RestRequestTest, EncodesFormFieldsSortedByName) {
  // The ampersand in 1&2 must be encoded, or the rest would read as another field. The two b
  // values keep the order they were added in, and an empty value still appears, as scope=.
  auto built = Request("http://127.0.0.1/")
                   .Method("POST")
                   .Field("scope", "")
                   .Field("b", "x y")
                   .Field("a", "1&2")
                   .Field("b", "é")
                   .Build();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->body, "a=1%262&b=x+y&b=%C3%A9&scope=");
  EXPECT_EQ(HeaderValue(*built, "Content-Type"), "application/x-www-form-urlencoded");
}

TEST(RestRequestTest, BuildsMultipartBodiesWithFilesFirstAndEscapedNames) {
  test::TempFolder dir;
  // The unnamed stream is destroyed at the end of this statement, which flushes the content before
  // the next line opens the file.
  std::ofstream(dir.File("report.txt")) << "file body";
  auto onDisk = std::make_shared<std::ifstream>(dir.File("report.txt"));
  // The plain field is added first but has to come last in the body. The empty content type of the
  // first file turns into application/octet-stream.
  auto built =
      Request("http://127.0.0.1/")
          .Method("POST")
          .Field("note", "plain value")
          .File("up\"load", File{"a\\b\".txt", onDisk, ""})
          .File("up\"load", File{"second.json", std::make_shared<std::istringstream>("{}"), "application/json"})
          .Build();
  ASSERT_TRUE(built) << built.error().message;
  const std::string contentType = HeaderValue(*built, "Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(contentType.rfind(prefix, 0), 0u) << contentType;
  const std::string boundary = contentType.substr(prefix.size());
  EXPECT_EQ(boundary.size(), 60u);
  // The boundary is taken from the header because it is not known beforehand. Quotes and
  // backslashes in names get a backslash in front, and two more hyphens mark the closing boundary.
  EXPECT_EQ(*built->body, "--" + boundary +
                              "\r\n"
                              "Content-Disposition: form-data; name=\"up\\\"load\"; filename=\"a\\\\b\\\".txt\"\r\n"
                              "Content-Type: application/octet-stream\r\n\r\nfile body\r\n"
                              "--" +
                              boundary +
                              "\r\n"
                              "Content-Disposition: form-data; name=\"up\\\"load\"; filename=\"second.json\"\r\n"
                              "Content-Type: application/json\r\n\r\n{}\r\n"
                              "--" +
                              boundary +
                              "\r\n"
                              "Content-Disposition: form-data; name=\"note\"\r\n\r\nplain value\r\n"
                              "--" +
                              boundary + "--\r\n");
  EXPECT_FALSE(onDisk->is_open()) << "the file is closed once its content is sent";
}

TEST(RestRequestTest, SendsCustomBodiesAsGivenOrAsJson) {
  struct Case {
    BodyValue body;
    std::optional<std::string> expected;
  };
  // No body at all is nullopt, which differs from an empty string. nlohmann::json keeps members
  // sorted by key, hence a before b.
  const std::vector<Case> cases = {
      {std::monostate{}, std::nullopt},
      {std::string("raw \x01 bytes"), "raw \x01 bytes"},
      {std::make_shared<std::istringstream>("streamed"), "streamed"},
      {nlohmann::json{{"b", 1}, {"a", "x"}}, R"({"a":"x","b":1})"},
  };
  for (const auto& c : cases) {
    auto built = Request("http://127.0.0.1/").Method("PUT").Body(c.body).Build();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->body, c.expected);
  }
  // The byte 0xff cannot occur in UTF-8, so the value cannot be written as JSON text; that has to
  // arrive as an error value, not as an exception.
  auto invalid = Request("http://127.0.0.1/").Body(nlohmann::json("\xff")).Build();
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message.rfind("Invalid JSON request: ", 0), 0u);
}

struct Answer {
  int status;
  std::string body;
};

struct Record {
  std::string name;
};
// The JSON library finds this function through the argument's type. A missing name makes at()
// throw, so such an object fails to decode.
void from_json(const nlohmann::json& json, Record& record) { record.name = json.at("name").get<std::string>(); }

// Do against a local server whose answers are set per path; /echo answers with the request headers.
class RestClientTest : public ::testing::Test {
 protected:
  // Proxy variables from the surroundings could send the requests elsewhere than to the local
  // server.
  void SetUp() override {
    env_.Unset("http_proxy");
    env_.Unset("HTTP_PROXY");
    server_ = test::LocalServer::Plain([](httplib::Server& s) {
      // The second group also takes slashes and may be empty, so a body such as <html>down</html>
      // or no body at all fits the route.
      s.Get(R"(/status/(\d+)/(.*))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.body = req.matches[2];
      });
      s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : req.headers) {
          // The right side of the assignment is evaluated first, so contains() does not yet see
          // the entry that headers[name] creates. A repeated header is thus joined: d1, then "d1,
          // d2".
          headers[name] = headers.contains(name) ? headers[name].get<std::string>() + ", " + value : value;
        }
        // The headers travel as one string inside name, so that a Record can take them; the test
        // parses that string again.
        res.set_content(nlohmann::json{{"name", headers.dump()}}.dump(), "application/json");
      });
    });
  }
  std::string Url(const std::string& path) { return server_->Url("http", path); }
  // /status/CODE/BODY: the server answers with that status and body.
  std::string Answer(int status, const std::string& body) {
    return Url("/status/" + std::to_string(status) + "/" + net::PathEscape(body));
  }

  // Declared before the server and therefore destroyed after it.
  test::EnvGuard env_;
  std::unique_ptr<test::LocalServer> server_;
};

TEST_F(RestClientTest, AddsDefaultHeadersAndJsonHeadersTheRequestLacks) {
  Client client;
  // Accept is set here and on the request as well, in other letter case, to show that the
  // request's value wins and is not joined with the default.
  client.defaultHeader = {{"X-Default", {"d1", "d2"}}, {"Accept", {"text/plain"}}};
  Record echoed;
  JsonTarget<Record> target(echoed);
  auto outcome = client.Do(Request(Url("/echo")).Method("GET").Set("accept", "application/xml"), &target);
  ASSERT_TRUE(outcome.Ok()) << outcome.result.error().message;
  auto headers = nlohmann::json::parse(echoed.name);
  EXPECT_EQ(headers["Accept"], "application/xml");
  EXPECT_EQ(headers["Content-Type"], "application/json") << "even a GET without a body carries it";
  EXPECT_EQ(headers["X-Default"], "d1, d2");  // the server joins repeated headers
  EXPECT_EQ(headers.count("Expect"), 0u);
}

TEST_F(RestClientTest, TurnsAnswersIntoRecordsOrErrors) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool successTarget, errorTarget;
    std::string error;  // empty: no error
    ErrorKind errorKind;
    std::string filled;  // value decoded into the target that took the body
  };
  // Decoding stops after the first JSON value, so trailing text does no harm, and a body of blanks
  // counts as empty. An error status whose body fits the error target leaves the outcome Ok, so a
  // caller has to look at the status or the target to notice the 404. Without a usable error
  // target the status and body go into the message.
  const std::vector<Case> cases = {
      {"200 decoded", 200, "{\"name\":\"ok\"} trailing", true, true, "", ErrorKind::kNone, "ok"},
      {"200 empty body", 200, "", true, true, "empty response body", ErrorKind::kEmptyResponseBody, ""},
      {"200 blank body", 200, "  \t ", true, true, "empty response body", ErrorKind::kEmptyResponseBody, ""},
      {"200 without target ignores the body", 200, "not json", false, false, "", ErrorKind::kNone, ""},
      {"200 undecodable", 200, "<html>", true, false, "parse_error", ErrorKind::kNone, ""},
      {"404 decoded into the error target", 404, "{\"name\":\"missing\"}", true, true, "", ErrorKind::kNone, "missing"},
      {"404 empty body", 404, "", true, true,
       "Error response from server. Status code: 404; message: ", ErrorKind::kErrorResponse, ""},
      {"500 html", 500, "<html>down</html>", true, true,
       "Error response from server. Status code: 500; message: <html>down</html>", ErrorKind::kErrorResponse, ""},
      {"409 without error target", 409, "{\"name\":\"x\"}", true, false,
       "Error response from server. Status code: 409; message: {\"name\":\"x\"}", ErrorKind::kErrorResponse, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record success, failure;
    JsonTarget<Record> successTarget(success), errorTarget(failure);
    auto outcome = Client{}.Do(Request(Answer(c.status, c.body)).Method("GET"),
                               c.successTarget ? &successTarget : nullptr, c.errorTarget ? &errorTarget : nullptr);
    // The response is there even when the outcome is an error, since the server did answer.
    ASSERT_TRUE(outcome.response);
    if (c.error.empty()) {
      EXPECT_TRUE(outcome.Ok()) << outcome.result.error().message;
    } else {
      ASSERT_FALSE(outcome.Ok());
      EXPECT_NE(outcome.result.error().message.find(c.error), std::string::npos) << outcome.result.error().message;
      EXPECT_EQ(outcome.result.error().kind, c.errorKind);
    }
    EXPECT_EQ(outcome.errorResponse.has_value(), c.errorKind == ErrorKind::kErrorResponse);
    // Joining both names also shows that the body went into one target: had both taken it, "ok"
    // would read "okok".
    EXPECT_EQ(success.name + failure.name, c.filled);
  }
}

TEST_F(RestClientTest, CopiesTheBodyIntoAStreamTarget) {
  // A stream target receives the bytes as they are, so a body that is not JSON is no error here.
  std::ostringstream out;
  StreamTarget target(out);
  auto outcome = Client{}.Do(Request(Answer(200, "plain text")).Method("GET"), &target);
  ASSERT_TRUE(outcome.Ok());
  EXPECT_EQ(out.str(), "plain text");
}

TEST_F(RestClientTest, ReturnsTransportFailuresWithoutAResponse) {
  auto outcome = Client{}.Do(Request("http://127.0.0.1:1/").Method("GET"));
  ASSERT_FALSE(outcome.Ok());
  EXPECT_FALSE(outcome.response);
  EXPECT_EQ(outcome.result.error().kind, ErrorKind::kConnectionRefused);  // nothing listens on port 1
}

}  // namespace
}  // namespace zt::rest

/*
 * Sends real exchanges through CurlTransport to servers on this machine and compares what reached
 * them and what came back. Raw capture servers give the exact bytes of a request, routed servers
 * play redirects, endless and slow answers, and silent ones let the time limits run out; only the
 * choice of the timeout's kind is tested without a connection. The plain fixture first clears the
 * environment variables that steer proxies and trust, and the TLS fixture builds on it with
 * authorities and certificates written to files. Environment and library name belong to the whole
 * process, so a test that changes them must not leave the change behind.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include "net/curl_api.h"
#include "net/curl_transport.h"
#include "support/env_guard.h"
#include "support/temp_folder.h"
#include "support/test_server.h"

namespace zt::net {
namespace {

using test::EnvGuard;
using test::LocalServer;
using test::RawCaptureServer;
using test::SilentServer;
using test::TempFolder;
using test::TestCa;

// Content-Length matches the two bytes of "hi", so the client knows where the body ends without
// waiting for the connection to close.
constexpr const char* kOkAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Answer: yes\r\n\r\nhi";

// No proxy from the machine running the tests may interfere.
class TransportTest : public ::testing::Test {
 protected:
  // The proxy names are cleared in both spellings because either may be set on a machine. The
  // SSL_CERT_ names go too, as they would change which roots verify a server.
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR"}) {
      env_.Unset(name);
    }
  }
  EnvGuard env_;
  CurlTransport transport_;
};

// What goes over the wire is exactly what the caller gave: no Expect, no default Accept or
// Content-Type, no User-Agent, and a body on any method that has one.
TEST_F(TransportTest, SendsExactlyTheGivenRequest) {
  // The expected text fixes the order as well: the caller's headers, then Content-Length, the
  // blank line and the body.
  struct Case {
    std::string method;
    std::optional<std::string> body;
    HeaderList headers;
    std::string expectedAfterHost;  // the head after the Host line, and the body
  };
  const std::string large(2000, 'x');  // large enough that libcurl would ask for 100-continue
  // A POST without a body still announces Content-Length: 0, while a GET without one sends no such
  // line. The empty X-Empty must go out as a bare "X-Empty:", a form libcurl drops unless it is
  // asked for specially.
  const std::vector<Case> cases = {
      {"GET", "null", {{"X-Auth-Token", "t"}}, "X-Auth-Token: t\r\nContent-Length: 4\r\n\r\nnull"},
      {"GET", std::nullopt, {}, "\r\n"},
      {"DELETE",
       "{}",
       {{"Content-Type", "application/json"}},
       "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"},
      {"POST", std::nullopt, {{"Accept", "application/json"}}, "Accept: application/json\r\nContent-Length: 0\r\n\r\n"},
      {"PUT", large, {{"X-Empty", ""}}, "X-Empty:\r\nContent-Length: 2000\r\n\r\n" + large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // A new server for each case, so that Received() holds this request alone.
    RawCaptureServer server(kOkAnswer);
    HttpRequest request{.method = c.method, .url = server.Url("/v3/x?a=1"), .headers = c.headers, .body = c.body};
    auto response = transport_.Send(request);
    ASSERT_TRUE(response) << response.error().message;
    const std::string hostLine = "Host: " + server.Url("").substr(7) + "\r\n";
    // The whole text is compared, so a header added by the library fails the case just as a
    // missing one does.
    EXPECT_EQ(server.Received(), c.method + " /v3/x?a=1 HTTP/1.1\r\n" + hostLine + c.expectedAfterHost);
  }
}

// The final answer is a 404 on purpose: an HTTP error status is still a response, and Send() fails
// only when there is no answer to hand back.
TEST_F(TransportTest, ReportsStatusTextHeadersAndBodyOfTheFinalAnswerAfterRedirects) {
  auto server = LocalServer::Plain([](httplib::Server& s) {
    s.Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new", 302); });
    s.Get("/new", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_header("X-Where", "new");
      res.set_content("not here", "text/plain");
    });
  });
  auto response = transport_.Send({.method = "GET", .url = server->Url("http", "/old")});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->statusCode, 404);
  EXPECT_EQ(response->statusText, "404 Not Found");
  EXPECT_EQ(response->body, "not here");
  // Exactly one: the header is neither lost nor taken in twice.
  EXPECT_EQ(std::count(response->headers.begin(), response->headers.end(),
                       std::pair<std::string, std::string>{"X-Where", "new"}),
            1);
  // Only the 302 carried a Location, so finding one here would mean that headers of an earlier hop
  // were mixed into the final answer.
  EXPECT_TRUE(std::none_of(response->headers.begin(), response->headers.end(),
                           [](const auto& h) { return h.first == "Location"; }));

  // With following switched off the same request ends at the first hop, and the 302 is the answer.
  auto notFollowed = transport_.Send({.method = "GET", .url = server->Url("http", "/old"), .followRedirects = false});
  ASSERT_TRUE(notFollowed);
  EXPECT_EQ(notFollowed->statusText, "302 Found");
}

// The error begins with the method written as "Post" and the quoted URL. Searching backwards from
// position 0 can match only at the start, so the check is one for a prefix.
TEST_F(TransportTest, ConnectionFailureIsAnErrorNamingTheRequest) {
  auto response = transport_.Send({.method = "POST", .url = "http://127.0.0.1:1/x"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message.rfind("Post \"http://127.0.0.1:1/x\": ", 0), 0u) << response.error().message;
}

TEST_F(TransportTest, UsesTheEnvironmentProxyUnlessTheRequestSaysNone) {
  RawCaptureServer proxy(kOkAnswer);
  // Where names are case-sensitive, libcurl by itself reads only the lower-case http_proxy, so the
  // upper-case name works only if the transport looks it up.
  env_.Set("HTTP_PROXY", proxy.Url(""));
  auto target = LocalServer::Plain([](httplib::Server& s) {
    s.Get("/direct", [](const httplib::Request&, httplib::Response& res) { res.set_content("direct", "text/plain"); });
  });

  // The target answers "direct" and the proxy "hi", so the body tells which way a request went.
  auto direct = transport_.Send({.method = "GET", .url = target->Url("http", "/direct"), .useEnvironmentProxy = false});
  ASSERT_TRUE(direct) << direct.error().message;
  EXPECT_EQ(direct->body, "direct");

  auto proxied = transport_.Send({.method = "GET", .url = target->Url("http", "/direct")});
  ASSERT_TRUE(proxied) << proxied.error().message;
  EXPECT_EQ(proxied->body, "hi");
  // A request sent to a proxy has the full URL in its first line, where a direct one has only the
  // path.
  EXPECT_EQ(proxy.Received().rfind("GET " + target->Url("http", "/direct") + " HTTP/1.1\r\n", 0), 0u);
}

TEST_F(TransportTest, MissingHttpLibraryGivesAnErrorNamingIt) {
  // The name holds for the whole process. It is put back before the assertions, since a failed
  // ASSERT_ leaves the test at once and later tests would look for the absent library.
  SetCurlLibraryNameForTesting("libcurl-absent.so.4");
  auto response = transport_.Send({.method = "GET", .url = "http://127.0.0.1:1/"});
  SetCurlLibraryNameForTesting("");
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().message.find("libcurl-absent.so.4"), std::string::npos) << response.error().message;
}

// Tokens travel in headers: a redirect may lead only to the request's own origin. Any other is
// the answer itself, and the other server never hears of the request.
TEST_F(TransportTest, FollowsRedirectsOnlyWithinTheOrigin) {
  // Atomic because the handler runs on a thread of the server while the test reads the count on
  // its own.
  std::atomic<int> elsewhereRequests{0};
  auto elsewhere = LocalServer::Plain([&](httplib::Server& s) {
    s.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
      ++elsewhereRequests;
      res.set_content("elsewhere", "text/plain");
    });
  });
  // Written by the handler and read after Send() has returned. It has no lock, so these requests
  // must go out one after another.
  std::string seen;  // method, token and body of the request at /target
  auto origin = LocalServer::Plain([&](httplib::Server& s) {
    auto redirect = [&](const std::string& location, int status) {
      // Location and status are captured by value: the handler runs long after the arguments of
      // this call are gone.
      return
          [location, status](const httplib::Request&, httplib::Response& res) { res.set_redirect(location, status); };
    };
    auto target = [&](const httplib::Request& req, httplib::Response& res) {
      seen = req.method + " " + req.get_header_value("X-Auth-Token") + " " + req.body;
      res.set_content("target", "text/plain");
    };
    // Registered for both methods, as the 307 repeats the POST and the 303 arrives as a GET.
    s.Get("/target", target);
    s.Post("/target", target);
    // A location without a host has to be resolved against the URL of the hop before its origin
    // can be compared.
    s.Post("/relative", redirect("/target", 307));
    s.Post("/see-other", redirect("/target", 303));
    s.Post("/other-port", redirect(elsewhere->Url("http", "/target"), 307));
    s.Post("/loop", redirect("/loop", 307));
  });
  // The port is known only once the server runs, so the handler refers to this variable, which is
  // filled before the first request.
  std::string samePortOverHttps;  // the same host and port, another scheme
  auto otherScheme = LocalServer::Plain([&](httplib::Server& s) {
    s.Post("/x", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(samePortOverHttps, 307); });
  });
  samePortOverHttps = otherScheme->Url("https", "/x");
  struct Case {
    std::string url;
    int status;        // of the answer handed back
    std::string seen;  // at the origin's /target
  };
  // After the 303 the expected "GET t " ends in a space: the token is sent again within the
  // origin, the body is not. An empty entry means the request never came to /target, and the 307
  // itself is handed back.
  const std::vector<Case> cases = {
      {origin->Url("http", "/relative"), 200, "POST t {\"a\":1}"},
      {origin->Url("http", "/see-other"), 200, "GET t "},
      {origin->Url("http", "/other-port"), 307, ""},
      {otherScheme->Url("http", "/x"), 307, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Without this, the rows that expect no visit would see the entry of the row before.
    seen.clear();
    auto response =
        transport_.Send({.method = "POST", .url = c.url, .headers = {{"X-Auth-Token", "t"}}, .body = "{\"a\":1}"});
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->statusCode, c.status);
    EXPECT_EQ(seen, c.seen);
  }
  EXPECT_EQ(elsewhereRequests.load(), 0);

  // Each hop stays within the origin, so all are followed until the count runs out. Passing the
  // limit is an error and not an answer, unlike a redirect to another origin.
  auto loop = transport_.Send({.method = "POST", .url = origin->Url("http", "/loop"), .body = "{}"});
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.error().message.find("stopped after 10 redirects"), std::string::npos) << loop.error().message;
}

// A server that accepts and then stays silent, or answers without end, must not hold the
// caller: each limit ends the exchange with its own kind of failure.
TEST_F(TransportTest, EveryLimitEndsAnExchangeThatWouldHangOrGrowForGood) {
  using std::chrono::milliseconds;
  // Between them the two servers cover both waits: this one takes the connection and says nothing,
  // the next never lets it come about.
  SilentServer silent;
  SilentServer unreachable(/*acceptNothing=*/true);
  auto endless = LocalServer::Plain([](httplib::Server& s) {
    s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      // The provider is asked again for as long as writing succeeds, so only the client can end
      // this answer. Blocks of 64 KiB fill the limit of 1 << 20 bytes after 16 of them.
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        const std::string block(64 * 1024, 'x');
        return sink.write(block.data(), block.size());
      });
    });
  });
  // Returns what it is given; it serves to give the braced list a type, and fields left out keep
  // their defaults.
  auto limited = [](TransferLimits limits) { return limits; };
  struct Case {
    const char* name;
    std::string url;
    TransferLimits limits;
    ErrorKind kind;
  };
  // Zero switches a limit off. In each row the limit under test is the shortest one that applies,
  // and the kind must be its own: with 200 ms for the exchange and no connection yet, the failure
  // is still kExchangeTimeout and not kConnectTimeout.
  const std::vector<Case> cases = {
      {"silent after connecting", silent.Url("http", "/"), limited({.stall = milliseconds(300)}),
       ErrorKind::kStallTimeout},
      {"whole exchange", silent.Url("http", "/"), limited({.exchange = milliseconds(300), .stall = milliseconds(0)}),
       ErrorKind::kExchangeTimeout},
      {"whole exchange, every other limit off", silent.Url("http", "/"),
       limited({.connect = milliseconds(0),
                .handshake = milliseconds(0),
                .exchange = milliseconds(200),
                .stall = milliseconds(0)}),
       ErrorKind::kExchangeTimeout},
      {"whole exchange before a connection stands", unreachable.Url("http", "/"),
       limited({.exchange = milliseconds(200)}), ErrorKind::kExchangeTimeout},
      {"no TLS handshake", silent.Url("https", "/"), limited({.handshake = milliseconds(300)}),
       ErrorKind::kHandshakeTimeout},
      {"no connection", unreachable.Url("http", "/"), limited({.connect = milliseconds(300)}),
       ErrorKind::kConnectTimeout},
      {"answer without end", endless->Url("http", "/endless"), limited({.maxAnswerBytes = 1 << 20}),
       ErrorKind::kAnswerTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    auto response = transport_.Send({.method = "GET", .url = c.url, .limits = c.limits});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, c.kind) << response.error().message;
    EXPECT_EQ(response.error().message.rfind("Get \"" + c.url + "\": ", 0), 0u) << response.error().message;
    EXPECT_EQ(response.error().message.find(" 0 s"), std::string::npos) << "a limit switched off named itself";
    // The limits are 300 ms at most, so five seconds leave a loaded machine ample room and still
    // catch an exchange that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
}

// Which of libcurl's own limits ended a hop that timed out follows from what was armed, whatever
// the clock shows when the failure is looked at (on a loaded machine it may not yet show the
// limit passed).
TEST(TimedOutKindTest, NamesTheArmedLimitThatFiredAndNeverOneSwitchedOff) {
  using std::chrono::milliseconds;
  using Armed = std::optional<milliseconds>;
  // An empty value means that the limit was not armed. The one set-up limit covers both connecting
  // and the TLS handshake, and handshakeStarted decides which of the two it is named after.
  struct Case {
    Armed setUp, exchange;
    bool connected, handshakeStarted;
    ErrorKind kind;
  };
  // Before the connection stands the shorter limit is taken to have fired: 200 ms against 300 ms
  // is the set-up limit, 40000 ms against 300 ms the exchange. Once connected, only the exchange
  // limit can be named, and with none armed the result is kNone.
  const std::vector<Case> cases = {
      {milliseconds(40000), milliseconds(300), true, true, ErrorKind::kExchangeTimeout},
      {std::nullopt, milliseconds(300), true, false, ErrorKind::kExchangeTimeout},
      {milliseconds(40000), milliseconds(300), false, false, ErrorKind::kExchangeTimeout},  // the shorter fired
      {milliseconds(200), milliseconds(300), false, false, ErrorKind::kConnectTimeout},
      {milliseconds(200), milliseconds(300), false, true, ErrorKind::kHandshakeTimeout},
      {milliseconds(200), std::nullopt, false, true, ErrorKind::kHandshakeTimeout},
      {milliseconds(200), std::nullopt, true, true, ErrorKind::kNone},  // connected: no set-up limit counts any more
      {std::nullopt, std::nullopt, false, false, ErrorKind::kNone},     // libcurl's built-in default, not ours
  };
  for (const Case& c : cases) {
    // The two flags print as digits: "01" is the case not connected with the handshake started.
    EXPECT_EQ(TimedOutKind(c.setUp, c.exchange, c.connected, c.handshakeStarted), c.kind)
        << c.connected << c.handshakeStarted;
  }
}

// The silence limit is about silence: a slow answer that keeps coming is not cut off.
TEST_F(TransportTest, ASlowButSteadyAnswerOutlastsTheSilenceLimit) {
  auto trickle = LocalServer::Plain([](httplib::Server& s) {
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // The counter lives in the provider, so each request starts from 0. Eight calls send one "x"
      // each and the ninth ends the body. At 150 ms a call this takes about 1350 ms, more than
      // three times the limit of 400 ms, while no single gap comes near it.
      res.set_chunked_content_provider("text/plain", [sent = 0](size_t, httplib::DataSink& sink) mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (sent++ == 8) {
          sink.done();
          return true;
        }
        return sink.write("x", 1);
      });
    });
  });
  auto response = transport_.Send(
      {.method = "GET", .url = trickle->Url("http", "/slow"), .limits = {.stall = std::chrono::milliseconds(400)}});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->body, "xxxxxxxx");
}

// Several tasks send at once (group-remove, ip-release and info do), the very first of them
// also loading the library.
using TransportConcurrencyTest = TransportTest;
// The tasks call DefaultTransport() themselves instead of using the fixture's transport_. The
// server echoes the number in the path, so an answer handed to the wrong task shows up as the
// wrong number.
TEST_F(TransportConcurrencyTest, ParallelSendsEachGetTheirOwnAnswer) {
  auto server = LocalServer::Plain([](httplib::Server& s) {
    s.Get(R"(/item/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.matches[1].str(), "text/plain");
    });
  });
  constexpr int kTasks = 6;
  // Sized before the threads start, and each task writes only its own element, so no lock is
  // needed.
  std::vector<std::string> bodies(kTasks);
  std::vector<std::thread> tasks;
  for (int i = 0; i < kTasks; ++i) {
    // The index is captured by value because the loop goes on changing i while the task runs.
    tasks.emplace_back([&, i] {
      auto response =
          DefaultTransport().Send({.method = "GET", .url = server->Url("http", "/item/" + std::to_string(i))});
      // A failure puts its message in place of the body, so the comparison below prints the cause.
      bodies[i] = response ? response->body : response.error().message;
    });
  }
  // Joining comes first: only then are the bodies complete and free to read.
  for (auto& task : tasks) task.join();
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(bodies[i], std::to_string(i));
}

// TLS: two authorities, one that signs the server and one the test trusts or not.
class TlsTransportTest : public TransportTest {
 protected:
  // The base must run first, to clear the environment. The certificates are written to files
  // because a request names them by path; the client's pair is needed in no other form.
  void SetUp() override {
    TransportTest::SetUp();
    test::WritePem(dir_.File("server-ca.pem"), serverCa_.Cert());
    test::WritePem(dir_.File("other-ca.pem"), otherCa_.Cert());
    auto client = clientCa_.Issue("tester", "");
    test::WritePem(dir_.File("cert.pem"), client.cert.get());
    test::WritePem(dir_.File("key.pem"), client.key.get());
    // The URLs name the server by address, which is matched against the certificate's IP entries
    // and not its DNS names.
    serverCert_ = serverCa_.Issue("127.0.0.1", "IP:127.0.0.1");
  }

  // The body of /who is the common name of the client's certificate, or "anonymous" when none was
  // presented, so a test can read from the answer who the server took it for.
  std::unique_ptr<LocalServer> Serve(bool requireClientCert) {
    return LocalServer::Tls(serverCert_, requireClientCert ? clientCa_.Cert() : nullptr, [](httplib::Server& s) {
      s.Get("/who", [](const httplib::Request& req, httplib::Response& res) {
        std::string who = "anonymous";
        // This call hands over a reference of its own, which is why the certificate is freed
        // below.
        if (X509* peer = SSL_get1_peer_certificate(req.ssl)) {
          char name[256] = {0};
          X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, name, sizeof name);
          who = name;
          X509_free(peer);
        }
        res.set_content(who, "text/plain");
      });
    });
  }

  TempFolder dir_;
  TestCa serverCa_{"server ca"};
  TestCa otherCa_{"other ca"};
  // Signs the client's certificate and is known to the servers only; it is not among the roots the
  // transport is given.
  TestCa clientCa_{"client ca"};
  // Filled in SetUp, so Serve() may be called only after that.
  TestCa::Issued serverCert_;
};

// Requests of one thread to one origin go out on one kept connection, but only with the same trust
// and the same client certificate: a connection that presented a certificate is never used for a
// request without one, nor the other way round.
TEST_F(TlsTransportTest, KeepsOneConnectionPerOriginAndIdentity) {
  // The server asks for a client certificate and accepts requests without one.
  X509* clientCa = clientCa_.Cert();
  // Built by hand because Serve() offers only the choice between demanding a certificate and not
  // naming a client authority at all.
  auto server = std::make_unique<LocalServer>(
      std::make_unique<httplib::SSLServer>([&](SSL_CTX& ctx) {
        SSL_CTX_use_certificate(&ctx, serverCert_.cert.get());
        SSL_CTX_use_PrivateKey(&ctx, serverCert_.key.get());
        X509_STORE_add_cert(SSL_CTX_get_cert_store(&ctx), clientCa);
        // Without the flag that makes a missing certificate a failure, the server asks for one,
        // verifies it if it comes and otherwise goes on.
        SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER, nullptr);
        return true;
      }),
      [](httplib::Server& s) {
        s.Get("/who", [](const httplib::Request& req, httplib::Response& res) {
          std::string who = "anonymous";
          if (X509* peer = SSL_get1_peer_certificate(req.ssl)) {
            char name[256] = {0};
            X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, name, sizeof name);
            who = name;
            X509_free(peer);
          }
          // The client's port identifies the connection: two answers with the same port came over
          // the same one.
          res.set_content(who + " " + std::to_string(req.remote_port), "text/plain");
        });
      });
  const HttpRequest withCertificate{.method = "GET",
                                    .url = server->Url("https", "/who"),
                                    .clientCertFile = dir_.File("cert.pem"),
                                    .clientKeyFile = dir_.File("key.pem"),
                                    .extraCaFile = dir_.File("server-ca.pem")};
  // A copy with only the certificate and key cleared, so that origin and trust are equal and the
  // identity alone keeps the connections apart.
  const HttpRequest withoutCertificate = [&] {
    HttpRequest request = withCertificate;
    request.clientCertFile.clear();
    request.clientKeyFile.clear();
    return request;
  }();

  std::vector<std::string> who, ports;  // what the server saw, and from which client port
  // The two kinds alternate, so each must find its own connection again after the other was used.
  // If the first connection has port p and the third request opens q, the ports read p, p, q, p,
  // q.
  for (const HttpRequest* request :
       {&withCertificate, &withCertificate, &withoutCertificate, &withCertificate, &withoutCertificate}) {
    auto response = transport_.Send(*request);
    ASSERT_TRUE(response) << response.error().message;
    // The first space divides name and port; neither "tester" nor "anonymous" contains one.
    who.push_back(response->body.substr(0, response->body.find(' ')));
    ports.push_back(response->body.substr(response->body.find(' ') + 1));
  }
  EXPECT_EQ(who, (std::vector<std::string>{"tester", "tester", "anonymous", "tester", "anonymous"}));
  EXPECT_EQ(ports[1], ports[0]) << "the second request opened a connection of its own";
  EXPECT_EQ(ports[3], ports[0]);
  EXPECT_EQ(ports[4], ports[2]);
  EXPECT_NE(ports[2], ports[0]) << "a request without a certificate went out on one that presented it";
}

TEST_F(TlsTransportTest, PresentsTheClientCertificate) {
  auto server = Serve(true);
  HttpRequest request{.method = "GET",
                      .url = server->Url("https", "/who"),
                      .clientCertFile = dir_.File("cert.pem"),
                      .clientKeyFile = dir_.File("key.pem"),
                      .extraCaFile = dir_.File("server-ca.pem")};
  auto response = transport_.Send(request);
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->statusText, "200 OK");
  EXPECT_EQ(response->body, "tester");

  // The same transport has just used a connection that presented the certificate. This request
  // must not go out on it, or it would succeed.
  request.clientCertFile.clear();
  request.clientKeyFile.clear();
  EXPECT_FALSE(transport_.Send(request)) << "the server demands a client certificate";
}

// Which authorities verify the server: SSL_CERT_FILE / SSL_CERT_DIR replace the platform's
// bundle and folders, and the extra CA file adds to whatever roots there are. SSL_CERT_DIR lists
// folders as PATH does.
#ifdef _WIN32
const std::string kFolderListSeparator = ";";
#else
const std::string kFolderListSeparator = ":";
#endif
TEST_F(TlsTransportTest, VerifiesTheServerAgainstRootsPlusTheExtraCa) {
  auto server = Serve(false);
  TempFolder unhashed;
  test::WritePem(unhashed.File("server.pem"), serverCa_.Cert());
  // A rehashed folder is looked up by name only: the file under another name must not count.
  TempFolder hashed;
  // OpenSSL finds an authority in a folder by the hash of its subject name: eight hex digits
  // padded with zeros, then ".0" for the first certificate with that hash.
  test::WritePem(hashed.File(fmt::format("{:08x}.0", X509_subject_name_hash(serverCa_.Cert()))), serverCa_.Cert());
  TempFolder hashedOther;
  test::WritePem(hashedOther.File(fmt::format("{:08x}.0", X509_subject_name_hash(otherCa_.Cert()))), otherCa_.Cert());
  // The server's authority is in the folder, but under a plain name beside a hashed one, so it
  // must not be found.
  test::WritePem(hashedOther.File("server.pem"), serverCa_.Cert());
  // An empty field leaves its variable unset, or the request without an extra CA.
  struct Case {
    const char* name;
    std::string certFile, certDir, extraCa;
    bool accepted;
  };
  // "/nonexistent" as SSL_CERT_FILE takes the platform's bundle out of play, so the folder alone
  // decides. The list row also shows that an absent folder does not stop the search in the next.
  const std::vector<Case> cases = {
      {"platform roots do not know the test CA", "", "", "", false},
      {"SSL_CERT_FILE names the server's CA", dir_.File("server-ca.pem"), "", "", true},
      {"SSL_CERT_FILE names another CA", dir_.File("other-ca.pem"), "", "", false},
      {"SSL_CERT_DIR holds the server's CA unhashed", "/nonexistent", unhashed.path(), "", true},
      {"SSL_CERT_DIR holds the server's CA hashed", "/nonexistent", hashed.path(), "", true},
      {"SSL_CERT_DIR is a list", "/nonexistent", "/nonexistent" + kFolderListSeparator + hashed.path(), "", true},
      {"a hashed SSL_CERT_DIR lacks the server's CA", "/nonexistent", hashedOther.path(), "", false},
      {"extra CA is the server's", "", "", dir_.File("server-ca.pem"), true},
      {"extra CA adds to SSL_CERT_FILE", dir_.File("server-ca.pem"), "", dir_.File("other-ca.pem"), true},
      {"extra CA of another authority", dir_.File("other-ca.pem"), "", dir_.File("other-ca.pem"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One guard for each round: rows with empty fields count on the variables of the row before
    // being gone.
    EnvGuard env;
    if (!c.certFile.empty()) env.Set("SSL_CERT_FILE", c.certFile);
    if (!c.certDir.empty()) env.Set("SSL_CERT_DIR", c.certDir);
    // One transport asks the same server throughout, so a connection accepted under one row's
    // roots must not be reused under another's; otherwise the rows expecting a refusal would pass
    // as accepted.
    auto response = transport_.Send({.method = "GET", .url = server->Url("https", "/who"), .extraCaFile = c.extraCa});
    EXPECT_EQ(response.has_value(), c.accepted) << (response ? response->statusText : response.error().message);
  }
}

// An extra CA file that cannot serve is reported before anything is sent, naming the file.
TEST_F(TlsTransportTest, UnusableExtraCaIsAnError) {
  std::ofstream(dir_.File("empty-ca.pem")) << "no certificate here\n";
  // One file does not exist, the other exists but holds no certificate; both must fail.
  for (const std::string name : {"absent.pem", "empty-ca.pem"}) {
    // Connecting to this port would fail as well, so an error that names the file shows that the
    // file was looked at first.
    auto response = transport_.Send({.method = "GET", .url = "https://127.0.0.1:1/", .extraCaFile = dir_.File(name)});
    ASSERT_FALSE(response) << name;
    EXPECT_NE(response.error().message.find(name), std::string::npos) << response.error().message;
  }
}

}  // namespace
}  // namespace zt::net

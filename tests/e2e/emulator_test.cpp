// The emulator is the other side of every end-to-end test: these tests pin down the behaviour the
// plug-in's tests rely on (authentication per route, escaped operands, canned answers, the log).
#include "e2e/harness/emulator.h"
#include "e2e/harness/fake_docker.h"
#include "e2e/harness/plugin_test.h"
#include "e2e/harness/test_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace zt::test {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;

// Talks to the emulator directly through an HTTP client, without the plug-in, and checks both the
// answers and the request log that other tests read. Set-up gives each test its own home and
// emulator, seeds the token and space that requests must carry, and installs a client certificate
// for that space. Tests then choose the way in: TLS with or without a certificate, the plain port,
// or the hostile and foreign ports.
class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home comes first because the folders of the emulator and of the client certificate lie
    // below it.
    home_ = std::make_unique<TestHome>();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name are joined by a dot, as in
    // "EmulatorTest.ForeignOriginRecordsWhatReachesIt".
    emulator_ = std::make_unique<Emulator>(home_->Root() + "/emulator",
                                           std::string(info->test_suite_name()) + "." + info->name());
    // The same identity feeds TokenHeaders(), so requests with those headers match what the
    // emulator expects.
    emulator_->Seed({{"token", identity_.AccessToken()}, {"space", identity_.spaceGuid}});
    certDir_ = home_->Root() + "/client";
    home_->InstallCertificates(certDir_, emulator_->IssueClientCertificate("dev", identity_.spaceGuid));
  }

  // HTTPS client trusting the emulator's CA; with the issued client certificate unless told not to.
  std::unique_ptr<httplib::SSLClient> Https(bool withCertificate = true, const std::string& certDir = "") {
    // An empty folder name stands for the certificate issued during set-up.
    const std::string dir = certDir.empty() ? certDir_ : certDir;
    auto client = withCertificate ? std::make_unique<httplib::SSLClient>(emulator_->Address(), Emulator::kHttpsPort,
                                                                         dir + "/cert.pem", dir + "/key.pem")
                                  : std::make_unique<httplib::SSLClient>(emulator_->Address(), Emulator::kHttpsPort);
    // With verification on, a request succeeds only if the server's certificate leads back to this
    // authority; a wrong one shows up as a missing result, not as a status.
    client->set_ca_cert_path(emulator_->CaPath().c_str());
    client->enable_server_certificate_verification(true);
    return client;
  }

  // The plain port carries no client certificate, so requests through it can only identify
  // themselves by headers.
  httplib::Client Http() { return httplib::Client(emulator_->Address(), Emulator::kHttpPort); }

  httplib::Headers TokenHeaders() {
    return {{"X-Auth-Token", identity_.AccessToken()}, {"X-Auth-Project-Id", identity_.spaceGuid}};
  }

  Identity identity_;
  // Declared before the emulator and therefore destroyed after it, so the emulator's folder
  // outlives the emulator.
  std::unique_ptr<TestHome> home_;
  std::unique_ptr<Emulator> emulator_;
  std::string certDir_;
};

TEST_F(EmulatorTest, CertificateRoutesNeedACertificateOfItsOwnAuthority) {
  // A certificate from another authority is let through the handshake but refused by the route.
  const std::string foreignDir = home_->Root() + "/foreign";
  // A second emulator with a home of its own plays the other authority. Its certificate names the
  // same user and space, so the issuer is the only difference.
  TestHome otherHome;
  Emulator other(otherHome.Root() + "/emulator", "EmulatorTest.foreign-authority");
  home_->InstallCertificates(foreignDir, other.IssueClientCertificate("dev", identity_.spaceGuid));

  struct Case {
    const char* name;
    bool withCertificate;
    std::string certDir;
    int status;
  } cases[] = {{"own certificate", true, "", 200},
               {"no certificate", false, "", 401},
               {"foreign certificate", true, foreignDir, 401}};
  for (const Case& c : cases) {
    auto result = Https(c.withCertificate, c.certDir)->Get("/v3/containers/groups");
    // A result must exist in all three cases: the refusal has to be an HTTP status, not a broken
    // handshake.
    ASSERT_TRUE(result) << c.name << ": " << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status) << c.name << ": " << result->body;
  }

  auto log = emulator_->Requests();
  // Only requests to the first emulator count here, one per case and in the order of the table.
  ASSERT_EQ(log.size(), 3u);
  // The log keeps "a certificate was sent" apart from "it was verified"; the foreign certificate
  // below sets the first and not the second.
  EXPECT_TRUE(log[0].clientCertificate && log[0].clientCertificateVerified);
  EXPECT_FALSE(log[1].clientCertificate);
  EXPECT_TRUE(log[2].clientCertificate);
  EXPECT_FALSE(log[2].clientCertificateVerified);
}

TEST_F(EmulatorTest, TokenRoutesCheckTheHeadersOnBothPorts) {
  httplib::Headers wrongToken = {{"X-Auth-Token", "other"}, {"X-Auth-Project-Id", identity_.spaceGuid}};
  httplib::Headers wrongSpace = {{"X-Auth-Token", identity_.AccessToken()}, {"X-Auth-Project-Id", "other"}};
  // Token and space are each wrong once while the other is right, which shows that both are
  // checked.
  struct Case {
    const char* name;
    httplib::Headers headers;
    bool accepted;
  } cases[] = {{"token headers", TokenHeaders(), true},
               {"none", {}, false},
               {"wrong token", wrongToken, false},
               {"wrong space", wrongSpace, false}};
  for (const Case& c : cases) {
    // File-share creation takes the token headers even over TLS, where no certificate is sent.
    auto secure = Https(false)->Post("/v3/volumes/fs/create", c.headers,
                                     R"({"fsIOPS":"4","fsName":"s1","fsSize":"20"})", "application/json");
    ASSERT_TRUE(secure) << c.name;
    // 202 is the answer to an accepted creation; every other row must be turned away.
    EXPECT_EQ(secure->status, c.accepted ? 202 : 401) << c.name << ": " << secure->body;
    // The accepted row creates the share s1. Emptying the list lets the next row start from the
    // same state.
    emulator_->Seed({{"shares", json::array()}});

    // Developer mode: every route takes the token headers.
    auto plain = Http().Get("/v3/containers/groups", c.headers);
    ASSERT_TRUE(plain) << c.name;
    // The same headers must lead to the same verdict on the plain port as over TLS.
    EXPECT_EQ(plain->status, c.accepted ? 200 : 401) << c.name << ": " << plain->body;
  }
}

TEST_F(EmulatorTest, CertificateRefreshIssuesAWorkingCertificate) {
  httplib::Headers headers = TokenHeaders();
  // Token and space are valid here, so the missing refresh token is the only reason left for the
  // 401.
  auto refused = Https(false)->Put("/v3/tlskey/refresh", headers, "null", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401) << "the refresh token is required";

  // Adds just the missing header; the request is otherwise the one refused above.
  headers.emplace("X-Auth-RefreshToken", identity_.refreshToken);
  auto answer = Https(false)->Put("/v3/tlskey/refresh", headers, "null", "application/json");
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 201) << answer->body;
  json certs = json::parse(answer->body);
  // Each member must be a string with content, since the files installed below are made from this
  // answer.
  for (const char* key : {"ca_cert", "server_cert", "user_cert", "user_key", "reg_host"}) {
    ASSERT_TRUE(certs[key].is_string() && !certs[key].get<std::string>().empty()) << key;
  }
  // The authority handed out must be the one Https() already trusts, or a client using the new
  // files would reject the server.
  EXPECT_EQ(certs["ca_cert"], home_->Read(emulator_->CaPath()).value());

  const std::string dir = home_->Root() + "/refreshed";
  home_->InstallCertificates(dir, certs);
  // Uses the new files on a route that wants a certificate, which proves that key and certificate
  // fit together and are accepted.
  auto result = Https(true, dir)->Get("/v3/registry/namespaces");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // "demo" is the namespace the emulator has when a test seeds none.
  EXPECT_EQ(json::parse(result->body), json({{"namespace", "demo"}}));

  // Without a namespace the service refuses certificates with a code the plug-in recognises.
  emulator_->Seed({{"namespace", ""}});
  // The very request that was answered with 201 a moment ago, so the emptied namespace alone
  // explains the change.
  auto noNamespace = Https(false)->Put("/v3/tlskey/refresh", headers, "null", "application/json");
  ASSERT_TRUE(noNamespace);
  EXPECT_EQ(noNamespace->status, 401);
  // A missing refresh token also gives 401, so only the code in the body tells the two refusals
  // apart.
  EXPECT_THAT(noNamespace->body, HasSubstr("AUTH_WITH_NO_NAMESPACE"));
}

TEST_F(EmulatorTest, OperandsArriveDecodedAsOneSegment) {
  auto https = Https();
  // The name holds a slash and a question mark, the two characters that would otherwise end a path
  // segment or start the query.
  auto created = https->Post("/v3/containers/groups",
                             R"({"Name":"a/b?c","Image":"nginx","Memory":256,"NumberInstances":{"Desired":"1"}})",
                             "application/json");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201) << created->body;

  // %2F and %3F are decoded only after the path has been split, so "a%2Fb%3Fc" remains one segment
  // and finds "a/b?c".
  auto escaped = https->Get("/v3/containers/groups/a%2Fb%3Fc");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->status, 200);
  EXPECT_EQ(json::parse(escaped->body)["Name"], "a/b?c");
  EXPECT_EQ(https->Get("/v3/containers/groups/a/b%3Fc")->status, 404) << "a raw slash is a second segment";
  // Operands in the query are decoded too. The group's first container carries the group's name
  // with "-1" added.
  EXPECT_EQ(https->Get("/v3/containers/json?group=a%2Fb%3Fc")->body.find("a/b?c-1") != std::string::npos, true);
  // "%2" has one hexadecimal digit where an escape needs two.
  EXPECT_EQ(https->Get("/v3/containers/groups/a%2")->status, 400) << "a broken escape is refused";
}

TEST_F(EmulatorTest, OverridesAnswerInsteadOfTheServiceForTheirUses) {
  // Limited to GET and to two answers; the checks below try both limits.
  emulator_->Override(
      {{"method", "GET"}, {"path", "/v3/containers/groups"}, {"status", 500}, {"body", "broken"}, {"times", 2}});
  // Names no method and only delays the answer by 300 ms.
  emulator_->Override({{"path", "/v3/containers/version"}, {"status", 200}, {"delayMs", 300}});
  emulator_->Override({{"path", "/v3/containers/usage"}, {"drop", true}});
  auto https = Https();

  // Uses up both canned answers, so the request after the loop reaches the service.
  for (int i = 0; i < 2; ++i) {
    auto canned = https->Get("/v3/containers/groups");
    ASSERT_TRUE(canned);
    EXPECT_EQ(canned->status, 500);
    EXPECT_EQ(canned->body, "broken");
  }
  EXPECT_EQ(https->Get("/v3/containers/groups")->status, 200) << "used up after two answers";
  // The 400 is the service's own verdict on an empty group description; the canned answer would
  // have been 500.
  EXPECT_EQ(https->Post("/v3/containers/groups", "{}", "application/json")->status, 400) << "other methods pass";

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(https->Get("/v3/containers/version")->status, 200);
  // Only a lower bound is checked, because a busy machine may take longer than the delay.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  // The result is empty, with no status to look at, when the connection ends without an answer.
  EXPECT_FALSE(https->Get("/v3/containers/usage")) << "a dropped answer is a transport failure";
}

TEST_F(EmulatorTest, LogRecordsWhatWasSentButNotTheControlTraffic) {
  httplib::Headers headers = TokenHeaders();
  headers.emplace("X-Extra", "1");
  auto result =
      Http().Patch("/v3/containers/groups/none?x=1", headers, R"({"Environment":["A=1"]})", "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
  // A control call made on purpose between the request and the reading of the log: it must not
  // appear there.
  emulator_->State();

  auto log = emulator_->Requests();
  // One entry although the state was fetched as well.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].scheme, "http");
  EXPECT_EQ(log[0].method, "PATCH");
  // The target is kept as sent, query included, while Path() stops before the question mark.
  EXPECT_EQ(log[0].target, "/v3/containers/groups/none?x=1");
  EXPECT_EQ(log[0].Path(), "/v3/containers/groups/none");
  // Sent as X-Auth-Project-Id and looked up in lower case: header names are matched without regard
  // to case.
  EXPECT_EQ(log[0].Header("x-auth-project-id"), identity_.spaceGuid);
  EXPECT_EQ(log[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(log[0].body, R"({"Environment":["A=1"]})");
  // This client sent no such header, so the log must not show one.
  EXPECT_FALSE(log[0].HasHeader("REMOTE_ADDR"));

  emulator_->ClearRequests();
  EXPECT_TRUE(emulator_->Requests().empty());
}

TEST_F(EmulatorTest, HostilePortAnswersExactlyAsToldAndPassesTheRestOn) {
  // One call installs five overrides. The "size" of /huge makes 3 * 1024 * 1024 + 5 = 3145733
  // bytes out of the ten-byte body by repeating it.
  emulator_->Override(json::array({
      {{"method", "GET"},
       {"path", "/reason"},
       {"status", 503},
       {"reason", "Service Unavailable, retry in 2000 ms"},
       {"body", "busy"}},
      {{"method", "GET"}, {"path", "/huge"}, {"status", 200}, {"body", "0123456789"}, {"size", 3 * 1024 * 1024 + 5}},
      {{"method", "GET"}, {"path", "/silent"}, {"stall", "headers"}, {"body", "never sent"}},
      {{"method", "GET"}, {"path", "/mute"}, {"stall", "request"}},
      {{"method", "GET"}, {"path", "/brief"}, {"status", 418}, {"forMs", 300}},
  }));
  httplib::Client hostile(emulator_->Address(), Emulator::kHostilePort);
  // Zero seconds and 300000 microseconds, that is 300 ms. This ends the wait for the two stalled
  // paths, which would otherwise hold the test up.
  hostile.set_read_timeout(0, 300'000);

  // Asked first, while the 300 ms of this override are still running.
  EXPECT_EQ(hostile.Get("/brief")->status, 418);
  // 50 ms more than the override lasts.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  // The service has no such path, so its 404 shows that the request was passed on.
  EXPECT_EQ(hostile.Get("/brief")->status, 404) << "the override ended after its time";

  auto reason = hostile.Get("/reason");
  ASSERT_TRUE(reason);
  EXPECT_EQ(reason->status, 503);
  // The reason text must arrive unchanged, with its comma and number, and not be replaced by the
  // usual phrase for 503.
  EXPECT_EQ(reason->reason, "Service Unavailable, retry in 2000 ms");
  EXPECT_EQ(reason->body, "busy");

  auto huge = hostile.Get("/huge");
  ASSERT_TRUE(huge);
  // Stops on a wrong length, so the loop below compares a body of the expected size.
  ASSERT_EQ(huge->body.size(), 3u * 1024 * 1024 + 5);
  std::size_t off = 0;  // the pattern runs on across the chunks it is streamed in
  while (off < huge->body.size() && huge->body[off] == static_cast<char>('0' + off % 10)) ++off;
  // A mismatch leaves off at the first wrong byte. If the pattern started anew in a later chunk,
  // off would stop near that chunk's start.
  EXPECT_EQ(off, huge->body.size()) << "first byte off the pattern";

  // One path stalls at the headers and the other at the request; to the client both look like
  // silence.
  for (const char* stalled : {"/silent", "/mute"}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(hostile.Get(stalled)) << stalled;
    // Having waited the full 300 ms tells a timeout from a connection that was refused or closed
    // at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << stalled;
  }

  // Without an override the service answers, through the hostile port.
  auto groups = hostile.Get("/v3/containers/groups", TokenHeaders());
  ASSERT_TRUE(groups);
  EXPECT_EQ(groups->status, 200);
  EXPECT_EQ(groups->body, "[]");

  auto log = emulator_->Requests();
  // Two requests for /brief, one each for /reason, /huge, /silent and /mute, and one for the
  // groups: stalled requests are logged as well, and a passed-on request is logged once.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0].listener, "hostile");
  EXPECT_EQ(log[0].target, "/brief");
  EXPECT_EQ(log[1].listener, "service") << "the expired override let the service answer";
  EXPECT_EQ(log.back().listener, "service");
  // The token header survived the way through the hostile port.
  EXPECT_EQ(log.back().Header("X-Auth-Token"), identity_.AccessToken());
}

TEST_F(EmulatorTest, ForeignOriginRecordsWhatReachesIt) {
  httplib::Client foreign(emulator_->Address(), Emulator::kForeignPort);
  // Sends the token to a port that stands for another host. It answers 200 with an empty list
  // where the service would refuse or issue certificates, and it does not check who is asking.
  auto answer = foreign.Put("/v3/tlskey/refresh", TokenHeaders(), "", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "[]");
  auto log = emulator_->Requests();
  ASSERT_EQ(log.size(), 1u);
  // The listener name lets a test see that a credential went to a foreign host.
  EXPECT_EQ(log[0].listener, "foreign");
  EXPECT_EQ(log[0].method, "PUT");
  EXPECT_EQ(log[0].Header("X-Auth-Token"), identity_.AccessToken());
}

TEST_F(EmulatorTest, ServiceKeepsItsRecordsConsistent) {
  auto https = Https();
  // Returns the status alone; calls whose body matters use the client directly. The body defaults
  // to the JSON text null.
  auto post = [&](const std::string& path, const std::string& body = "null") {
    return https->Post(path, body, "application/json")->status;
  };
  // The limit of one floating address is what makes the second request for one fail below.
  emulator_->Seed({{"limits", {{"containers", 10}, {"floating_ips", 1}, {"memory_MB", 1024}, {"vcpu", -1}}}});
  ASSERT_EQ(post("/v3/containers/groups", R"({"Name":"web","Image":"nginx","Memory":256,"Port":80,
                                           "NumberInstances":{"Desired":"2"}})"),
            201);
  json containers = json::parse(https->Get("/v3/containers/json?group=web")->body);
  ASSERT_EQ(containers.size(), 2u);
  // The group asked for two containers, so there is a second one to compete for the address.
  const std::string container = containers[0]["Id"];

  auto ip = https->Post("/v3/containers/floating-ips/request", "null", "application/json");
  ASSERT_EQ(ip->status, 201);
  // The body is a bare JSON string, so parsing it removes the quotes before the address goes into
  // a path.
  const std::string address = json::parse(ip->body);
  EXPECT_EQ(post("/v3/containers/floating-ips/request"), 409) << "quota of one address";
  EXPECT_EQ(post("/v3/containers/" + container + "/floating-ips/" + address + "/bind"), 204);
  // The address is already bound to the first container, so binding it to the second is a
  // conflict.
  EXPECT_EQ(post("/v3/containers/" + std::string(containers[1]["Id"]) + "/floating-ips/" + address + "/bind"), 409);
  json ips = json::parse(https->Get("/v3/containers/floating-ips?all=true")->body);
  // The refused binding must not have changed the owner.
  EXPECT_EQ(ips[0]["Bindings"]["ContainerId"], container);
  // Releasing works although the address is still bound. The second release finds nothing, so the
  // first one removed it.
  EXPECT_EQ(post("/v3/containers/floating-ips/" + address + "/release"), 204);
  EXPECT_EQ(post("/v3/containers/floating-ips/" + address + "/release"), 404);

  json usage = json::parse(https->Get("/v3/containers/usage")->body);
  EXPECT_EQ(usage["Usage"]["containers"], 2);
  // Two containers of 256 MB each make 512.
  EXPECT_EQ(usage["Usage"]["memory_MB"], 512);
  // The seeded -1 must come back as it is.
  EXPECT_EQ(usage["Limits"]["vcpu"], -1);

  EXPECT_EQ(https->Delete("/v3/containers/groups/web?force=true")->status, 204);
  // Deleting the group has taken both of its containers along.
  EXPECT_EQ(json::parse(https->Get("/v3/containers/json")->body).size(), 0u);
}

TEST_F(EmulatorTest, EngineCallsOfTheDockerClientNeedTheCertificate) {
  auto ping = Https()->Get("/_ping");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->status, 200);
  EXPECT_EQ(ping->body, "OK");
  // The version announced here is the one in the engine paths, such as /v1.41/version.
  EXPECT_EQ(ping->get_header_value("Api-Version"), "1.41");
  EXPECT_EQ(Https()->Get("/v1.41/version")->status, 200);
  // Engine paths refuse a client without a certificate, as the other certificate routes do.
  EXPECT_EQ(Https(false)->Get("/v1.41/containers/json")->status, 401);
}

TEST(FakeDockerTest, RecordsCallsAndAnswersPerWord) {
  TestHome home;
  FakeDocker docker(home.Root());
  docker.Answer("login", 1, "", "denied\n");
  // Without a command word this sets the answer for calls that have none of their own.
  docker.Answer(0, "default out\n");

  RunOptions login;
  login.args = {"login", "-u", "bearer", "--password-stdin", "registry.localhost"};
  login.env = {{"PATH", docker.BinDir() + ":/usr/bin:/bin"}, {"DOCKER_TLS_VERIFY", "1"}};
  // The recorded input is compared with this below, so it must arrive complete and with nothing
  // added.
  login.stdinData = "secret|org";
  ProcessResult failed = RunProcess(docker.BinDir() + "/docker", login);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "denied\n");

  RunOptions ps;
  // Options stand before the command word here, as they do when the plug-in calls docker, and the
  // login answer must not be used.
  ps.args = {"--tlsverify", "-H=127.0.0.2:8443", "ps", "-a", "with space"};
  // std::nullopt removes the variable, so a value set on the machine running the test cannot reach
  // the child.
  ps.env = {{"PATH", docker.BinDir() + ":/usr/bin:/bin"}, {"DOCKER_TLS_VERIFY", std::nullopt}};
  ProcessResult listed = RunProcess(docker.BinDir() + "/docker", ps);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "default out\n");

  auto calls = docker.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, login.args);
  EXPECT_EQ(calls[0].stdinData, "secret|org");
  EXPECT_EQ(calls[0].env.at("DOCKER_TLS_VERIFY"), "1");
  // "with space" must be recorded as one argument.
  EXPECT_EQ(calls[1].args, ps.args);
  EXPECT_FALSE(calls[1].HasEnv("DOCKER_TLS_VERIFY"));
  EXPECT_TRUE(calls[1].openFiles.count(0) && calls[1].openFiles.count(2)) << "standard descriptors are listed";
}

TEST(LoopbackAddressTest, ConcurrentClaimsGetDifferentAddresses) {
  LoopbackAddress first("same-seed");
  // Both objects are alive at once and start from the same seed, so the second has to move on to
  // an address the first does not hold.
  LoopbackAddress second("same-seed");
  EXPECT_NE(first.Address(), second.Address());
  EXPECT_THAT(first.Address(), ::testing::StartsWith("127.0.0."));
}

}  // namespace
}  // namespace zt::test

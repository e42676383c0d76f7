// The causes a failed exchange is told apart by: each made for real against a local server where
// a test can make it, the rest from the facts the libraries report.
#include "net/transport_failure.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "net/curl_transport.h"
#include "support/env_guard.h"
#include "support/temp_folder.h"
#include "support/test_server.h"

namespace zt::net {
namespace {

using test::EnvGuard;
using test::LocalServer;
using test::RawCaptureServer;
using test::TempFolder;
using test::TestCa;

// The system's errors of socket calls as libcurl reports them: errno values, or on Windows the
// Windows Sockets codes.
#ifdef _WIN32
constexpr long kRefused = WSAECONNREFUSED, kUnreachable = WSAEHOSTUNREACH, kNoDescriptors = WSAEMFILE,
               kReset = WSAECONNRESET, kPeerGone = WSAECONNABORTED;
#else
constexpr long kRefused = ECONNREFUSED, kUnreachable = EHOSTUNREACH, kNoDescriptors = EMFILE, kReset = ECONNRESET,
               kPeerGone = EPIPE;
#endif

TEST(TransferFailureKindTest, FromTheFactsTheLibrariesReport) {
  const struct {
    const char* what;
    TransferFailureFacts facts;
    ErrorKind kind;
  } cases[] = {
      {"name lookup failed", {CURLE_COULDNT_RESOLVE_HOST}, ErrorKind::kHostNotFound},
      {"refused", {CURLE_COULDNT_CONNECT, kRefused}, ErrorKind::kConnectionRefused},
      {"no route: not a refusal", {CURLE_COULDNT_CONNECT, kUnreachable}, ErrorKind::kNone},
      {"out of descriptors: not a refusal", {CURLE_COULDNT_CONNECT, kNoDescriptors}, ErrorKind::kNone},
      {"unknown authority", {CURLE_PEER_FAILED_VERIFICATION, 0, 20}, ErrorKind::kServerCertificateUntrusted},
      {"self-signed", {CURLE_PEER_FAILED_VERIFICATION, 0, 18}, ErrorKind::kServerCertificateUntrusted},
      {"expired", {CURLE_PEER_FAILED_VERIFICATION, 0, 10}, ErrorKind::kServerCertificateExpired},
      {"not yet valid", {CURLE_PEER_FAILED_VERIFICATION, 0, 9}, ErrorKind::kServerCertificateNotYetValid},
      {"chain sound, name checked by libcurl",
       {CURLE_PEER_FAILED_VERIFICATION, 0, 0},
       ErrorKind::kServerCertificateName},
      {"name failed before the chain's result was recorded",
       {CURLE_PEER_FAILED_VERIFICATION, 0, 1},
       ErrorKind::kServerCertificateName},
      {"name checked by OpenSSL", {CURLE_PEER_FAILED_VERIFICATION, 0, 62}, ErrorKind::kServerCertificateName},
      {"address checked by OpenSSL", {CURLE_PEER_FAILED_VERIFICATION, 0, 64}, ErrorKind::kServerCertificateName},
      {"invalid purpose stays unexplained", {CURLE_PEER_FAILED_VERIFICATION, 0, 26}, ErrorKind::kNone},
      {"unknown_ca alert while reading", {CURLE_RECV_ERROR, 0, 0, 48}, ErrorKind::kClientCertificateRefused},
      {"certificate_required alert", {CURLE_RECV_ERROR, 0, 0, 116}, ErrorKind::kClientCertificateRefused},
      {"bad_certificate alert in the handshake",
       {CURLE_SSL_CONNECT_ERROR, 0, 0, 42},
       ErrorKind::kClientCertificateRefused},
      {"an alert outweighs the reset after it",
       {CURLE_SEND_ERROR, kReset, 0, 48},
       ErrorKind::kClientCertificateRefused},
      {"handshake_failure alert: no verdict on us", {CURLE_SSL_CONNECT_ERROR, 0, 0, 40}, ErrorKind::kNone},
      {"reset while reading", {CURLE_RECV_ERROR, kReset}, ErrorKind::kConnectionReset},
      {"broken pipe while sending", {CURLE_SEND_ERROR, kPeerGone}, ErrorKind::kConnectionReset},
      {"closed without a word", {CURLE_GOT_NOTHING}, ErrorKind::kConnectionReset},
      {"answer cut short", {CURLE_PARTIAL_FILE}, ErrorKind::kConnectionReset},
      {"an alert outside TLS errors is no cause", {CURLE_COULDNT_RESOLVE_PROXY, 0, 0, 48}, ErrorKind::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(TransferFailureKind(c.facts), c.kind) << c.what;
}

// Each cause made for real: the kind reaches the caller through the transport's error.
class TransportFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR"}) {
      env_.Unset(name);
    }
    test::WritePem(dir_.File("service-ca.pem"), serviceCa_.Cert());
    auto client = clientCa_.Issue("tester", "");
    test::WritePem(dir_.File("cert.pem"), client.cert.get());
    test::WritePem(dir_.File("key.pem"), client.key.get());
  }

  std::unique_ptr<LocalServer> Serve(const TestCa::Issued& serverCert, X509* clientCa = nullptr) {
    return LocalServer::Tls(serverCert, clientCa, [](httplib::Server& s) {
      s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    });
  }

  // The kind of the failure of a GET, or "answered" when it got an answer.
  std::string KindOf(const std::string& url) {
    HttpRequest request{.method = "GET",
                        .url = url,
                        .clientCertFile = dir_.File("cert.pem"),
                        .clientKeyFile = dir_.File("key.pem"),
                        .extraCaFile = dir_.File("service-ca.pem")};
    auto response = transport_.Send(request);
    return response ? "answered"
                    : std::to_string(static_cast<int>(response.error().kind)) + " (" + response.error().message + ")";
  }

  EnvGuard env_;
  CurlTransport transport_;
  TempFolder dir_;
  TestCa serviceCa_{"service ca"};
  TestCa otherCa_{"other ca"};
  TestCa clientCa_{"client ca"};
};

std::string Kind(ErrorKind kind) { return std::to_string(static_cast<int>(kind)) + " ("; }

TEST_F(TransportFailureTest, EachServerCertificateFaultHasItsKind) {
  auto sound = Serve(serviceCa_.Issue("127.0.0.1", "IP:127.0.0.1"));
  EXPECT_EQ(KindOf(sound->Url("https", "/")), "answered");
  auto otherName = Serve(serviceCa_.Issue("elsewhere.localhost", "DNS:elsewhere.localhost"));
  EXPECT_TRUE(KindOf(otherName->Url("https", "/")).starts_with(Kind(ErrorKind::kServerCertificateName)));
  auto expired = Serve(serviceCa_.Issue("127.0.0.1", "IP:127.0.0.1", -3600));
  EXPECT_TRUE(KindOf(expired->Url("https", "/")).starts_with(Kind(ErrorKind::kServerCertificateExpired)));
  auto untrusted = Serve(otherCa_.Issue("127.0.0.1", "IP:127.0.0.1"));
  EXPECT_TRUE(KindOf(untrusted->Url("https", "/")).starts_with(Kind(ErrorKind::kServerCertificateUntrusted)));
}

TEST_F(TransportFailureTest, AClientCertificateTheServerRefusesHasItsKind) {
  auto server = Serve(serviceCa_.Issue("127.0.0.1", "IP:127.0.0.1"), otherCa_.Cert());
  // In TLS 1.3 the refusal arrives while the request is on its way. When the server has closed
  // before the request is sent, the send fails first and the alert waiting to be read is never
  // seen: then the connection was broken off, which is all the transport can tell.
  int refused = 0;
  for (int round = 0; round < 5; ++round) {
    const std::string kind = KindOf(server->Url("https", "/"));
    refused += kind.starts_with(Kind(ErrorKind::kClientCertificateRefused));
    EXPECT_TRUE(kind.starts_with(Kind(ErrorKind::kClientCertificateRefused)) ||
                kind.starts_with(Kind(ErrorKind::kConnectionReset)))
        << kind;
  }
  RecordProperty("refusedSeen", refused);
}

TEST_F(TransportFailureTest, RefusedAndBrokenOffConnectionsHaveTheirKinds) {
  // A port nobody listens on: taken and given back at once.
  int port = 0;
  {
    auto closed = LocalServer::Plain([](httplib::Server&) {});
    port = closed->Port();
  }
  std::string kind = KindOf("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_TRUE(kind.starts_with(Kind(ErrorKind::kConnectionRefused))) << kind;

  RawCaptureServer silent("");  // reads the request and closes without answering
  kind = KindOf(silent.Url("/"));
  EXPECT_TRUE(kind.starts_with(Kind(ErrorKind::kConnectionReset))) << kind;

  RawCaptureServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
  kind = KindOf(cut.Url("/"));
  EXPECT_TRUE(kind.starts_with(Kind(ErrorKind::kConnectionReset))) << kind;
}

}  // namespace
}  // namespace zt::net

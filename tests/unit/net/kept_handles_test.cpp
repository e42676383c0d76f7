#include "net/kept_handles.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "support/test_sockets.h"

namespace zt::net {
namespace {

using test::CloseSocket;
using test::ConnectedPair;
using test::Socket;

// Waits until something the peer did (bytes, or its end) has reached `socket`: over TCP that may
// take a moment after the peer's call returned.
void AwaitArrival(Socket socket) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval limit{5, 0};
  ASSERT_EQ(select(static_cast<int>(socket) + 1, &readable, nullptr, nullptr, &limit), 1);
}

// A libcurl that hands out numbered handles and records which it cleaned up; the cache never
// looks into a handle, so no transfer is needed to see its choices.
struct FakeCurl {
  static inline std::array<char, 16> handles{};
  static inline std::size_t made = 0;
  static inline bool refuse = false;
  static inline std::vector<CURL*> cleaned;

  static CURL* Init() {
    if (refuse || made == handles.size()) return nullptr;
    return &handles[made++];
  }
  static void Cleanup(CURL* curl) { cleaned.push_back(curl); }
  static CURL* Handle(std::size_t n) { return &handles[n]; }

  static CurlApi Api() {
    made = 0;
    refuse = false;
    cleaned.clear();
    CurlApi api{};
    api.easyInit = &Init;
    api.easyCleanup = &Cleanup;
    return api;
  }
};

// Trust stores and key pairs are told apart by identity only: stand-ins that nothing reads.
std::array<char, 2> trustStores{};
ossl::X509Store* Trust(std::size_t n) { return reinterpret_cast<ossl::X509Store*>(&trustStores[n]); }

std::shared_ptr<const KeyPair> StandInKeyPair() {
  static const OpenSslApi api = [] {
    OpenSslApi fake{};
    fake.x509Free = [](ossl::X509*) {};
    fake.pkeyFree = [](ossl::EvpPkey*) {};
    return fake;
  }();
  return std::make_shared<const KeyPair>(api, nullptr, nullptr);
}

// One handle per trust store and key pair, kept for every later request that asks for the same
// two; another store, another key pair, or none where there was one, never shares it.
TEST(KeptHandlesTest, KeepsOneHandlePerTrustStoreAndKeyPair) {
  const CurlApi api = FakeCurl::Api();
  const auto tester = StandInKeyPair();
  const auto other = StandInKeyPair();
  struct Ask {
    const char* what;
    ossl::X509Store* trust;
    std::shared_ptr<const KeyPair> identity;
    std::size_t handle;  // which of the handles made, in order
  };
  const std::vector<Ask> asks = {
      {"first request", Trust(0), nullptr, 0},
      {"the same again", Trust(0), nullptr, 0},
      {"other roots", Trust(1), nullptr, 1},
      {"a client certificate", Trust(0), tester, 2},
      {"another client certificate", Trust(0), other, 3},
      {"the first certificate again", Trust(0), tester, 2},
      {"the certificate over other roots", Trust(1), tester, 4},
      {"none again", Trust(0), nullptr, 0},
      {"the other roots again", Trust(1), nullptr, 1},
  };
  {
    KeptHandles kept;
    std::vector<KeptHandle*> seen;
    for (const auto& ask : asks) {
      SCOPED_TRACE(ask.what);
      KeptHandle* handle = kept.For(api, ask.trust, ask.identity);
      ASSERT_NE(handle, nullptr);
      EXPECT_EQ(handle->curl, FakeCurl::Handle(ask.handle));
      EXPECT_EQ(handle->trust, ask.trust);
      EXPECT_EQ(handle->identity, ask.identity);
      if (seen.size() == ask.handle) seen.push_back(handle);
      EXPECT_EQ(handle, seen.at(ask.handle)) << "the same handle keeps its address";
    }
    EXPECT_EQ(FakeCurl::made, 5U);
    EXPECT_TRUE(FakeCurl::cleaned.empty());
  }
  // The thread's end closes every kept connection.
  EXPECT_EQ(FakeCurl::cleaned.size(), 5U);
}

// A connection whose peer spoke while no request was outstanding (bytes, or its end) is never
// used again: its handle is replaced, in place, by a fresh one. A quiet one stays.
TEST(KeptHandlesTest, ReplacesAHandleWhoseConnectionHeardSomethingWhileIdle) {
  struct Case {
    const char* what;
    std::string peerWrites;
    bool peerCloses;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"quiet", "", false, false},
      {"a late answer", "HTTP/1.1 408 Request Timeout\r\n\r\n", false, true},
      {"the peer's end", "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CurlApi api = FakeCurl::Api();
    KeptHandles kept;
    KeptHandle* handle = kept.For(api, Trust(0), nullptr);
    ASSERT_NE(handle, nullptr);
    const std::array<Socket, 2> pair = ConnectedPair();
    ASSERT_EQ(OnSocketMade(handle, static_cast<curl_socket_t>(pair[0]), CURLSOCKTYPE_IPCXN), CURL_SOCKOPT_OK);
    EXPECT_EQ(handle->sockets, std::vector<curl_socket_t>{static_cast<curl_socket_t>(pair[0])});
    EXPECT_EQ(handle->made, 1U);
    if (!c.peerWrites.empty()) {
      ASSERT_EQ(send(pair[1], c.peerWrites.data(), static_cast<int>(c.peerWrites.size()), 0),
                static_cast<int>(c.peerWrites.size()));
    }
    if (c.peerCloses) CloseSocket(pair[1]);
    if (c.replaced) AwaitArrival(pair[0]);
    EXPECT_EQ(AnySocketHeard(*handle), c.replaced);

    KeptHandle* next = kept.For(api, Trust(0), nullptr);
    EXPECT_EQ(next, handle);
    EXPECT_EQ(next->curl, FakeCurl::Handle(c.replaced ? 1 : 0));
    EXPECT_EQ(FakeCurl::cleaned, c.replaced ? std::vector<CURL*>{FakeCurl::Handle(0)} : std::vector<CURL*>{});
    EXPECT_EQ(next->sockets.empty(), c.replaced);
    if (c.replaced) {
      CloseSocket(pair[0]);  // the fake library closes nothing
    } else {
      // libcurl hands the socket back when it closes the connection.
      EXPECT_EQ(OnSocketClosing(handle, static_cast<curl_socket_t>(pair[0])), 0);
      EXPECT_TRUE(handle->sockets.empty());
    }
    if (!c.peerCloses) CloseSocket(pair[1]);
  }
}

// When libcurl cannot make a handle there is none to send on; a handle that had to be replaced
// stays as it was, and is replaced at the next request that can make one.
TEST(KeptHandlesTest, GivesNoHandleWhenTheLibraryCannotMakeOne) {
  const CurlApi api = FakeCurl::Api();
  KeptHandles kept;
  FakeCurl::refuse = true;
  EXPECT_EQ(kept.For(api, Trust(0), nullptr), nullptr);

  FakeCurl::refuse = false;
  KeptHandle* handle = kept.For(api, Trust(0), nullptr);
  ASSERT_NE(handle, nullptr);
  const std::array<Socket, 2> pair = ConnectedPair();
  OnSocketMade(handle, static_cast<curl_socket_t>(pair[0]), CURLSOCKTYPE_IPCXN);
  CloseSocket(pair[1]);
  AwaitArrival(pair[0]);
  FakeCurl::refuse = true;
  EXPECT_EQ(kept.For(api, Trust(0), nullptr), nullptr);
  EXPECT_EQ(handle->curl, FakeCurl::Handle(0));
  EXPECT_TRUE(FakeCurl::cleaned.empty());

  FakeCurl::refuse = false;
  EXPECT_EQ(kept.For(api, Trust(0), nullptr), handle);
  EXPECT_EQ(handle->curl, FakeCurl::Handle(1));
  CloseSocket(pair[0]);
}

}  // namespace
}  // namespace zt::net

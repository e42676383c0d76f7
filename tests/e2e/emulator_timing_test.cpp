// The emulator answers at once: every end-to-end test and the benchmarks pay its delay on every
// request. A response written in pieces on a socket with Nagle's algorithm waits for the client's
// delayed acknowledgement, some 40 ms on Linux, which is the fault these tests catch.
#include "e2e/harness/emulator.h"
#include "e2e/harness/test_home.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace zt::test {
namespace {

// The median time of sequential requests on one kept-alive connection: no handshake in it, and
// a median, so that a loaded machine's occasional stall does not count, while a delay that every
// request pays does.
template <typename Client>
std::chrono::milliseconds MedianRequestTime(Client& client) {
  constexpr int kRequests = 15;
  client.set_keep_alive(true);
  std::vector<std::chrono::steady_clock::duration> times;
  for (int i = 0; i < kRequests; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto answer = client.Get("/v3/registry/namespaces");
    times.push_back(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(answer) << "request " << i << " failed";
    if (!answer) break;
    EXPECT_FALSE(answer->body.empty());  // the body is what used to wait
  }
  std::sort(times.begin(), times.end());
  return std::chrono::duration_cast<std::chrono::milliseconds>(times[times.size() / 2]);
}

TEST(EmulatorTiming, AnswersWithoutWaitingForTheClientsAcknowledgement) {
  TestHome home;
  Emulator emulator(home.Root() + "/emulator", "EmulatorTiming.Answers");
  // Far under the 40 ms of a delayed acknowledgement, far over a loopback request on a busy machine.
  constexpr auto kBound = std::chrono::milliseconds(20);

  httplib::SSLClient https(emulator.Address(), Emulator::kHttpsPort);
  https.set_ca_cert_path(emulator.CaPath().c_str());
  https.enable_server_certificate_verification(true);
  EXPECT_LT(MedianRequestTime(https), kBound) << "over TLS";

  httplib::Client http(emulator.Address(), Emulator::kHttpPort);
  EXPECT_LT(MedianRequestTime(http), kBound) << "over plain HTTP";
}

}  // namespace
}  // namespace zt::test

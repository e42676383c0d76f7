// The concurrent sending and the report behind group-remove (and ip-release).
#include "containers-plugin/batch_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sdk/common/abort.h"
#include "unit/request/fixtures.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;

const std::vector<std::string> kNames = {"a", "b", "c"};

std::string Removed(std::size_t position) { return "removed " + kNames[position]; }

// Sends GET http://svc.localhost/<name> for every name through the fake transport.
MultipleOutcome SendAll(UI& ui) {
  return SendConcurrently(kNames.size(), [&](std::size_t position, RequestClient& client) {
    client.Get("http://svc.localhost/" + kNames[position]);
    client.Do();
  }, ui);
}

// Runs the report and returns what it printed, and whether it ended the command.
std::pair<std::string, bool> Report(const MultipleOutcome& outcome) {
  CapturedUI captured;
  bool ended = false;
  try {
    ReportBatchOutcome(outcome, Removed, captured.ui);
  } catch (const Abort& abort) {
    ended = abort.quiet();
  }
  return {captured.Text(), ended};
}

TEST(BatchConcurrencyTest, ReportFollowsTheNamesNotTheArrivalOrder) {
  // "a" answers last, "c" first.
  FakeTransport transport([](const net::HttpRequest& request) -> Result<net::HttpResponse> {
    const char name = request.url.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(name == 'a' ? 120 : name == 'b' ? 60 : 0));
    return Answer("204 No Content");
  });
  CapturedUI captured;
  const MultipleOutcome outcome = SendAll(captured.ui);
  EXPECT_EQ(transport.sent().size(), 3u);
  EXPECT_EQ(captured.Text(), "");  // nothing is printed while sending
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(Report(outcome), std::make_pair(std::string("OK\nremoved a\nOK\nremoved b\nOK\nremoved c\n"), false));
}

TEST(BatchConcurrencyTest, OneFailureListsEveryItemInOneFailedBlock) {
  FakeTransport transport([](const net::HttpRequest& request) -> Result<net::HttpResponse> {
    if (request.url.back() == 'b') return Answer("404 Not Found", "no group b");
    if (request.url.back() == 'c') return Fail("connection refused");
    return Answer("200 OK");
  });
  CapturedUI captured;
  const MultipleOutcome outcome = SendAll(captured.ui);
  ASSERT_TRUE(outcome.failed);
  const auto [text, ended] = Report(outcome);
  EXPECT_TRUE(ended);
  EXPECT_EQ(text, "FAILED\nremoved a\nno group b\n\nError getting response, check your network connection.\n\n\n");
}

TEST(BatchConcurrencyTest, TasksThatCannotSendShowOneFailedBlock) {
  FakeTransport transport(Answer("204 No Content"));
  test::TempFolder emptyCertFolder;
  CapturedUI captured;
  bool ended = false;
  try {
    SendConcurrently(kNames.size(), [&](std::size_t position, RequestClient& client) {
      client.Delete("https://svc.localhost/" + kNames[position]);
      client.SetTLS(emptyCertFolder.path());  // no key pair there
      client.Do();
    }, captured.ui);
  } catch (const Abort& abort) {
    ended = abort.quiet();
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(transport.sent().empty());
  const std::string text = captured.Text();
  EXPECT_EQ(text.find("FAILED"), 0u) << text;
  EXPECT_EQ(text.find("FAILED", 1), std::string::npos) << text;
  EXPECT_NE(text.find("Error on loading client key pair."), std::string::npos) << text;
}

TEST(BatchConcurrencyTest, OtherEndingsOfATaskReachTheCaller) {
  FakeTransport transport(Answer("204 No Content"));
  CapturedUI captured;
  EXPECT_THROW(SendConcurrently(kNames.size(), [&](std::size_t position, RequestClient& client) {
    if (position == 1) throw std::runtime_error("task broke");
    client.Get("http://svc.localhost/" + kNames[position]);
    client.Do();
  }, captured.ui), std::runtime_error);
  EXPECT_EQ(transport.sent().size(), 2u);  // the other tasks still ran to the end
}

}  // namespace
}  // namespace zt

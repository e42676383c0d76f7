// The concurrent sending and the report behind group-remove (and ip-release).
#include "containers-plugin/batch_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sdk/common/abort.h"
#include "support/english_catalogue.h"
#include "unit/request/fixtures.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;

// One letter each, so that the last character of a URL tells a fake transport which item it is
// answering. The position in this list is also the index of the item's outcome.
const std::vector<std::string> kNames = {"a", "b", "c"};

std::string Removed(std::size_t position) { return "removed " + kNames[position]; }

// Sends GET http://svc.localhost/<name> for every name through the fake transport.
MultipleOutcome SendAll(UI& ui) {
  return SendConcurrently(
      kNames.size(),
      [&](std::size_t position, RequestClient& client) {
        client.Get("http://svc.localhost/" + kNames[position]);
        client.Do();
      },
      ui);
}

// Runs the report and returns what it printed, and whether it ended the command.
std::pair<std::string, bool> Report(const MultipleOutcome& outcome) {
  CapturedUI captured;
  bool ended = false;
  try {
    // The first function gives the line of an item that succeeded, the second the name put before
    // the message of an item that got no answer.
    ReportBatchOutcome(
        outcome, Removed, [](std::size_t position) { return kNames[position]; }, captured.ui);
  } catch (const Abort& abort) {
    // Only a quiet Abort counts as ended; one that is not quiet would leave this false and fail
    // the tests that expect an end.
    ended = abort.quiet();
  }
  return {captured.Text(), ended};
}

TEST(BatchConcurrencyTest, ReportFollowsTheNamesNotTheArrivalOrder) {
  // "a" answers last, "c" first.
  FakeTransport transport([](const net::HttpRequest& request) -> Result<net::HttpResponse> {
    const char name = request.url.back();
    // The delays turn the order of arrival round to c, b, a. With equal delays the answers could
    // arrive in the order of the names, and a report in arrival order would pass as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(name == 'a' ? 120 : name == 'b' ? 60 : 0));
    return Answer("204 No Content");
  });
  CapturedUI captured;
  const MultipleOutcome outcome = SendAll(captured.ui);
  EXPECT_EQ(transport.sent().size(), 3u);
  EXPECT_EQ(captured.Text(), "");  // nothing is printed while sending
  EXPECT_FALSE(outcome.failed);
  // Without a failure each item has its own OK, and the report returns normally instead of
  // throwing.
  EXPECT_EQ(Report(outcome), std::make_pair(std::string("OK\nremoved a\nOK\nremoved b\nOK\nremoved c\n"), false));
}

TEST(BatchConcurrencyTest, OneFailureListsEveryItemInOneFailedBlock) {
  test::UseEnglishCatalogue();
  FakeTransport transport([](const net::HttpRequest& request) -> Result<net::HttpResponse> {
    // The two failures differ in kind: b is answered with an error status and its body becomes the
    // message, while c gets no answer at all, so its message needs the item's name and the cause.
    if (request.url.back() == 'b') return Answer("404 Not Found", "no group b");
    if (request.url.back() == 'c') return Fail("connection refused");
    return Answer("200 OK");
  });
  CapturedUI captured;
  const MultipleOutcome outcome = SendAll(captured.ui);
  ASSERT_TRUE(outcome.failed);
  const auto [text, ended] = Report(outcome);
  EXPECT_TRUE(ended);
  // Every item's message stands on a line of its own; an item without an answer says which it was
  // and why it got none.
  EXPECT_EQ(text,
            "FAILED\nremoved a\nno group b\n\nc: Error getting response, check your network connection.\n"
            "connection refused\n\n\n");
}

TEST(BatchConcurrencyTest, SuccessesBesideAFailureStandOnLinesOfTheirOwn) {
  // Successes that meet get a line end between them; a failure brings its own line ends.
  MultipleOutcome outcome;
  // The outcome is built by hand to pin the line ends alone. An empty entry is a success. Here
  // "removed a" and "removed b" get a line end between them, then the failure's own leading one
  // separates it from "removed b". No item is marked unanswered, so no name is put in front.
  outcome.entries = {"", "", "\nno group c\n"};
  outcome.failed = true;
  EXPECT_EQ(Report(outcome).first, "FAILED\nremoved a\nremoved b\nno group c\n\n\n");
  outcome.entries = {"\nno group a\n", "", ""};
  EXPECT_EQ(Report(outcome).first, "FAILED\n\nno group a\nremoved b\nremoved c\n\n");
}

TEST(BatchConcurrencyTest, AnItemThatCannotBeSentGetsItsOwnOutcomeAndTheOthersGoOn) {
  test::UseEnglishCatalogue();
  FakeTransport transport(Answer("204 No Content"));
  test::TempFolder emptyCertFolder;
  CapturedUI captured;
  const MultipleOutcome outcome = SendConcurrently(
      kNames.size(),
      [&](std::size_t position, RequestClient& client) {
        client.Delete("https://svc.localhost/" + kNames[position]);
        // Only this item fails, and it does so before its request reaches the transport, which is
        // why two requests are counted below, not three.
        if (position == 1) client.SetTLS(emptyCertFolder.path());  // no key pair there
        client.Do();
      },
      captured.ui);
  EXPECT_EQ(captured.Text(), "");  // nothing printed from a task
  EXPECT_EQ(transport.sent().size(), 2u);
  ASSERT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.entries[0], "");
  EXPECT_TRUE(outcome.entries[1].starts_with("\nError on loading client key pair.")) << outcome.entries[1];
  EXPECT_TRUE(outcome.entries[1].ends_with("\n")) << outcome.entries[1];
  EXPECT_EQ(outcome.entries[2], "");
  // A failure before sending counts as unanswered too. This mark makes the report write "b: "
  // before the message, after the entry's leading line end.
  EXPECT_EQ(outcome.unanswered, std::vector<bool>({false, true, false}));
  const std::string report = Report(outcome).first;
  EXPECT_TRUE(report.starts_with("FAILED\nremoved a\nb: Error on loading client key pair.")) << report;
}

TEST(BatchConcurrencyTest, AMissingKeyPairEndsTheCommandOnceBeforeAnyRequest) {
  FakeTransport transport(Answer("204 No Content"));
  test::TempFolder emptyCertFolder;
  CapturedUI captured;
  bool ended = false;
  try {
    StandardCallSettings settings;
    settings.certFolder = emptyCertFolder.path();
    // The key pair must be checked here, ahead of the sending. A failure inside a task would
    // become one entry per item, as in the test above, instead of ending the command with a single
    // message.
    const BatchAuth auth(settings, captured.ui);
    SendConcurrently(
        kNames.size(),
        [&](std::size_t position, RequestClient& client) {
          client.Delete("https://svc.localhost/" + kNames[position]);
          auth.ApplyTo(client);
          client.Do();
        },
        captured.ui);
  } catch (const Abort& abort) {
    ended = abort.quiet();
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(transport.sent().empty());
  const std::string text = captured.Text();
  EXPECT_TRUE(text.starts_with("FAILED\nError on loading client key pair.")) << text;
  // The search starts at 1 to pass over the FAILED at the very beginning; a second one would mean
  // that the message was printed again.
  EXPECT_EQ(text.find("FAILED", 1), std::string::npos) << text;
}

TEST(BatchConcurrencyTest, TheChosenAuthenticationAndTimeOutReachEveryRequest) {
  FakeTransport transport(Answer("204 No Content"));
  test::TempFolder certFolder;
  certFolder.Write("cert.pem", test::kCertPem);
  certFolder.Write("key.pem", test::kKeyPem);
  CapturedUI captured;
  StandardCallSettings settings;
  settings.certFolder = certFolder.path();
  settings.timeoutSeconds = 5;
  const BatchAuth certificate(settings, captured.ui);
  // The settings are changed after the first BatchAuth was built from them, and before either is
  // applied. The checks below thus also require that the first keeps its 5 seconds and its
  // certificate.
  settings.devMode = true;
  settings.headers = {{"X-Auth-Token", "t0k"}};
  settings.timeoutSeconds = 9;
  const BatchAuth developer(settings, captured.ui);
  const MultipleOutcome outcome = SendConcurrently(
      4,
      [&](std::size_t position, RequestClient& client) {
        client.Delete("https://svc.localhost/" + std::to_string(position));
        (position % 2 == 0 ? certificate : developer).ApplyTo(client);
        client.Do();
      },
      captured.ui);
  EXPECT_FALSE(outcome.failed);
  // The item is read from the last digit of the URL, not from the place in the list, as concurrent
  // requests may be recorded in any order. Four items keep the position to one digit. Items 0 and
  // 2 carry the certificate and 5 seconds, 1 and 3 the token and 9 seconds.
  for (const net::HttpRequest& request : transport.sent()) {
    const bool even = (request.url.back() - '0') % 2 == 0;
    EXPECT_EQ(request.clientCertFile.empty(), !even) << request.url;
    EXPECT_EQ(test::HeaderValue(request, "X-Auth-Token"), even ? "<absent>" : "t0k") << request.url;
    EXPECT_EQ(request.limits.exchange, std::chrono::seconds(even ? 5 : 9)) << request.url;
  }
}

TEST(BatchConcurrencyTest, NoMoreThan64RequestsAreInFlightAndEveryItemHasAnOutcome) {
  // Atomic because the transport's function runs in several tasks at once.
  std::atomic<int> inFlight{0}, mostAtOnce{0};
  FakeTransport transport([&](const net::HttpRequest& request) -> Result<net::HttpResponse> {
    const int now = ++inFlight;
    int seen = mostAtOnce.load();
    // Raises the maximum without a lock. If another task stores first, the failed exchange reloads
    // seen: with now 5 and seen 3, a stored 6 makes seen 6 and ends the loop, so a higher value is
    // not overwritten.
    while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
    // Keeps each request in flight long enough to overlap with others; otherwise the count could
    // stay low even without a limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Counted down before either return, so that a refused request does not stay in the count.
    --inFlight;
    if (request.url.ends_with("7")) return Fail("socket: Too many open files");
    return Answer("204 No Content");
  });
  CapturedUI captured;
  const std::size_t count = 300;
  const MultipleOutcome outcome = SendConcurrently(
      count,
      [&](std::size_t position, RequestClient& client) {
        client.Delete("http://svc.localhost/" + std::to_string(position));
        client.Do();
      },
      captured.ui);
  EXPECT_EQ(transport.sent().size(), count);
  EXPECT_LE(mostAtOnce.load(), 64);
  ASSERT_EQ(outcome.entries.size(), count);
  for (std::size_t position = 0; position < count; ++position) {
    // Matches the transport's test for a URL ending in 7: positions 7, 17, up to 297, so 30 of the
    // 300 are refused. Comparing with this value checks both directions, that these entries hold
    // the error and that the others are empty.
    const bool refused = position % 10 == 7;
    EXPECT_EQ(outcome.entries[position].ends_with("\nsocket: Too many open files\n"), refused) << position;
    EXPECT_EQ(outcome.entries[position].empty(), !refused) << position;
  }
}

TEST(BatchConcurrencyTest, OtherEndingsOfATaskReachTheCaller) {
  FakeTransport transport(Answer("204 No Content"));
  CapturedUI captured;
  EXPECT_THROW(SendConcurrently(
                   kNames.size(),
                   [&](std::size_t position, RequestClient& client) {
                     // Thrown before the request is made, and not an ending that becomes the
                     // item's entry: it has to cross from the task to the caller of
                     // SendConcurrently.
                     if (position == 1) throw std::runtime_error("task broke");
                     client.Get("http://svc.localhost/" + kNames[position]);
                     client.Do();
                   },
                   captured.ui),
               std::runtime_error);
  EXPECT_EQ(transport.sent().size(), 2u);  // the other tasks still ran to the end
}

}  // namespace
}  // namespace zt

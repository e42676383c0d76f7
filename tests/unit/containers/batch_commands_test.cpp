// group-remove and ip-release: one request per named item, sent concurrently, and one report in
// the order of the names. Every case runs over both commands.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "containers-plugin/cli/command_table.h"
#include "containers-plugin/commands/handlers.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/state/run_context.h"
#include "base/ending.h"
#include "support/english_catalogue.h"
#include "support/request_fixtures.h"
#include "support/scoped_home.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;

// One row per command, holding what differs between the two so that every test can loop over both.
// The path function gives the request path expected for an item, and the success function gives
// the line printed when that item succeeds. A command of the same kind can join the tests through
// a new row, but the request totals in the tests count on two rows.
struct BatchCommand {
  const char* name;
  void (*handler)(RunContext&, const Args&);
  const char* word;  // the word the handler's arguments start with
  const char* method;
  std::string (*path)(const std::string& item);
  std::string (*success)(const std::string& item);
};

const BatchCommand kBatchCommands[] = {
    {"group-remove", GroupRemove, "remove", "DELETE",
     [](const std::string& item) { return "/v3/containers/groups/" + item; },
     [](const std::string& item) { return "Group removal for '" + item + "' was requested."; }},
    {"ip-release", IPRelease, "release", "POST",
     [](const std::string& item) { return "/v3/containers/floating-ips/" + item + "/release"; },
     [](const std::string& item) { return "IP address " + item + " was released."; }},
};

// Runs the command over the items in developer mode (no certificate needed) and returns what it
// printed and whether it ended the command with FAILED.
struct BatchRun {
  std::string text;
  bool failed = false;
};

// Drives a command handler directly, without the dispatcher, so Run has to fill in the options and
// operands itself. The fixture starts in developer mode with token headers, and tests that need
// the certificate switch the mode off. The transport has to exist before Run is called.
class BatchCommandsTest : public ::testing::Test {
 protected:
  BatchCommandsTest() {
    test::UseEnglishCatalogue();
    run_.ccsHost = "http://127.0.0.1:8080";
    run_.spaceId = "space-1";
    run_.headers = {{"X-Auth-Token", "t0k"}, {"X-Auth-Project-Id", "space-1"}};
    run_.devMode = true;
  }

  BatchRun Run(const BatchCommand& command, const std::vector<std::string>& items) {
    // Several runs share one captured output within a test, so it is emptied first. Otherwise the
    // second command's text would start with the first one's report.
    captured_.out.Clear();
    // The arguments start with the command's own word, as in {"remove", "a", "b", "c"}, while
    // operands below holds the items alone.
    Args args{command.word};
    args.insert(args.end(), items.begin(), items.end());
    // What the dispatcher hands the handler: the values of the row's options and the operands.
    const CommandRow& row = *FindCommand(command.name);
    // A row may declare no options, and the run then gets a null pointer. Otherwise each run gets
    // a newly made options object, so no values carry over from the previous command.
    run_.options = row.options != nullptr ? std::shared_ptr<DeclaredOptions>(row.options()) : nullptr;
    run_.operands = items;
    BatchRun result;
    try {
      // Only QuietEnd counts as a failed command. Any other exception leaves Run, and the captured
      // text must then be read from captured_, because no BatchRun is returned.
      command.handler(run_, args);
    } catch (const QuietEnd&) {
      result.failed = true;
    }
    result.text = captured_.Text();
    return result;
  }

  CapturedUI captured_;
  RunContext run_{captured_.ui};
};

const std::vector<std::string> kBatchItems = {"a", "b", "c"};

// Cuts the suffix off the end and returns what follows the last slash. For
// ".../floating-ips/b/release" and "/release" the rest is ".../floating-ips/b" and the result is
// "b". The URL must end with the suffix, since just its length is used, and an empty suffix keeps
// the whole URL.
std::string LastSegmentBefore(const std::string& url, const std::string& suffix) {
  std::string rest = url.substr(0, url.size() - suffix.size());
  return rest.substr(rest.rfind('/') + 1);
}

// The item of a request sent by either command.
std::string BatchItemOf(const net::HttpRequest& request) {
  return LastSegmentBefore(request.url, request.url.ends_with("/release") ? "/release" : "");
}

TEST_F(BatchCommandsTest, TheReportFollowsTheNamesNotTheArrivalOrder) {
  // "a" answers last, "c" first.
  FakeTransport transport([](const net::HttpRequest& request) -> Result<net::HttpResponse> {
    const std::string item = BatchItemOf(request);
    // The delays of 120, 60 and 0 ms make the answers arrive as c, b, a when the requests overlap.
    // A report written in order of arrival would then differ from the expected a, b, c.
    std::this_thread::sleep_for(std::chrono::milliseconds(item == "a" ? 120 : item == "b" ? 60 : 0));
    return Answer("204 No Content");
  });
  for (const BatchCommand& command : kBatchCommands) {
    const BatchRun result = Run(command, kBatchItems);
    EXPECT_FALSE(result.failed) << command.name;
    std::string expected;
    for (const std::string& item : kBatchItems) expected += "OK\n" + command.success(item) + "\n";
    EXPECT_EQ(result.text, expected) << command.name;
  }
  ASSERT_EQ(transport.Sent().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    // A run returns after its three requests are done, so requests 0 to 2 belong to the first
    // command and 3 to 5 to the second. Within a group of three the order depends on the threads,
    // so the expected path is built from the item found in the request itself.
    const BatchCommand& command = kBatchCommands[i / 3];
    EXPECT_EQ(transport.Sent()[i].method, command.method);
    EXPECT_TRUE(
        transport.Sent()[i].url.starts_with("http://127.0.0.1:8080" + command.path(BatchItemOf(transport.Sent()[i]))))
        << transport.Sent()[i].url;
  }
}

// Any failure makes one FAILED block holding every item's message in the order of the names, each
// on a line of its own; a failure without an answer names its item.
TEST_F(BatchCommandsTest, AnyFailureListsEveryItemInOneFailedBlock) {
  const std::string network = "Error getting response, check your network connection.\n";
  const std::string login =
      "A problem occurred with your login state. Your session might have expired, or there might be a "
      "different problem. Use \"skyloft login\" to log in again.";
  using Script = std::function<Result<net::HttpResponse>(const std::string& item)>;
  const struct {
    const char* what;
    std::vector<std::string> items;
    Script answer;
    std::function<std::string(const BatchCommand&)> shown;
  } cases[] = {
      {"mixed outcomes",
       {"a", "b", "c", "d", "e"},
       [](const std::string& item) -> Result<net::HttpResponse> {
         // The five items cover the different outcomes: b is rejected with a message, c gets no
         // answer at all, d has an expired login, e is rejected without a body, and a succeeds.
         if (item == "b") return Answer("404 Not Found", "no b");
         if (item == "c") return Fail("connection reset");
         if (item == "d") return Answer("401 Unauthorized", "expired");
         if (item == "e") return Answer("500 Internal Server Error 2001");  // the code decides
         return Answer("200 OK");
       },
       [&](const BatchCommand& command) {
         // The rejection of b shows its body and status line without naming the item. The message
         // for c starts with "c: " because there is no answer to identify it, and the transport's
         // own reason follows on the next line. For d the login advice replaces the body
         // "expired".
         return "FAILED\n" + command.success("a") + "\nno b\nThe service answered 404 Not Found.\n\nc: " + network +
                "connection reset\n" + login +
                "\nThe service answered 500 Internal Server Error 2001 without a message.\n\n\n";
       }},
      {"successes meet a failure at the end",
       {"a", "b", "c"},
       [](const std::string& item) -> Result<net::HttpResponse> {
         return item == "c" ? Answer("404 Not Found", "no c") : Answer("204 No Content");
       },
       [](const BatchCommand& command) {
         return "FAILED\n" + command.success("a") + "\n" + command.success("b") +
                "\nno c\nThe service answered 404 Not Found.\n\n\n";
       }},
      {"a failure first",
       {"a", "b", "c"},
       [](const std::string& item) -> Result<net::HttpResponse> {
         return item == "a" ? Answer("404 Not Found", "no a") : Answer("204 No Content");
       },
       [](const BatchCommand& command) {
         return "FAILED\n\nno a\nThe service answered 404 Not Found.\n" + command.success("b") + "\n" +
                command.success("c") + "\n\n";
       }},
  };
  for (const auto& c : cases) {
    // One transport serves both commands of a case, which is why the request count below is twice
    // the number of items. It also shows that a failing item does not keep the others from being
    // sent.
    FakeTransport transport([&](const net::HttpRequest& request) { return c.answer(BatchItemOf(request)); });
    for (const BatchCommand& command : kBatchCommands) {
      const BatchRun result = Run(command, c.items);
      EXPECT_TRUE(result.failed) << command.name << ": " << c.what;
      EXPECT_EQ(result.text, c.shown(command)) << command.name << ": " << c.what;
    }
    EXPECT_EQ(transport.Sent().size(), 2 * c.items.size()) << c.what;
  }
}

// The key pair is read and checked once, before any request: a missing one ends the command with
// its one message.
TEST_F(BatchCommandsTest, AMissingKeyPairEndsTheCommandOnceBeforeAnyRequest) {
  // An empty home guarantees that no key pair is found, even when the user running the tests has
  // one in the real home folder.
  const test::ScopedHome home;
  run_.devMode = false;
  FakeTransport transport(Answer("204 No Content"));
  for (const BatchCommand& command : kBatchCommands) {
    const BatchRun result = Run(command, kBatchItems);
    EXPECT_TRUE(result.failed) << command.name;
    // There are three items but the message appears once, so the key pair is not loaded separately
    // for each request.
    EXPECT_EQ(result.text, "FAILED\nError on loading client key pair. Enter \"skyloft zt init\" to initialize it.\n\n")
        << command.name;
  }
  EXPECT_TRUE(transport.Sent().empty());
}

TEST_F(BatchCommandsTest, TheRunsAuthenticationAndTimeOutReachEveryRequest) {
  const test::ScopedHome home;
  // Outside developer mode the API address carries the port, and so does the certificate folder
  // (where a folder name cannot hold a colon, with "_" in its place).
#ifdef _WIN32
  const char* hostFolder = "127.0.0.1_8080";
#else
  const char* hostFolder = "127.0.0.1:8080";
#endif
  // The folder follows from the run context: the host and port of ccsHost, then the space id. It
  // has to match the fixture's values, or the command ends with the key pair error instead of
  // sending requests.
  const std::string certs = (home.Path() / ".ztcli" / "certs" / hostFolder / "space-1").string();
  std::filesystem::create_directories(certs);
  std::ofstream(certs + "/cert.pem") << test::kCertPem;
  std::ofstream(certs + "/key.pem") << test::kKeyPem;
  FakeTransport transport(Answer("204 No Content"));
  // The certificate mode runs first. Each mode sends 2 commands times 3 items, so requests 0 to 5
  // use the certificate and 6 to 11 the tokens, which is what i >= 6 tells apart below.
  for (const bool developer : {false, true}) {
    run_.devMode = developer;
    // The two modes get different time-outs, so a value kept from an earlier run would be noticed.
    run_.httpTimeout = developer ? 9 : 5;
    for (const BatchCommand& command : kBatchCommands) EXPECT_FALSE(Run(command, kBatchItems).failed) << command.name;
  }
  const std::vector<net::HttpRequest> sent = transport.Sent();
  ASSERT_EQ(sent.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const net::HttpRequest& request = sent[i];
    const bool developer = i >= 6;
    EXPECT_EQ(request.clientCertFile, developer ? "" : certs + "/cert.pem") << i;
    EXPECT_EQ(test::HeaderValue(request, "X-Auth-Token"), developer ? "t0k" : "<absent>") << i;
    EXPECT_EQ(request.limits.exchange, std::chrono::seconds(developer ? 9 : 5)) << i;
  }
}

TEST_F(BatchCommandsTest, NoMoreThan64RequestsAreInFlightAndEveryItemHasAnOutcome) {
  // The transport's function runs on several threads at once, so both counters have to be atomic.
  // They are declared before the transport because its lambda refers to them.
  std::atomic<int> inFlight{0}, mostAtOnce{0};
  FakeTransport transport([&](const net::HttpRequest& request) -> Result<net::HttpResponse> {
    const int now = ++inFlight;
    int seen = mostAtOnce.load();
    // Raises the maximum without a lock. When the exchange fails, seen is reloaded with the
    // current value and the test is repeated. With now 5 and seen 3, if another thread has stored
    // 7 meanwhile, the exchange fails, seen becomes 7 and the loop ends without lowering the
    // maximum.
    while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
    // Holding each request for 5 ms makes them overlap, so that without a limit the count could
    // climb past 64.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The count goes down before either return, so refused requests give their place back too.
    --inFlight;
    // Among i0 to i299 this refuses i7, i17 and so on up to i297, which is 30 items spread over
    // the whole batch.
    if (BatchItemOf(request).ends_with("7")) return Fail("socket: Too many open files");
    return Answer("204 No Content");
  });
  std::vector<std::string> items;
  for (int i = 0; i < 300; ++i) items.push_back("i" + std::to_string(i));
  for (const BatchCommand& command : kBatchCommands) {
    const BatchRun result = Run(command, items);
    EXPECT_TRUE(result.failed) << command.name;
    // Every item's message in the order of the names; a refused one names its item.
    std::istringstream lines(result.text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "FAILED");
    for (const std::string& item : items) {
      // Skips the blank lines between blocks and stops at the next line with text, so this test
      // does not depend on the exact spacing.
      while (std::getline(lines, line) && line.empty()) {}
      if (item.ends_with("7")) {
        EXPECT_EQ(line, item + ": Error getting response, check your network connection.") << command.name;
        // A refused item takes two lines, and the second has to be read here. Otherwise the next
        // item would be compared with this one's reason.
        std::getline(lines, line);
        EXPECT_EQ(line, "socket: Too many open files") << command.name;
      } else {
        EXPECT_EQ(line, command.success(item)) << command.name;
      }
    }
  }
  EXPECT_EQ(transport.Sent().size(), 600u);
  // An upper bound only: how many requests really overlap depends on the scheduling, so the test
  // does not demand that 64 is reached.
  EXPECT_LE(mostAtOnce.load(), 64);
}

TEST_F(BatchCommandsTest, OtherEndingsOfATaskEndTheCommandOnceEveryItemIsDone) {
  FakeTransport transport([](const net::HttpRequest& request) -> Result<net::HttpResponse> {
    if (BatchItemOf(request) == "b") throw std::runtime_error("task broke");
    return Answer("204 No Content");
  });
  for (const BatchCommand& command : kBatchCommands) {
    // The exception is thrown inside the transport for item b and must come out of the handler
    // with its type intact, not turned into a FAILED report.
    EXPECT_THROW(Run(command, kBatchItems), std::runtime_error) << command.name;
    // Nothing is printed, not even the successes of a and c. The text comes from captured_ because
    // Run threw before it could return a result.
    EXPECT_EQ(captured_.Text(), "") << command.name;
  }
  EXPECT_EQ(transport.Sent().size(), 6u);  // the other tasks still ran to the end
}

}  // namespace
}  // namespace zt

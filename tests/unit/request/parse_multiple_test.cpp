#include "containers-plugin/request/parse_multiple.h"

#include <gtest/gtest.h>

#include <thread>

#include "unit/request/fixtures.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;

// Starts one task per item; task i sends to /item/i after waiting delays[i] milliseconds and
// hands its finished client over, marked with its position.
MultipleOutcome SendConcurrently(UI& ui, const std::vector<int>& delays) {
  Channel<FinishedRequest> finished;
  std::vector<std::thread> tasks;
  for (std::size_t i = 0; i < delays.size(); ++i) {
    tasks.emplace_back([&, i] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delays[i]));
      RequestClient client(ui);
      client.Post("https://h.localhost/v3/item/" + std::to_string(i), std::nullopt).Do();
      finished.Send(FinishedRequest{i, std::move(client)});
    });
  }
  MultipleOutcome outcome = ParseMultiple(finished, delays.size());
  for (auto& task : tasks) task.join();
  return outcome;
}

Result<net::HttpResponse> AnswerByItem(const net::HttpRequest& request) {
  const char item = request.url.back();
  if (item == '0') return Fail("connection reset");
  if (item == '1') return Answer("401 Unauthorized", "expired");
  if (item == '2') return Answer("500 Internal Server Error 2001", "boom");  // the code decides
  return Answer("204 No Content");
}

TEST(RequestConcurrency, ParseMultipleFilesEachOutcomeUnderItsItemWhateverTheOrderOfArrival) {
  FakeTransport transport(AnswerByItem);
  CapturedUI captured;
  // Later items finish first.
  MultipleOutcome outcome = SendConcurrently(captured.ui, {120, 80, 40, 0});
  EXPECT_TRUE(outcome.failed);
  ASSERT_EQ(outcome.entries.size(), 4u);
  EXPECT_EQ(outcome.entries[0], "\nError getting response, check your network connection.\nconnection reset\n");
  EXPECT_EQ(outcome.entries[1],
            "A problem occurred with your login state. Your session might have expired, or there might be a "
            "different problem. Use \"skyloft login\" to log in again.");
  EXPECT_EQ(outcome.entries[2], "\nboom\n");
  EXPECT_EQ(outcome.entries[3], "");
  EXPECT_EQ(captured.Text(), "") << "nothing is printed: the caller decides";
}

TEST(RequestConcurrency, ParseMultipleWithOnlyAcceptedRequestsHasNotFailed) {
  FakeTransport transport(Answer("200 OK"));
  CapturedUI captured;
  MultipleOutcome outcome = SendConcurrently(captured.ui, {30, 0, 15});
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.entries, std::vector<std::string>(3, ""));
}

TEST(RequestConcurrency, ChannelSendReturnsOnlyOnceTheValueWasTaken) {
  Channel<int> channel;
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    channel.Send(7);
    sent = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(sent.load()) << "no receiver yet";
  EXPECT_EQ(channel.Receive(), 7);
  sender.join();
  EXPECT_TRUE(sent.load());
}

}  // namespace
}  // namespace zt

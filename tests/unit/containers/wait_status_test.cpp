// The pacing of wait-status's polls, with the pauses recorded instead of slept.
#include "containers-plugin/commands/wait_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "containers-plugin/i18n/translator.h"
#include "base/ending.h"
#include "support/request_fixtures.h"

namespace zt {
namespace {

using std::chrono::milliseconds;
using test::CapturedUI;

// Answers the given bodies in turn and records the pauses between them.
struct ScriptedPolls {
  // Read with at(), so a poll beyond the script throws instead of reading past the end.
  std::vector<std::string> answers;
  // Both the number of polls made and the index of the next answer.
  std::size_t polls = 0;
  std::vector<long> pauses{};  // milliseconds

  // Stands in for the request and the sleep: the first callback returns the next scripted body,
  // the second only notes the length it was asked to pause.
  void Run(UI& ui) {
    PollWhileTransient([&] { return answers.at(polls++); },
                       [&](milliseconds pause) { pauses.push_back(static_cast<long>(pause.count())); }, ui);
  }
};

TEST(WaitStatusTest, PausesDoubleFrom250MillisecondsUpToTwoSeconds) {
  const std::string transient = R"({"NameOrId":"web","Transient":true,"Status":"BUILDING"})";
  // Seven transient answers and a final one make eight polls but seven pauses, since nothing is
  // waited for after the final answer. The pause doubles from 250 to 2000 and then stays there.
  ScriptedPolls script{{transient, transient, transient, transient, transient, transient, transient,
                        R"({"Transient":false,"Status":"RUNNING"})"}};
  CapturedUI captured;
  script.Run(captured.ui);
  EXPECT_EQ(script.polls, 8u);
  EXPECT_EQ(script.pauses, (std::vector<long>{250, 500, 1000, 2000, 2000, 2000, 2000}));
}

TEST(WaitStatusTest, AFinalFirstAnswerIsTheOnlyPoll) {
  // Every answer that does not say "in transition" is final, JSON of another shape included.
  for (const char* body :
       {R"({"Transient":false})", R"({"Status":"RUNNING"})", R"({"transient":"yes"})", "[]", "null"}) {
    // With a single scripted answer, a second poll would throw from at() and fail the test.
    ScriptedPolls script{{body}};
    CapturedUI captured;
    script.Run(captured.ui);
    EXPECT_EQ(script.polls, 1u) << body;
    EXPECT_TRUE(script.pauses.empty()) << body;
  }
}

TEST(WaitStatusTest, AnAnswerThatIsNotJsonIsAFailureNotTheEndOfTheWait) {
  for (const char* body : {"<html>Bad gateway</html>", R"({"Transient":tr)", ""}) {
    // The first answer is transient, so the unreadable one arrives in the middle of a wait. Taking
    // it as final would report success for a container whose state is unknown.
    ScriptedPolls script{{R"({"Transient":true})", body}};
    CapturedUI captured;
    bool ended = false;
    try {
      script.Run(captured.ui);
    } catch (const QuietEnd&) {
      ended = true;
    }
    EXPECT_TRUE(ended) << body;
    EXPECT_EQ(captured.Text(), "FAILED\nThe answer of the service could not be read. Try again later.\n\n") << body;
  }
}

// Each transient answer hands its status word to the progress, before the pause that follows it.
TEST(WaitStatusTest, TheProgressHearsEachTransientStatusBeforeItsPause) {
  // Both callbacks write to one list, which makes their order relative to each other visible.
  std::vector<std::string> events;
  const std::vector<std::string> answers = {R"({"Transient":true,"Status":"Building"})", R"({"Transient":true})",
                                            R"({"Transient":false,"Status":"Running"})"};
  std::size_t polls = 0;
  CapturedUI captured;
  PollWhileTransient([&] { return answers.at(polls++); },
                     [&](milliseconds pause) { events.push_back("pause " + std::to_string(pause.count())); },
                     captured.ui, [&](const std::string& status) { events.push_back("status " + status); });
  // An answer without a status still reports, with an empty word. The final "Running" is not
  // reported, because only transient answers reach the progress.
  EXPECT_EQ(events, (std::vector<std::string>{"status Building", "pause 250", "status ", "pause 500"}));
}

TEST(WaitStatusTest, TheWaitingTextNamesContainerStatusAndSecondsPrintably) {
  auto english = CompiledCatalogue("en_US");
  ASSERT_TRUE(english);
  // WaitingText takes no translator, so the English one has to be set before the texts are
  // compared.
  SetTranslator(Translator("en_US", std::move(*english)));
  EXPECT_EQ(WaitingText("web-1", "Building", std::chrono::seconds(12)), "Waiting for web-1: Building (12 s)");
  // Without a status the colon goes too.
  EXPECT_EQ(WaitingText("web-1", "", std::chrono::seconds(0)), "Waiting for web-1 (0 s)");
  // The escape, the three-byte U+202E, which reverses text direction, and the carriage return each
  // become one "?".
  EXPECT_EQ(WaitingText("web\x1b[2J", "Bu\xe2\x80\xaeild\r", std::chrono::seconds(3)),
            "Waiting for web?[2J: Bu?ild? (3 s)");
}

}  // namespace
}  // namespace zt

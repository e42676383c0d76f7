/*
 * Runs TerminalUI on scripted input and checks what it writes, returns and traces. Messages go to
 * out_ and prompts to prompts_, so a test can tell which of the two received a text. The password
 * tests also need a real descriptor: a pipe plays an input that is not a terminal, a
 * pseudo-terminal one that is. Colours, logger and standard UI belong to the whole process, so
 * they are put back after use.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ending.h"
#include "platform/environment.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/terminal_ui.h"
#include "sdk/trace/logger.h"

namespace zt {
namespace {

// Writes into a vector owned by the test, because SetLogger takes over the logger itself. The
// vector must exist whenever something is traced.
class RecordingLogger : public Printer {
 public:
  explicit RecordingLogger(std::vector<std::string>& entries) : entries(entries) {}
  void Print(std::string_view text) override { entries.emplace_back(text); }
  std::vector<std::string>& entries;
};

// A terminal UI over scripted input; prompts and messages are captured apart.
class TerminalUITest : public ::testing::Test {
 protected:
  void SetUp() override { Colors(false); }
  void TearDown() override {
    Colors(false);
    // The recording logger refers to a vector local to the test body, so it must not stay
    // installed for the next test.
    SetLogger(nullptr);
  }
  static void Colors(bool on) {
    platform::SetEnv("SKYLOFT_COLOR", on ? "true" : "false");
    InitColorSupport();
  }
  // Starts over with new input and a new UI. The returned reference is good only until the next
  // call, which destroys the UI behind it; out_ and prompts_ keep their earlier text unless
  // cleared.
  TerminalUI& WithInput(const std::string& input) {
    in_ = platform::StringLineReader(input);
    ui_ = std::make_unique<TerminalUI>(in_, out_, prompts_);
    return *ui_;
  }

  platform::StringLineReader in_;
  platform::StringWriter out_;
  platform::StringWriter prompts_;
  std::unique_ptr<TerminalUI> ui_;
};

TEST_F(TerminalUITest, MessagesAreWrittenAsTheyStand) {
  auto& term = WithInput("");
  term.Say("100% done {} %s");
  term.Warn("careful: 50%");
  term.Prompt("next");
  term.Ok();
  EXPECT_EQ(out_.Text(), "100% done {} %s\ncareful: 50%\nnext\nOK\n");
  EXPECT_EQ(&term.Writer(), &out_);

  out_.Clear();
  Colors(true);
  term.Ok();
  term.Warn("w");
  term.Prompt("p");
  EXPECT_EQ(out_.Text(), "\x1b[1;32mOK\x1b[0m\n\x1b[1;35mw\x1b[0m\n\x1b[1;36mp\x1b[0m\n");
}

TEST_F(TerminalUITest, FailedWritesThreeLinesTracesTwoEntriesAndEndsQuietly) {
  std::vector<std::string> entries;
  SetLogger(std::make_unique<RecordingLogger>(entries));
  Colors(true);
  auto& term = WithInput("");
  try {
    // Failed reports its end by throwing QuietEnd, so the line after it is reached only if it
    // wrongly returns.
    term.Failed("Group 'web' not found: 100%");
    FAIL() << "Failed returned";
  } catch (const QuietEnd&) {
    SUCCEED();
  }
  EXPECT_EQ(out_.Text(), "\x1b[1;31mFAILED\x1b[0m\nGroup 'web' not found: 100%\n\n");
  // The trace gets the plain words without escape sequences or line ends, even though colours are
  // on.
  EXPECT_EQ(entries, (std::vector<std::string>{"FAILED", "Group 'web' not found: 100%"}));

  out_.Clear();
  Colors(false);
  EXPECT_THROW(term.Failed("open x: denied"), QuietEnd);
  EXPECT_EQ(out_.Text(), "FAILED\nopen x: denied\n\n");
}

TEST_F(TerminalUITest, AskWritesThePromptApartAndKeepsLaterInputForTheNextPrompt) {
  Colors(true);
  auto& term = WithInput("  first answer \r\nsecond\n");
  // Blanks around the answer and the "\r" of a CRLF line end are removed. The second line stays in
  // the reader for the next Ask.
  EXPECT_EQ(term.Ask("Name?"), "first answer");
  EXPECT_EQ(term.Ask("Again?"), "second");
  EXPECT_EQ(term.Ask("More?"), "");  // end of input
  EXPECT_EQ(prompts_.Text(), "\nName?\x1b[1;36m>\x1b[0m \nAgain?\x1b[1;36m>\x1b[0m \nMore?\x1b[1;36m>\x1b[0m ");
  EXPECT_EQ(out_.Text(), "");
}

TEST_F(TerminalUITest, AskGivesNothingForALineCutShortByTheEndOfInput) {
  // An answer counts only once its line end has been read, so "yes" without "\n" is the same as no
  // answer.
  EXPECT_EQ(WithInput("yes").Ask("?"), "");
  EXPECT_EQ(WithInput("").Ask("?"), "");
}

TEST_F(TerminalUITest, ConfirmAcceptsOnlyYOrYesInAnyCase) {
  struct Case {
    const char* answer;
    bool confirm;
    bool withDefaultTrue;
    bool withDefaultFalse;
  };
  // The whole trimmed word must match, so "ye" is refused. An empty line, or a "y" cut short by
  // the end of input, gives false from Confirm and the default from ConfirmWithDefault; any other
  // answer, such as "n", overrides a default of true.
  const std::vector<Case> cases = {
      {"Y\n", true, true, true},     {"  yes  \n", true, true, true}, {"YES\n", true, true, true},
      {"ye\n", false, false, false}, {"n\n", false, false, false},    {"no\n", false, false, false},
      {"\n", false, true, false},    {"", false, true, false},        {"y", false, true, false},
  };
  for (const Case& c : cases) {
    // Each call uses up its input line, so each of the three gets a fresh UI.
    EXPECT_EQ(WithInput(c.answer).Confirm("?"), c.confirm) << c.answer;
    EXPECT_EQ(WithInput(c.answer).ConfirmWithDefault(true, "?"), c.withDefaultTrue) << c.answer;
    EXPECT_EQ(WithInput(c.answer).ConfirmWithDefault(false, "?"), c.withDefaultFalse) << c.answer;
  }
}

TEST_F(TerminalUITest, SelectOneRetriesInvalidAnswersUntilAValidOrEmptyOne) {
  const std::vector<std::string> options = {"small", "medium", "large"};
  struct Case {
    const char* input;
    int choice;
    int invalid;  // how many times the selection was refused
  };
  // The choice is an index from 0, so answer 2 gives 1, and -1 means nothing was chosen. In the
  // second case 0 and 4 are out of range and "two" is no number, which makes three refusals before
  // "+3" gives 2. The twenty nines exceed even a 64-bit integer and must be refused, not wrapped
  // round.
  const std::vector<Case> cases = {
      {"2\n", 1, 0},  {"0\n4\ntwo\n+3\n", 2, 3}, {"\n", -1, 0}, {"-1\n1.0\n0x1\n+-1\n99999999999999999999\n1\n", 0, 5},
      {"9\n", -1, 1},  // then the input ends
  };
  for (const Case& c : cases) {
    out_.Clear();
    EXPECT_EQ(WithInput(c.input).SelectOne(options, "Pick a size"), c.choice) << c.input;
    // The list is written once; a refusal adds only its message. The closing blank line comes in
    // each case, also when the input ends without a choice.
    std::string expected = "\nPick a size\n1. small\n2. medium\n3. large\n";
    for (int i = 0; i < c.invalid; ++i) expected += "\nThe selection was invalid. Try again.\n";
    expected += "\n";
    EXPECT_EQ(out_.Text(), expected) << c.input;
  }
}

TEST_F(TerminalUITest, TableWritesToTheOutput) {
  auto table = WithInput("").MakeTable({"A", "B"});
  table->Add({"1", "2"});
  table->Print();
  EXPECT_EQ(out_.Text(), "A   B   \n1   2   \n");
}

TEST_F(TerminalUITest, PasswordIsEmptyAndNothingIsPrintedWithoutATerminal) {
#ifdef _WIN32
  GTEST_SKIP() << "a pipe's descriptor stands for the input here; the Windows console is checked end to end";
#else
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  in_ = platform::StringLineReader("secret\n");
  // The reader and the descriptor are separate here: the pipe only shows that there is no
  // terminal, while "secret" waits in in_. The later Ask proves that AskForPassword did not
  // consume it.
  TerminalUI term(in_, out_, prompts_, pipeFds[0]);
  EXPECT_EQ(term.AskForPassword("Password"), "");
  EXPECT_EQ(out_.Text(), "");
  EXPECT_EQ(prompts_.Text(), "");
  EXPECT_EQ(term.Ask("next"), "secret");  // the input was left alone
  close(pipeFds[0]);
  close(pipeFds[1]);
#endif
}

TEST_F(TerminalUITest, PasswordIsNotEchoedAndTheEchoComesBack) {
#ifdef _WIN32
  GTEST_SKIP() << "pseudo-terminals are POSIX; Wine's console has no echo to turn off";
#else
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  // grantpt and unlockpt must come before the slave side is opened.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  platform::FdLineReader terminalIn(slave);
  TerminalUI term(terminalIn, out_, prompts_, slave);

  // Types the password once the echo is off, as a user would after seeing the prompt.
  std::thread typist([&] {
    termios mode{};
    // Waits at most 500 times 10 ms, about 5 seconds. The line is then written even if the echo is
    // still on, so that the password read gets its input and the checks below fail instead of the
    // test hanging.
    for (int i = 0; i < 500; ++i) {
      tcgetattr(slave, &mode);
      if ((mode.c_lflag & ECHO) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(write(master, "s3cret\n", 7), 7);
  });
  const std::string password = term.AskForPassword("Password");
  // The thread uses both descriptors and local variables of this test, so it must end before they
  // are closed or go away.
  typist.join();

  EXPECT_EQ(password, "s3cret");
  EXPECT_EQ(prompts_.Text(), "\nPassword> ");
  // The user's Enter is not echoed either, so the line break after the password has to be written
  // by the UI.
  EXPECT_EQ(out_.Text(), "\n");
  termios mode{};
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  EXPECT_NE(mode.c_lflag & ECHO, 0u);
  // Nothing came back to the screen side of the terminal.
  fcntl(master, F_SETFL, O_NONBLOCK);
  char echoed[64];
  // The master side no longer blocks, so with nothing to read this returns at once with -1; a
  // positive count would be echoed characters.
  EXPECT_LE(read(master, echoed, sizeof echoed), 0);
  close(slave);
  close(master);
#endif
}

TEST(StdUITest, ReplacementIsUsedUntilTheStandardOneIsPutBack) {
  UI& standard = StdUI();
  platform::StringLineReader in;
  platform::StringWriter out;
  auto* capture = new TerminalUI(in, out, out);
  // SetStdUI hands back the replacement it displaces, which is null while the standard UI is in
  // use. It takes ownership, so the raw pointer is kept only for the comparison below.
  EXPECT_EQ(SetStdUI(std::unique_ptr<UI>(capture)), nullptr);
  StdUI().Say("captured");
  EXPECT_EQ(out.Text(), "captured\n");
  // The capture comes back in a temporary unique_ptr and is destroyed with this statement. That
  // has to happen before the reader and writer it refers to go out of scope.
  EXPECT_EQ(SetStdUI(nullptr).get(), capture);
  EXPECT_EQ(&StdUI(), &standard);
}

}  // namespace
}  // namespace zt

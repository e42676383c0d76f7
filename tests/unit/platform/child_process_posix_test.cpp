/*
 * Runs real programs through RunChild, mostly small sh scripts wrapped by Shell, and compares the
 * returned outcome with how the program is known to end. Captured text is checked in the outcome
 * itself; where the output goes elsewhere, the child or a redirected standard output writes to a
 * file that ReadAll loads afterwards. Signal handling, the environment and descriptor 1 belong to
 * the whole process, so a test that touches them depends on their being put back before the next
 * one runs.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/text_stream.h"
#include "support/temp_folder.h"

namespace zt::platform {
namespace {

// The trailing "sh" becomes $0 in the script, so an argument placed after it would arrive as $1.
ChildCommand Shell(const std::string& script, ChildStreams streams = ChildStreams::kCaptured, std::string input = {}) {
  return {"sh", {"-c", script, "sh"}, streams, std::move(input)};
}

// A file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ChildProcess, ReportsHowTheChildEnded) {
  const struct {
    const char* script;
    int exitStatus;
    const char* errorText;
  } cases[] = {
      {"exit 0", 0, ""},
      {"exit 1", 1, "exit status 1"},
      {"exit 2", 2, "exit status 2"},
      {"exit 255", 255, "exit status 255"},
      {"kill -9 $$", -1, "signal: killed"},
  };
  for (const auto& c : cases) {
    ChildOutcome outcome = RunChild(Shell(c.script, ChildStreams::kNone));
    EXPECT_TRUE(outcome.started) << c.script;
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.script;
    EXPECT_EQ(outcome.errorText, c.errorText) << c.script;
    EXPECT_EQ(outcome.Succeeded(), c.exitStatus == 0) << c.script;
    // Death by signal leaves exitStatus at -1, and ShellStatus then gives 128 plus the signal
    // number: kill -9 becomes 137, while exit 2 stays 2.
    EXPECT_EQ(outcome.ShellStatus(), c.exitStatus >= 0 ? c.exitStatus : 128 + SIGKILL) << c.script;
  }
}

TEST(ChildProcess, AChildThatOutlivesItsTimeIsStopped) {
  for (ChildStreams streams : {ChildStreams::kNone, ChildStreams::kCaptured, ChildStreams::kToOurOutput}) {
    // With exec, sleep takes over the shell's process, so stopping the child leaves no second
    // process holding the captured pipe open.
    ChildCommand command = Shell("echo started; exec sleep 600", streams);
    command.timeout = std::chrono::milliseconds(200);
    ChildOutcome outcome = RunChild(command);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_FALSE(outcome.Succeeded());
    // The message counts in whole seconds: a limit of 200 ms reads as 1 s.
    EXPECT_EQ(outcome.errorText, "did not end within 1 s and was stopped");
    if (streams == ChildStreams::kCaptured) {
      EXPECT_EQ(outcome.output, "started\n");
    }
  }
  // A child that ends in time is not touched by its limit.
  ChildCommand quick = Shell("echo done");
  quick.timeout = std::chrono::seconds(60);
  ChildOutcome outcome = RunChild(quick);
  EXPECT_TRUE(outcome.Succeeded()) << outcome.errorText;
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.output, "done\n");
}

TEST(ChildProcess, CapturedOutputIsKeptUpToItsLimitAndTheRestCounted) {
  // head writes 5000000 zero bytes and echo adds one newline, hence 5000001 below. Reading has to
  // go on past the limit, or the child would block on a full pipe and never reach exit 3.
  ChildOutcome outcome = RunChild(Shell("head -c 5000000 /dev/zero; echo; exit 3"));
  EXPECT_TRUE(outcome.ExitedWith(3)) << outcome.errorText;
  EXPECT_EQ(outcome.output, std::string(kCapturedOutputLimit, '\0'));
  EXPECT_EQ(outcome.droppedBytes, 5000001 - kCapturedOutputLimit);
}

// A termination signal sent to us while a child runs goes to the child, and we wait for it; our
// own handling is back as it was afterwards. The child signals us itself, so the test knows the
// child is running when the signal comes.
TEST(ChildProcess, ATerminationSignalIsPassedOnToTheChildAndWaitedFor) {
  // $PPID is this test process. In the first case the trap turns the passed-on signal into exit 7,
  // and the short sleeps matter because a shell runs a trap only once its current command has
  // ended. The other two have no trap, so the signal kills sleep and ShellStatus is 130 for SIGINT
  // and 129 for SIGHUP. A signal caught here but not passed on would leave the first script
  // looping forever.
  const struct {
    int signal;
    const char* script;
    int exitStatus;
    int endedBy;
  } cases[] = {
      {SIGTERM, "trap 'exit 7' TERM; kill -TERM $PPID; while :; do sleep 0.01; done", 7, 0},
      {SIGINT, "kill -INT $PPID; exec sleep 5", -1, SIGINT},
      {SIGHUP, "kill -HUP $PPID; exec sleep 5", -1, SIGHUP},
  };
  for (const auto& c : cases) {
    ChildOutcome outcome = RunChild(Shell(c.script, ChildStreams::kNone));
    EXPECT_EQ(outcome.signalReceived, c.signal) << c.script;
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.script;
    EXPECT_EQ(outcome.signal, c.endedBy) << c.script;
    EXPECT_EQ(outcome.ShellStatus(), c.endedBy != 0 ? 128 + c.endedBy : c.exitStatus) << c.script;
    struct sigaction now {};
    ::sigaction(c.signal, nullptr, &now);
    // This holds only while the test program installs no handler of its own for these signals.
    EXPECT_EQ(now.sa_handler, SIG_DFL) << c.script;
  }
  // A signal from an earlier run must not show up in a later outcome.
  EXPECT_EQ(RunChild(Shell("exit 0", ChildStreams::kNone)).signalReceived, 0);
}

TEST(ChildProcess, AProgramNotOnTheSearchPathIsNotStarted) {
  ChildOutcome outcome = RunChild({"zt-no-such-program", {"info"}, ChildStreams::kNone, ""});
  EXPECT_FALSE(outcome.started);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_FALSE(outcome.ExitedWith(1));
  EXPECT_EQ(outcome.errorText, "exec: \"zt-no-such-program\": executable file not found in $PATH");
  EXPECT_EQ(outcome.startFailure, "executable file not found in $PATH");
  EXPECT_EQ(outcome.ShellStatus(), 1);

  // Found, but not a program it may run.
  test::TempFolder dir{"zt-child"};
  const std::string script = dir.path() + "/not-executable";
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is run. New files get no execute permission, which is what makes the start fail.
  std::ofstream(script) << "#!/bin/sh\nexit 0\n";
  ChildOutcome refused = RunChild({script, {}, ChildStreams::kNone, ""});
  EXPECT_FALSE(refused.started);
  EXPECT_EQ(refused.startFailure, "Permission denied");
}

TEST(ChildProcess, ArgumentsReachTheProgramExactlyAndAreNeverShellText) {
  // printf reuses its format for each further argument, so every one comes back followed by a bar;
  // the empty argument shows as the two bars after the semicolon.
  const std::vector<std::string> args = {"%s|", "$HOME", "a b", "`touch x`", "'q'", ";", "", "*"};
  ChildOutcome outcome = RunChild({"printf", args, ChildStreams::kCaptured, ""});
  ASSERT_TRUE(outcome.Succeeded()) << outcome.errorText;
  EXPECT_EQ(outcome.output, "$HOME|a b|`touch x`|'q'|;||*|");
}

TEST(ChildProcess, CapturesOutputAndErrorTogetherInOrderAlsoOnFailure) {
  ChildOutcome outcome = RunChild(Shell("echo out; echo err >&2; echo more; exit 1"));
  EXPECT_TRUE(outcome.ExitedWith(1));
  EXPECT_EQ(outcome.output, "out\nerr\nmore\n");
  EXPECT_EQ(outcome.errorText, "exit status 1");
}

TEST(ChildProcess, WritesTheInputToTheChildAndClosesIt) {
  // cat ends only at end of input, so a run that returns also shows that the write end was closed.
  ChildOutcome small = RunChild({"cat", {}, ChildStreams::kCaptured, "TOKEN|ORG"});
  EXPECT_TRUE(small.Succeeded());
  EXPECT_EQ(small.output, "TOKEN|ORG");

  // More than any pipe buffer in both directions at once: neither side may wait for the other.
  std::string big(3 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 97) big[i] = '\n';
  // (What comes back beyond the captured output's limit is counted, not kept.)
  ChildOutcome echoed = RunChild({"cat", {}, ChildStreams::kCaptured, big});
  EXPECT_TRUE(echoed.Succeeded());
  EXPECT_EQ(echoed.output, big.substr(0, kCapturedOutputLimit));
  EXPECT_EQ(echoed.droppedBytes, big.size() - kCapturedOutputLimit);
}

TEST(ChildProcess, AChildThatIgnoresItsInputDoesNotEndUs) {
  // The script closes its input at once, and 1 MiB is more than a pipe normally holds, so the
  // write meets a pipe without a reader. The SIGPIPE this raises would by default end the test
  // process.
  ChildOutcome outcome = RunChild(Shell("exec 0<&-; echo done", ChildStreams::kCaptured, std::string(1 << 20, 'x')));
  EXPECT_TRUE(outcome.Succeeded()) << outcome.errorText;
  EXPECT_EQ(outcome.output, "done\n");
}

TEST(ChildProcess, WithoutInputTheChildReadsTheNullDevice) {
  for (ChildStreams streams : {ChildStreams::kNone, ChildStreams::kCaptured}) {
    test::TempFolder dir{"zt-child"};
    const std::string file = dir.path() + "/fds";
    // $$ stays the script shell's own id even inside $(...), so the links describe the descriptors
    // RunChild gave it, not the pipe of the command substitution. The file name after "sh" arrives
    // as $1.
    ChildOutcome outcome =
        RunChild({"sh",
                  {"-c", "r=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$r\" > \"$1\"", "sh", file},
                  streams,
                  ""});
    ASSERT_TRUE(outcome.Succeeded()) << outcome.errorText;
    std::string seen = ReadAll(file);
    EXPECT_TRUE(seen.starts_with("/dev/null\n")) << seen;
    if (streams == ChildStreams::kNone) {
      EXPECT_EQ(seen, "/dev/null\n/dev/null\n/dev/null\n");
    }
  }
}

// Points our standard output at a file for the duration of a test.
class StdoutToFile {
 public:
  // Text still buffered is flushed first so that it reaches the old target; saved_ keeps a
  // duplicate of descriptor 1 for the destructor.
  explicit StdoutToFile(const std::string& path) {
    StandardOutput().Flush();
    saved_ = ::dup(1);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
  }
  ~StdoutToFile() {
    // Flushing must come before descriptor 1 is restored, or text meant for the file would land on
    // the real output.
    StandardOutput().Flush();
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(ChildProcess, PassThroughSendsOutputAndErrorToOurOutputAfterWhatWePrinted) {
  test::TempFolder dir{"zt-child"};
  const std::string file = dir.path() + "/out";
  ChildOutcome outcome;
  {
    StdoutToFile redirect(file);
    StandardOutput() << "before\n";  // still buffered when the child starts
    outcome = RunChild(Shell("echo out; echo err >&2; exit 2", ChildStreams::kToOurOutput));
  }
  EXPECT_EQ(outcome.errorText, "exit status 2");
  // Read after the block, when the redirect is undone. "before" can come first only if our buffer
  // was flushed ahead of the child's writing.
  EXPECT_EQ(ReadAll(file), "before\nout\nerr\n");
}

TEST(ChildProcess, TheChildSeesOurEnvironmentAsItIsWhenStarted) {
  // ${NAME-unset} falls back only when the variable is absent, not when it is empty, so the second
  // run shows that UnsetEnv really removes it.
  SetEnv("ZT_CHILD_TEST", "value one");
  ChildOutcome set = RunChild(Shell("printf %s \"${ZT_CHILD_TEST-unset}\""));
  UnsetEnv("ZT_CHILD_TEST");
  ChildOutcome unset = RunChild(Shell("printf %s \"${ZT_CHILD_TEST-unset}\""));
  EXPECT_EQ(set.output, "value one");
  EXPECT_EQ(unset.output, "unset");
}

}  // namespace
}  // namespace zt::platform
